# Installation of the plug-ins and everything they find through their settings.
#
# Layout below the install prefix P:
#   P/lib/vst/ZUL5_Mono_SC, ZUL5_Stereo_SC, ZUL5_Stereo   the three plug-in libraries
#   P/share/ZUL-5/Data/factory.qvm                         factory MIDI bindings (InstallFolder)
#   P/share/ZUL-5/Presets/*.qvp, *.qvb                     factory programs and bank (PresetDir)
#   P/share/doc/ZUL-5/manual.html                          the user manual (Manual)
#   P/lib/lv2/ZUL-5.lv2/                                   the LV2 bundle (Linux)
#   P/lib/clap/ZUL-5.clap                                  the three CLAP plug-ins (Linux)
# and, on Linux, the settings file that names those three places:
#   /etc/xdg/Quelvorn Audio/ZUL-5.conf        for the prefix /usr (the system-wide XDG folder)
#   P/etc/xdg/Quelvorn Audio/ZUL-5.conf       for any other prefix
#   P/share/ZUL-5/ZUL-5.conf                  in the Debian package (dpkg takes no file in /etc
#                                             with a space in its path as a configuration file)
# The plug-ins find the last two from where they lie themselves (platform/settings/Settings.h).
# The settings file is written at install time, so `cmake --install BUILD --prefix P` and
# DESTDIR staging both produce paths of the final prefix. On Windows the installer creates the
# registry values instead; only the libraries and the manual are installed here.
#
# Include this file from the top-level CMakeLists.txt after the plug-in and preset targets exist.

set(ZUL5_INSTALL_PLUGIN_DIR lib/vst)

# `cmake --install` copies what the build made and builds nothing itself. Before the first file
# is copied, every file to be installed must exist, so that a build that is not finished stops
# the install with the list of what is missing instead of leaving half a tree.
set(_zul5_install_sources "")
foreach(_zul5_plugin ${ZUL5_PLUGINS})
  if(TARGET ${_zul5_plugin})
    list(APPEND _zul5_install_sources "$<TARGET_FILE:${_zul5_plugin}>")
  endif()
endforeach()
if(TARGET zul5_lv2_bundle)
  foreach(_zul5_file manifest.ttl zul5_stereo.ttl zul5_stereo_sc.ttl zul5_mono_sc.ttl presets.ttl ZUL5_Stereo_lv2.so
      ZUL5_Stereo_SC_lv2.so ZUL5_Mono_SC_lv2.so)
    list(APPEND _zul5_install_sources "${ZUL5_LV2_BUNDLE}/${_zul5_file}")
  endforeach()
endif()
if(TARGET zul5_clap AND NOT WIN32)
  list(APPEND _zul5_install_sources "$<TARGET_FILE:zul5_clap>")
endif()
if(TARGET zul5_factory_data)
  list(APPEND _zul5_install_sources "${ZUL5_FACTORY_DATA_DIR}/Data/factory.qvm"
    "${ZUL5_FACTORY_DATA_DIR}/Presets/ZUL-5 Factory Bank.qvb")
endif()
list(JOIN _zul5_install_sources "\"\n  \"" _zul5_install_list)
string(CONCAT _zul5_install_check [=[
set(_zul5_missing "")
foreach(_zul5_file IN ITEMS
  "]=] "${_zul5_install_list}" [=[")
  if(NOT EXISTS "${_zul5_file}")
    string(APPEND _zul5_missing "\n  ${_zul5_file}")
  endif()
endforeach()
if(_zul5_missing)
  message(FATAL_ERROR "Nothing was installed: these files are not built yet:${_zul5_missing}\n"
    "Build them first with: cmake --build ]=] "${CMAKE_BINARY_DIR}" [=[")
endif()
]=])
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/zul5-install-check.cmake CONTENT "${_zul5_install_check}")
install(SCRIPT ${CMAKE_BINARY_DIR}/zul5-install-check.cmake)
set(ZUL5_INSTALL_DATA_DIR share/ZUL-5)
set(ZUL5_INSTALL_DOC_DIR share/doc/ZUL-5)

foreach(_zul5_plugin ${ZUL5_PLUGINS})
  if(TARGET ${_zul5_plugin})
    install(TARGETS ${_zul5_plugin}
      LIBRARY DESTINATION ${ZUL5_INSTALL_PLUGIN_DIR}
      RUNTIME DESTINATION ${ZUL5_INSTALL_PLUGIN_DIR}
      ARCHIVE DESTINATION lib COMPONENT Development EXCLUDE_FROM_ALL)
  endif()
endforeach()

if(TARGET zul5_lv2_bundle)
  # The libraries as targets (stripped in packages, with a library's permissions), the Turtle
  # beside them.
  foreach(_zul5_plugin ${ZUL5_PLUGINS})
    install(TARGETS ${_zul5_plugin}_lv2 LIBRARY DESTINATION lib/lv2/ZUL-5.lv2)
  endforeach()
  install(DIRECTORY ${ZUL5_LV2_BUNDLE}/ DESTINATION lib/lv2/ZUL-5.lv2 FILES_MATCHING PATTERN "*.ttl")
endif()

if(TARGET zul5_clap AND NOT WIN32)
  install(TARGETS zul5_clap LIBRARY DESTINATION lib/clap)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/docs/manual.html ${PROJECT_SOURCE_DIR}/docs/panel.png
  DESTINATION ${ZUL5_INSTALL_DOC_DIR})

if(TARGET zul5_factory_data)
  install(FILES ${ZUL5_FACTORY_DATA_DIR}/Data/factory.qvm DESTINATION ${ZUL5_INSTALL_DATA_DIR}/Data)
  install(DIRECTORY ${ZUL5_FACTORY_DATA_DIR}/Presets/ DESTINATION ${ZUL5_INSTALL_DATA_DIR}/Presets
    FILES_MATCHING PATTERN "*.qvp" PATTERN "*.qvb")
endif()

if(NOT WIN32)
  install(CODE [[
    set(_zul5_prefix "${CMAKE_INSTALL_PREFIX}")
    string(REGEX REPLACE "(.)/+$" "\\1" _zul5_prefix "${_zul5_prefix}")
    # A Debian package keeps it among its data, where the plug-ins look last: dpkg takes no
    # file in /etc whose path holds a space as a configuration file.
    if("$ENV{ZUL5_PACKAGE}" STREQUAL "deb")
      set(_zul5_conf_dir "${_zul5_prefix}/share/ZUL-5")
    elseif(_zul5_prefix STREQUAL "/usr")
      set(_zul5_conf_dir "/etc/xdg/Quelvorn Audio")
    else()
      set(_zul5_conf_dir "${_zul5_prefix}/etc/xdg/Quelvorn Audio")
    endif()
    set(_zul5_conf "$ENV{DESTDIR}${_zul5_conf_dir}/ZUL-5.conf")
    message(STATUS "Installing: ${_zul5_conf}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${_zul5_conf_dir}")
    file(WRITE "${_zul5_conf}"
      "# Where the ZUL-5 plug-ins find their files. Read-only for the plug-ins.\n"
      "InstallFolder=${_zul5_prefix}/share/ZUL-5\n"
      "PresetDir=${_zul5_prefix}/share/ZUL-5/Presets\n"
      "Manual=${_zul5_prefix}/share/doc/ZUL-5/manual.html\n")
  ]])
endif()
