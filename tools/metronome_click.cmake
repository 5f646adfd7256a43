add_executable(metronome-click metronome_click.cpp)
target_link_libraries(metronome-click PRIVATE metronome_options beat audio platform)
add_dependencies(metronome-click samples)
