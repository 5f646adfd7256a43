# Whole-process measurements (CPU, peak memory, start-up, render time) and the main form's
# painting; bench/compare-peers runs them beside the peer metronomes.
add_executable(process-probe ${CMAKE_CURRENT_LIST_DIR}/process_probe.cpp)
target_link_libraries(process-probe PRIVATE metronome_options)
set_target_properties(process-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)

metronome_benchmark(main_form_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_form_bench.cpp DEPS app)
target_compile_definitions(main_form_bench PRIVATE METRONOME_BIN_DIR="${METRONOME_RUNTIME_DIR}")
add_dependencies(main_form_bench skins languages samples)

# Start-up read from the X server's pixels (needs Xlib and its shared-memory extension).
find_package(X11)
if(X11_FOUND AND X11_Xext_FOUND)
  add_executable(screen-settle ${CMAKE_CURRENT_LIST_DIR}/screen_settle.cpp)
  target_link_libraries(screen-settle PRIVATE metronome_options X11::X11 X11::Xext)
  set_target_properties(screen-settle PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()

# The memory floor: one bare SDL window as the sdl backend opens it.
add_executable(bare-window ${CMAKE_CURRENT_LIST_DIR}/bare_window.cpp)
target_link_libraries(bare-window PRIVATE metronome_options PkgConfig::SDL2)
set_target_properties(bare-window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
