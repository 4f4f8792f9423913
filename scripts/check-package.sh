#!/usr/bin/env bash
# Makes the Debian package from a release build, checks it with lintian, installs it on this
# machine, checks that Ardour's VST scanner and an LV2 host find the plug-ins where it put them
# and that a render through the installed VST library equals one through the build tree, and
# removes it again (a package that was installed before is installed again from the same file
# at the end).
# Usage: check-package.sh RELEASE_BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
sudo_cmd=""
if [[ $(id -u) -ne 0 ]]; then sudo_cmd="sudo"; fi
apt_get=($sudo_cmd apt-get -o DPkg::Lock::Timeout=300 -y -qq)

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/packages/zul5_*.deb)
echo "package: $deb"
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$build/packages/lintian.log" 2>&1; then
  cat "$build/packages/lintian.log" >&2
  echo "check-package.sh: lintian reports errors" >&2
  exit 1
fi
echo "lintian: no errors ($(grep -c '^W:' "$build/packages/lintian.log" || true) warnings, in $build/packages/lintian.log)"

work=$(mktemp -d)
installed_before=$(dpkg-query -W -f='${Status}' zul5 2>/dev/null | grep -c "install ok installed" || true)
remove_on_exit=1
cleanup() {
  if [[ $remove_on_exit -eq 1 ]]; then
    DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" purge zul5 >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install "$deb" >/dev/null
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' zul5)"

# An LV2 host looks in /usr/lib/lv2 by default.
found=$(env -u LV2_PATH lv2ls)
for uri in stereo stereo-sc mono-sc; do
  grep -qx "https://quelvorn.audio/plugins/zul-5/$uri" <<<"$found" ||
    { echo "check-package.sh: lv2ls does not list .../$uri" >&2; exit 1; }
done
echo "lv2ls: the three plug-ins in /usr/lib/lv2"

# Ardour's VST scanner indexes each of the three where the package put it.
scanner=$(ls /usr/lib/ardour*/ardour-vst-scanner 2>/dev/null | tail -n 1 || true)
[[ -n "$scanner" ]] || { echo "check-package.sh: Ardour's VST scanner is not installed (package ardour)" >&2; exit 1; }
for pair in "ZUL5_Stereo:ZUL-5 Stereo" "ZUL5_Stereo_SC:ZUL-5 Stereo SC" "ZUL5_Mono_SC:ZUL-5 Mono SC"; do
  library=/usr/lib/vst/${pair%%:*}.so
  scan=$(HOME="$work/scanner-home" LD_LIBRARY_PATH="$(dirname "$scanner")" "$scanner" -f -v "$library" 2>&1) ||
    { echo "$scan" >&2; echo "check-package.sh: Ardour's VST scanner failed on $library" >&2; exit 1; }
  grep -q "name=\"${pair#*:}\" creator=\"Quelvorn Audio\"" <<<"$scan" ||
    { echo "$scan" >&2; echo "check-package.sh: Ardour's VST scanner does not find ${pair#*:} in $library" >&2; exit 1; }
done
echo "Ardour's VST scanner: the three plug-ins in /usr/lib/vst"

# The settings the plug-ins find beside them name the package's folders.
grep -qx 'InstallFolder=/usr/share/ZUL-5' /usr/share/ZUL-5/ZUL-5.conf ||
  { echo "check-package.sh: /usr/share/ZUL-5/ZUL-5.conf does not name /usr/share/ZUL-5" >&2; exit 1; }

# The same render through the installed library and through the build tree's.
"$build/bin/zul5-make-example" --seconds 3 "$work/example.wav" >/dev/null
for plugin in ZUL5_Mono_SC ZUL5_Stereo_SC ZUL5_Stereo; do
  [[ -f /usr/lib/vst/$plugin.so ]] || { echo "check-package.sh: /usr/lib/vst/$plugin.so is missing" >&2; exit 1; }
done
"$build/bin/zul5-render" -q --seed 7 --program "Noise Gate" --plugin /usr/lib/vst/ZUL5_Stereo.so \
  "$work/example.wav" "$work/installed.wav"
"$build/bin/zul5-render" -q --seed 7 --program "Noise Gate" --plugin "$build/plugins/ZUL5_Stereo.so" \
  "$work/example.wav" "$work/built.wav"
cmp "$work/installed.wav" "$work/built.wav"
echo "render: the installed ZUL5_Stereo.so gives the build tree's bytes"

DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" purge zul5 >/dev/null
remove_on_exit=0
for file in /usr/lib/vst/ZUL5_Stereo.so /usr/lib/lv2/ZUL-5.lv2 /usr/share/ZUL-5; do
  [[ ! -e $file ]] || { echo "check-package.sh: $file is left after removing the package" >&2; exit 1; }
done
echo "removed: nothing of the package is left"
if [[ $installed_before -gt 0 ]]; then
  DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install "$deb" >/dev/null
fi
