add_executable(metronome-click metronome_click.cpp)
target_link_libraries(metronome-click PRIVATE metronome_options beat audio)
add_dependencies(metronome-click samples)
# No window: SDL is loaded only when the sound card is asked for, so leave the libraries the
# program never calls out of its start-up.
target_link_options(metronome-click PRIVATE -Wl,--as-needed)
