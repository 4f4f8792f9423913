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

if(WIN32)
  # The ZIP holds both Windows builds: this build's DLLs and the other build's (named by
  # ZUL5_PACKAGE_OTHER_DLLS, its plugins folder), and the factory data written by a Linux build
  # (ZUL5_PACKAGE_FACTORY_DATA, its factory-data folder); folders named for where each file
  # goes, a text that says so, and the registry values that tell the plug-ins where their folder
  # is. Only `cpack -G ZIP` installs these.
  set(ZUL5_PACKAGE_OTHER_DLLS "" CACHE PATH "The plugins folder of the other Windows build, for the ZIP")
  set(ZUL5_PACKAGE_FACTORY_DATA "" CACHE PATH "The factory-data folder of a Linux build, for the ZIP")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows)
  # One archive of the ZIP's component alone.
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL WindowsZip)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_FILE_NAME "zul5-${CPACK_PACKAGE_VERSION}-windows")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_zul5_own_dlls "Program Files/VSTPlugins")
    set(_zul5_other_dlls "Program Files (x86)/VSTPlugins")
  else()
    set(_zul5_own_dlls "Program Files (x86)/VSTPlugins")
    set(_zul5_other_dlls "Program Files/VSTPlugins")
  endif()
  # The folders the registry example (docs/windows/ZUL-5.reg) names.
  set(_zul5_zip_data "ProgramData/Quelvorn Audio/ZUL-5")
  set(_zul5_zip_presets "Users/Public/Documents/ZUL-5")
  # A ZIP without both builds or without the presets is refused rather than made.
  install(CODE "
    foreach(_zul5_needed \"${ZUL5_PACKAGE_OTHER_DLLS}/ZUL5_Stereo.dll\"
        \"${ZUL5_PACKAGE_FACTORY_DATA}/Presets/ZUL-5 Factory Bank.qvb\")
      if(NOT EXISTS \"\${_zul5_needed}\")
        message(FATAL_ERROR \"The Windows ZIP needs \${_zul5_needed}: set ZUL5_PACKAGE_OTHER_DLLS and ZUL5_PACKAGE_FACTORY_DATA\")
      endif()
    endforeach()" COMPONENT WindowsZip EXCLUDE_FROM_ALL)
  foreach(_zul5_plugin ${ZUL5_PLUGINS})
    install(TARGETS ${_zul5_plugin} RUNTIME DESTINATION ${_zul5_own_dlls} COMPONENT WindowsZip EXCLUDE_FROM_ALL)
    install(FILES ${ZUL5_PACKAGE_OTHER_DLLS}/${_zul5_plugin}.dll DESTINATION ${_zul5_other_dlls}
      COMPONENT WindowsZip EXCLUDE_FROM_ALL OPTIONAL)
  endforeach()
  install(FILES ${ZUL5_PACKAGE_FACTORY_DATA}/Data/factory.qvm DESTINATION ${_zul5_zip_data}/Data
    COMPONENT WindowsZip EXCLUDE_FROM_ALL OPTIONAL)
  install(DIRECTORY ${ZUL5_PACKAGE_FACTORY_DATA}/Presets DESTINATION ${_zul5_zip_presets}
    COMPONENT WindowsZip EXCLUDE_FROM_ALL FILES_MATCHING PATTERN "*.qvp" PATTERN "*.qvb")
  install(FILES ${PROJECT_SOURCE_DIR}/docs/manual.html ${PROJECT_SOURCE_DIR}/docs/panel.png
    DESTINATION ${_zul5_zip_data} COMPONENT WindowsZip EXCLUDE_FROM_ALL)
  # Texts for Windows tools: with CR LF line ends.
  foreach(_zul5_text packaging/windows/README.txt docs/windows/ZUL-5.reg)
    get_filename_component(_zul5_text_name ${_zul5_text} NAME)
    configure_file(${PROJECT_SOURCE_DIR}/${_zul5_text} ${CMAKE_BINARY_DIR}/packaging/${_zul5_text_name}
      @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${_zul5_text_name} DESTINATION . COMPONENT WindowsZip EXCLUDE_FROM_ALL)
  endforeach()
endif()

include(CPack)
