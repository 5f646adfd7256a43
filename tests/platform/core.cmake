add_executable(platform_core_probe core_probe.cpp)
target_link_libraries(platform_core_probe PRIVATE metronome_options platform)
set_target_properties(platform_core_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)

metronome_test(platform_core_test SOURCES core_test.cpp DEPS platform)
metronome_test(platform_registry_store_test SOURCES registry_store_test.cpp DEPS platform)
foreach(_t platform_core_test platform_registry_store_test)
  add_dependencies(${_t} platform_core_probe)
  target_compile_definitions(${_t} PRIVATE
    METRONOME_CORE_PROBE="$<TARGET_FILE:platform_core_probe>")
endforeach()
