# Installing like a Linux program: the program folder PREFIX/lib/metronome keeps the shape the
# programs expect beside themselves (they find it through /proc/self/exe, so the links in
# PREFIX/bin work); desktop entry, icons and man pages go where the desktop looks for them.
# `cpack -G DEB` packs the same tree for Debian.
set(METRONOME_INSTALL_DIR lib/metronome)

install(TARGETS metronome metronome-click skinc RUNTIME DESTINATION ${METRONOME_INSTALL_DIR})
install(DIRECTORY ${METRONOME_RUNTIME_DIR}/skins DESTINATION ${METRONOME_INSTALL_DIR})

# The language files are written from languages/*.txt (portal.txt keeps its name).
file(GLOB _install_languages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/languages/*.txt)
set(_install_data ding.wav chpok.wav zorquin_logo_m.bmp zorquin_logo_s.bmp)
foreach(_src ${_install_languages})
  get_filename_component(_name ${_src} NAME_WE)
  if(_name STREQUAL "portal")
    list(APPEND _install_data portal.txt)
  else()
    list(APPEND _install_data ${_name}.lng)
  endif()
endforeach()
list(TRANSFORM _install_data PREPEND ${METRONOME_RUNTIME_DIR}/)
install(FILES ${_install_data} DESTINATION ${METRONOME_INSTALL_DIR})

# Relative links, so the tree can be moved or staged under DESTDIR.
foreach(_program metronome metronome-click skinc)
  install(CODE "
    set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${_program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    message(STATUS \"Installing: \${_link}\")
    file(CREATE_LINK ../${METRONOME_INSTALL_DIR}/${_program} \"\${_link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_link}\")")
endforeach()

file(GLOB _desktop_languages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/languages/*.txt)
set(_desktop ${PROJECT_BINARY_DIR}/packaging/metronome.desktop)
add_custom_command(OUTPUT ${_desktop}
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${PROJECT_SOURCE_DIR}/packaging/metronome.desktop.in
          -DLANGUAGES=${PROJECT_SOURCE_DIR}/languages -DOUTPUT=${_desktop}
          -P ${PROJECT_SOURCE_DIR}/packaging/desktop_entry.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/metronome.desktop.in
          ${PROJECT_SOURCE_DIR}/packaging/desktop_entry.cmake ${_desktop_languages}
  COMMENT "Desktop entry" VERBATIM)
add_custom_target(desktop_entry ALL DEPENDS ${_desktop})
install(FILES ${_desktop} DESTINATION share/applications)
# AppStream metadata: the screenshots are those of docs/screenshots, as published on the site.
set(METRONOME_APPSTREAM_ID com.zorquin.metronome)
set(_shots
    "classic-smartphone-240x320|The Classic skin on a 240 x 320 Smartphone"
    "night-smartphone-240x320|The Night skin"
    "compact-smartphone-176x220|The Compact skin on a small screen"
    "classic-pocketpc-old-240x320|On a Pocket PC with its toolbar"
    "about-smartphone-240x320|The About form")
set(METRONOME_METAINFO_SCREENSHOTS "")
set(_first " type=\"default\"")
foreach(_shot ${_shots})
  string(REPLACE "|" ";" _parts "${_shot}")
  list(GET _parts 0 _file)
  list(GET _parts 1 _caption)
  string(APPEND METRONOME_METAINFO_SCREENSHOTS
    "    <screenshot${_first}>\n"
    "      <caption>${_caption}</caption>\n"
    "      <image>https://www.zorquin.com/metronome/screenshots/${_file}.png</image>\n"
    "    </screenshot>\n")
  set(_first "")
endforeach()
string(REGEX REPLACE "\n$" "" METRONOME_METAINFO_SCREENSHOTS "${METRONOME_METAINFO_SCREENSHOTS}")
set(METRONOME_METAINFO ${PROJECT_BINARY_DIR}/packaging/${METRONOME_APPSTREAM_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/packaging/metainfo.xml.in ${METRONOME_METAINFO} @ONLY)
install(FILES ${METRONOME_METAINFO} DESTINATION share/metainfo)

# What Debian wants in every package's documentation folder.
set(_doc_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${_doc_changelog}
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${_doc_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(doc_changelog ALL DEPENDS ${_doc_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${_doc_changelog}
        DESTINATION share/doc/metronome)

# Manual pages go out compressed, as Debian wants them (-n: no name or time stamp inside). The
# program folder they name is filled in when installing, so a --prefix given to cmake --install
# and the package's /usr are both right.
foreach(_page metronome metronome-click skinc)
  install(CODE "
    set(_dir \"\${CMAKE_INSTALL_PREFIX}/${METRONOME_INSTALL_DIR}\")
    set(_prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(METRONOME_PROGRAM_DIR \"\${_dir}\")
    set(METRONOME_PREFIX \"\${_prefix}\")
    set(_out \"${PROJECT_BINARY_DIR}/packaging/man/${_page}.1\")
    configure_file(\"${PROJECT_SOURCE_DIR}/man/${_page}.1\" \"\${_out}\" @ONLY)
    execute_process(COMMAND gzip -9nf \"\${_out}\" RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR \"gzip \${_out} failed\")
    endif()
    # file(INSTALL) puts DESTDIR in front itself.
    set(_dest \"\${CMAKE_INSTALL_PREFIX}/share/man/man1\")
    file(INSTALL \"\${_out}.gz\" DESTINATION \"\${_dest}\")")
endforeach()

# The icon theme's PNG sizes with a transparent background, and the same drawing as SVG, drawn
# by the build from the picture of the program's own icon.
add_executable(make_desktop_icons ${PROJECT_SOURCE_DIR}/packaging/make_desktop_icons.cpp
                                  ${PROJECT_SOURCE_DIR}/tools/make_resources/pictures.cpp
                                  ${PROJECT_SOURCE_DIR}/tools/make_resources/raster.cpp)
target_link_libraries(make_desktop_icons PRIVATE metronome_options)
set_target_properties(make_desktop_icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)

set(_icon_dir ${PROJECT_BINARY_DIR}/packaging/icons)
set(METRONOME_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_icon_files ${_icon_dir}/metronome.svg)
foreach(_size ${METRONOME_ICON_SIZES})
  list(APPEND _icon_files ${_icon_dir}/metronome_${_size}.png)
  install(FILES ${_icon_dir}/metronome_${_size}.png
          DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME metronome.png)
endforeach()
install(FILES ${_icon_dir}/metronome.svg DESTINATION share/icons/hicolor/scalable/apps)
add_custom_command(OUTPUT ${_icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_icon_dir}
  COMMAND make_desktop_icons ${_icon_dir} ${METRONOME_ICON_SIZES}
  DEPENDS make_desktop_icons
  COMMENT "Drawing the desktop's icons" VERBATIM)
add_custom_target(desktop_icons ALL DEPENDS ${_icon_files})

# Debian package. Packing takes what the build made (build first) instead of building the whole
# tree again, tests and benchmarks included, from inside the packaging test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME metronome)
set(CPACK_PACKAGE_VENDOR Zorquin)
set(CPACK_PACKAGE_CONTACT "Metronome maintainers <metronome@zorquin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "skinned metronome")
# CPack puts the summary before it as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A metronome with a tempo of 30 to 240 beats per minute, eight
measures, tap tempo, switchable skins and languages. The metronome-click
command plays the beat without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1, libstdc++6 (>= 12), libsdl2-2.0-0 (>= 2.0.12), libfreetype6, libfontconfig1, libharfbuzz0b, fonts-wine, fonts-dejavu-core")
include(CPack)
