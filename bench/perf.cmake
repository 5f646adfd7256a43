# Whole-process measurements (CPU, peak memory, start-up, render time) and the main form's
# painting; bench/compare-peers runs them beside the peer metronomes.
add_executable(process-probe ${CMAKE_CURRENT_LIST_DIR}/process_probe.cpp)
target_link_libraries(process-probe PRIVATE metronome_options)
set_target_properties(process-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)

metronome_benchmark(main_form_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_form_bench.cpp DEPS app)
target_compile_definitions(main_form_bench PRIVATE METRONOME_BIN_DIR="${METRONOME_RUNTIME_DIR}")
add_dependencies(main_form_bench skins languages samples)
