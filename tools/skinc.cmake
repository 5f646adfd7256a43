# skinc: the skin compiler (text source <-> skin file). Built from the skin reader and the text
# codec alone, so it needs none of the program's libraries.
add_library(skinc_lib STATIC
  ${PROJECT_SOURCE_DIR}/tools/skinc/skin_source.cpp
  ${PROJECT_SOURCE_DIR}/tools/skinc/skin_writer.cpp
  ${PROJECT_SOURCE_DIR}/tools/skinc/skin_dump.cpp
  ${PROJECT_SOURCE_DIR}/skin/skin_reader.cpp
  ${PROJECT_SOURCE_DIR}/platform/text_encoding.cpp)
target_link_libraries(skinc_lib PUBLIC metronome_options)
add_executable(skinc ${PROJECT_SOURCE_DIR}/tools/skinc/main.cpp)
target_link_libraries(skinc PRIVATE skinc_lib)
