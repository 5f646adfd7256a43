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

install(FILES ${PROJECT_SOURCE_DIR}/packaging/metronome.desktop DESTINATION share/applications)
# Manual pages go out compressed, as Debian wants them (-n: no name or time stamp inside).
set(_man_pages "")
foreach(_page metronome metronome-click skinc)
  set(_gz ${PROJECT_BINARY_DIR}/packaging/man/${_page}.1.gz)
  add_custom_command(OUTPUT ${_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/man
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/man/${_page}.1 > ${_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${_page}.1)
  list(APPEND _man_pages ${_gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${_man_pages})
install(FILES ${_man_pages} DESTINATION share/man/man1)

# The icon theme wants PNG: make_resources draws the icon sizes of the program's resources as
# BMP files, and bmp_to_png converts them.
add_executable(bmp_to_png ${PROJECT_SOURCE_DIR}/packaging/bmp_to_png.cpp
                          ${PROJECT_SOURCE_DIR}/platform/bmp.cpp)
target_link_libraries(bmp_to_png PRIVATE metronome_options PkgConfig::SDL2)
set_target_properties(bmp_to_png PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)

set(_icon_dir ${PROJECT_BINARY_DIR}/packaging/icons)
set(_icon_sizes 16 22 32 44 64)
set(_icon_bmps "")
set(_icon_pngs "")
foreach(_size ${_icon_sizes})
  list(APPEND _icon_bmps ${_icon_dir}/icon_${_size}.bmp)
  list(APPEND _icon_pngs ${_icon_dir}/metronome_${_size}.png)
endforeach()
add_custom_command(OUTPUT ${_icon_bmps}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_icon_dir}
  COMMAND make_resources ${_icon_dir}/unused_images.cpp ${_icon_dir}
  DEPENDS make_resources
  COMMENT "Drawing the icon for the desktop" VERBATIM)
set(_icon_commands "")
foreach(_size ${_icon_sizes})
  list(APPEND _icon_commands COMMAND bmp_to_png ${_icon_dir}/icon_${_size}.bmp
       ${_icon_dir}/metronome_${_size}.png)
  install(FILES ${_icon_dir}/metronome_${_size}.png
          DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME metronome.png)
endforeach()
add_custom_command(OUTPUT ${_icon_pngs} ${_icon_commands}
  DEPENDS bmp_to_png ${_icon_bmps} VERBATIM)
add_custom_target(desktop_icons ALL DEPENDS ${_icon_pngs})

# Debian package. Packing takes what the build made (build first) instead of building the whole
# tree again, tests and benchmarks included, from inside the packaging test.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME metronome)
set(CPACK_PACKAGE_VENDOR Zorquin)
set(CPACK_PACKAGE_CONTACT "Metronome maintainers <metronome@zorquin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "skinned metronome")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "skinned metronome
 A metronome with a tempo of 30 to 240 beats per minute, eight measures, tap tempo,
 switchable skins and languages. The metronome-click command plays the beat without a window.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1, libstdc++6 (>= 12), libsdl2-2.0-0 (>= 2.0.12), libfreetype6, libfontconfig1, libharfbuzz0b, fonts-wine, fonts-dejavu-core")
include(CPack)
