# Fuzz targets for the skin reader and the archive reader (clang's libFuzzer only).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(skin_reader_fuzz skin_reader_fuzz.cpp ${PROJECT_SOURCE_DIR}/skin/skin_reader.cpp
    ${PROJECT_SOURCE_DIR}/platform/text_encoding.cpp)
  target_link_libraries(skin_reader_fuzz PRIVATE metronome_options)
  target_compile_options(skin_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(skin_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)

  add_executable(zip_file_fuzz zip_file_fuzz.cpp ${PROJECT_SOURCE_DIR}/skin/zip_file.cpp)
  target_link_libraries(zip_file_fuzz PRIVATE metronome_options runtime)
  target_compile_options(zip_file_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(zip_file_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(skin_reader_fuzz zip_file_fuzz PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
else()
  message(STATUS "Skin fuzz targets need clang; skipped")
endif()
