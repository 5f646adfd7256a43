# Fuzz target for the BMP decoder (clang's libFuzzer only). Seeds: tests/platform/data/bmp.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(bmp_fuzz bmp_fuzz.cpp ${PROJECT_SOURCE_DIR}/platform/bmp.cpp
    ${PROJECT_SOURCE_DIR}/platform/atomic_file.cpp)
  target_link_libraries(bmp_fuzz PRIVATE metronome_options PkgConfig::SDL2)
  target_compile_options(bmp_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(bmp_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(bmp_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
else()
  message(STATUS "BMP fuzz target needs clang; skipped")
endif()
