# The toolbar image strips and the application icon, drawn into BMP files that the resources
# library embeds. bmp.cpp (and atomic_file.cpp, which saves it) is compiled in directly so the
# generator needs nothing else of the platform layer.
add_executable(make_resources
  ${CMAKE_CURRENT_LIST_DIR}/make_resources/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/make_resources/pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/make_resources/raster.cpp
  ${PROJECT_SOURCE_DIR}/platform/bmp.cpp ${PROJECT_SOURCE_DIR}/platform/atomic_file.cpp)
target_link_libraries(make_resources PRIVATE metronome_options PkgConfig::SDL2)
