# Fuzz targets for the remaining readers of outside input: WAV files, language and branding
# files, registry files, font descriptions and headless scripts (clang's libFuzzer only). Seeds:
# corpus/<target>/.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  function(metronome_input_fuzz name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE metronome_options ${ARG_DEPS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  endfunction()
  set(_src ${PROJECT_SOURCE_DIR})
  # The parsers themselves are compiled into each target so that the fuzzer sees their branches.
  metronome_input_fuzz(wav_reader_fuzz SOURCES wav_reader_fuzz.cpp ${_src}/audio/wav_info.cpp
    ${_src}/audio/file_reader_wav.cpp ${_src}/audio/pcm_data.cpp ${_src}/audio/shared_buffer.cpp
    ${_src}/app/load_sample.cpp ${_src}/app/beat_stream.cpp DEPS runtime)
  metronome_input_fuzz(language_fuzz SOURCES language_fuzz.cpp
    ${_src}/runtime/string_translator.cpp ${_src}/runtime/text_file.cpp DEPS runtime)
  metronome_input_fuzz(registry_fuzz SOURCES registry_fuzz.cpp ${_src}/platform/registry_store.cpp
    DEPS platform)
  metronome_input_fuzz(font_description_fuzz SOURCES font_description_fuzz.cpp
    ${_src}/skin/skin_reader.cpp ${_src}/platform/text_encoding.cpp)
  metronome_input_fuzz(script_fuzz SOURCES script_fuzz.cpp ${_src}/platform/headless/script.cpp
    DEPS platform)
else()
  message(STATUS "Input fuzz targets need clang; skipped")
endif()
