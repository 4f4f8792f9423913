# Packages made with CPack from the installed tree: a Debian package on Linux (cpack -G DEB),
# a ZIP of the DLLs, presets and manual from the Windows cross-builds (cpack -G ZIP).
#
# Include this file from the top-level CMakeLists.txt after cmake/Install.cmake.

set(CPACK_PACKAGE_NAME "zul5")
set(CPACK_PACKAGE_VENDOR "Quelvorn Audio")
set(CPACK_PACKAGE_VERSION "1.02")
set(CPACK_PACKAGE_CONTACT "Quelvorn Audio <support@quelvorn.audio>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "downward expander and noise gate plug-ins (VST 2.x, LV2)")
set(CPACK_PACKAGE_DESCRIPTION
  "ZUL-5 is a downward expander and noise gate with side-chain input, MIDI
keying, 16 programs, preset files, MIDI learn and a bitmap editor. This
package holds the three builds (Stereo, Stereo SC, Mono SC) as VST 2.x
plug-ins in /usr/lib/vst and as LV2 plug-ins in /usr/lib/lv2, with the
factory presets, the factory MIDI bindings, the settings that name their
places, and the manual.")
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)

if(NOT WIN32)
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends from the libraries the binaries link (dpkg-shlibdeps); the file dialogs and the
  # manual use these when present.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity, xdg-utils")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # The install run that fills the package knows it is one (see cmake/Install.cmake).
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/CPackProjectConfig.cmake)
  # What Debian asks of every package's documentation folder.
  set(_zul5_deb_doc share/doc/${CPACK_PACKAGE_NAME})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${_zul5_deb_doc})
  set(_zul5_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${_zul5_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${_zul5_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog VERBATIM)
  add_custom_target(zul5_package_docs ALL DEPENDS ${_zul5_changelog})
  install(FILES ${_zul5_changelog} DESTINATION ${_zul5_deb_doc})
endif()

include(CPack)
