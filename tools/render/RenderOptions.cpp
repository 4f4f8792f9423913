/*
 * Turns the zul5-render command line into a TRenderOptions and supplies the usage text.
 * ParseCommandLine walks argv once, sending each option either to a table of flags that set a bool
 * or to a table of setters that store or parse a value. Everything else is gathered as positional
 * and, after the loop, split into inputs and an output according to the mode. Checks that span
 * several options run last, and every failure is a TRenderError with a one-line message.
 */
#include "tools/render/RenderOptions.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "tools/render/RenderError.h"

namespace zul5::render {

namespace {

// Bounds are inclusive. strtol stops at the first non-digit, so "4k" leaves end on 'k' and is
// rejected, while leading whitespace is skipped and accepted. Empty text is tested separately
// because strtol would return 0 with end at the terminator.
int ParseCount(const std::string& option, const std::string& text, int lowest, int highest) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < lowest || value > highest) {
    throw TRenderError(option + " needs a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest) +
                       " (got \"" + text + "\")");
  }
  // value already lies between two int bounds, so the narrowing keeps it intact.
  return static_cast<int>(value);
}

}  // namespace

const char* UsageText() {
  return "usage: zul5-render [options] INPUT OUTPUT\n"
         "       zul5-render [options] INPUT... OUTDIR/\n"
         "       zul5-render --list [--plugin PATH] [INPUT]\n"
         "       zul5-render --bench [options] INPUT\n"
         "\n"
         "Renders sound files through a VST 2.x effect, by default the ZUL-5 library that fits the\n"
         "input: ZUL5_Mono_SC for mono, ZUL5_Stereo for stereo, and ZUL5_Stereo_SC for stereo with\n"
         "--sidechain. The output keeps the input's rate, channels and sample format; its extension\n"
         "chooses the container (.wav, .aiff, .flac, .ogg, .opus, .mp3 and the others libsndfile\n"
         "writes). Several inputs need an output folder: OUTDIR must end in / or exist.\n"
         "\n"
         "options:\n"
         "  --plugin PATH        load this VST 2.x library instead\n"
         "  --program N|NAME     select a program by number (0-15 for ZUL-5) or name\n"
         "  --preset FILE        load a ZUL-5 program (.qvp) or bank (.qvb) file; a bank's\n"
         "                       programs are then chosen with --program\n"
         "  --set NAME=VALUE     set a parameter to a value as its display shows it, the unit\n"
         "                       optional: Ratio=4, Thrshold=-30dB, Attack=5ms, HiCut=2kHz,\n"
         "                       Ducking=ON; ZUL-5 also takes SideChn=Int|Ext|MIDI,\n"
         "                       \"MIDI Ch\"=All|1..16 and \"Low Key\"=C4 (or 60)\n"
         "  --set-normalized NAME=X  set a parameter to its normalised value X (0..1)\n"
         "  --sidechain FILE     feed FILE to the side-chain inputs (ZUL-5: selects the\n"
         "                       external key unless --set SideChn says otherwise)\n"
         "  --midi FILE.mid      deliver the notes and controllers of a Standard MIDI File\n"
         "  --seed N             seed of the ZUL-5 key noise (default 1): equal runs, equal bytes\n"
         "  --block N            frames per processing call (default 512)\n"
         "  --format F           output samples: pcm16, pcm24, pcm32, float or double\n"
         "  --plot FILE.png|FILE.svg  draw levels, gain and key over time (a folder for\n"
         "                       several inputs)\n"
         "  --allow-truncated    render a damaged input that holds fewer frames than its header\n"
         "                       says, with a warning but exit status 0\n"
         "  -j, --jobs N         files rendered at once (default: one per processor core)\n"
         "  --list               list the programs and parameters, render nothing\n"
         "  --bench              time the plug-in alone and write nothing\n"
         "  --bench-automate NAME\n"
         "                       with --bench: set parameter NAME before every block, moving\n"
         "                       it (normalised 0.3 to 0.5) as a host automating it does\n"
         "  -q, --quiet          no summary (warnings and errors still go to standard error)\n"
         "  -h, --help           this text\n";
}

namespace {

// A trailing '/' names a folder even if it does not exist yet; otherwise only an existing
// directory counts. The error_code overload keeps is_directory from throwing, and an error counts
// as not a folder.
bool NamesFolder(const std::string& path) {
  std::error_code error;
  return (!path.empty() && path.back() == '/') || std::filesystem::is_directory(path, error);
}

}  // namespace

TRenderOptions ParseCommandLine(int argc, const char* const* argv) {
  TRenderOptions options;
  using TSetter = std::function<void(const std::string&)>;
  // Setters capture options by reference. Repeated --set and --set-normalized append in
  // command-line order, while any other repeated option overwrites the earlier one, so the last
  // one wins.
  const std::map<std::string, TSetter> valued{
      {"--plugin", [&](const std::string& v) { options.PluginPath = v; }},
      {"--program", [&](const std::string& v) { options.Program = v; }},
      {"--preset", [&](const std::string& v) { options.Preset = v; }},
      {"--set", [&](const std::string& v) { options.Settings.push_back(ParseParameterSetting(v, false)); }},
      {"--set-normalized", [&](const std::string& v) { options.Settings.push_back(ParseParameterSetting(v, true)); }},
      {"--seed", [&](const std::string& v) { options.Seed = static_cast<std::uint32_t>(ParseCount("--seed", v, 0, 2147483647)); }},
      {"--sidechain", [&](const std::string& v) { options.SideChainPath = v; }},
      {"--midi", [&](const std::string& v) { options.MidiPath = v; }},
      {"--block", [&](const std::string& v) { options.BlockSize = ParseCount("--block", v, 1, 1 << 20); }},
      {"--format", [&](const std::string& v) { options.SampleFormat = v; }},
      {"--plot", [&](const std::string& v) { options.PlotPath = v; }},
      {"--bench-automate", [&](const std::string& v) { options.BenchAutomate = v; }},
      {"--jobs", [&](const std::string& v) { options.Jobs = ParseCount("--jobs", v, 1, 1024); }},
      {"-j", [&](const std::string& v) { options.Jobs = ParseCount("-j", v, 1, 1024); }},
  };
  // The short and long spellings point at the same bool.
  const std::map<std::string, bool*> flags{{"--list", &options.List}, {"--bench", &options.Bench}, {"--allow-truncated", &options.AllowTruncated}, {"--quiet", &options.Quiet},
                                           {"-q", &options.Quiet},    {"--help", &options.Help},   {"-h", &options.Help}};
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // A lone "-" and anything not starting with '-' are positional, as is every argument after
    // "--".
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    // Only long options take an attached value, split at the first '=': "--set=Ratio=4" gives
    // argument "--set" and value "Ratio=4".
    if (const auto equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument = argument.substr(0, equals);
      hasValue = true;
    } else if (argument.size() > 2 && argument.rfind("-j", 0) == 0 && argument[2] != '-') {
      value = argument.substr(2);  // -j4
      argument = "-j";
      hasValue = true;
    }
    // A flag written with "=value" skips this branch, finds no setter and is reported as unknown.
    if (const auto flag = flags.find(argument); flag != flags.end() && !hasValue) {
      *flag->second = true;
    } else if (const auto setter = valued.find(argument); setter != valued.end()) {
      if (!hasValue) {
        // The next argument is taken as the value even when it starts with '-'.
        if (i + 1 >= argc) throw TRenderError(argument + " needs a value");
        value = argv[++i];
      }
      setter->second(value);
    } else {
      throw TRenderError("unknown option " + argument + " (zul5-render --help lists the options)");
    }
  }
  // Help returns before the positional checks, so -h works without any files.
  if (options.Help) return options;
  // List and bench write nothing, so every positional argument is an input.
  if (options.List || options.Bench) {
    options.Inputs = positional;
  } else {
    if (positional.size() < 2) throw TRenderError("give an INPUT and an OUTPUT (zul5-render --help shows the usage)");
    // The last positional argument is always the output, so "a.wav b.wav out/" yields two inputs.
    options.Output = positional.back();
    positional.pop_back();
    options.Inputs = positional;
    // Computed for a single input too: "a.wav out/" renders into a folder.
    options.OutputIsFolder = NamesFolder(options.Output);
    if (options.Inputs.size() > 1 && !options.OutputIsFolder) {
      throw TRenderError("several inputs but " + options.Output + " is not a folder: give one INPUT and one OUTPUT, or end OUTDIR with / (" +
                         "for example zul5-render a.wav b.wav out/)");
    }
  }
  // Runs after the mode split, so "--bench" without files fails here, not at the INPUT/OUTPUT
  // check.
  if (options.Bench && options.Inputs.empty()) throw TRenderError("--bench needs an INPUT file to play through the plug-in");
  // --bench-automate only changes a bench run, so it is rejected outside one.
  if (!options.Bench && !options.BenchAutomate.empty()) throw TRenderError("--bench-automate goes with --bench");
  return options;
}

}  // namespace zul5::render
