metronome_test(skin_reader_test SOURCES skin_reader_test.cpp DEPS skinc_lib)

# Bitmaps for the loading tests, written by ImageMagick in several BMP variants.
set(_pictures ${CMAKE_CURRENT_BINARY_DIR}/skin_pictures)
set(_picture_files play.bmp play_x2.bmp play_1.bmp play_8.bmp glow.bmp glow_8.bmp knob.bmp
    knob_1.bmp bg.bmp)
list(TRANSFORM _picture_files PREPEND ${_pictures}/)
add_custom_command(OUTPUT ${_picture_files}
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/data/make_pictures.sh ${_pictures}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/data/make_pictures.sh
  COMMENT "Writing skin test pictures")
add_custom_target(skin_test_pictures DEPENDS ${_picture_files})

metronome_test(skin_properties_test
  SOURCES properties_test.cpp picture_test.cpp zip_file_test.cpp
  DEPS skin skinc_lib)
add_dependencies(skin_properties_test skin_test_pictures)
target_compile_definitions(skin_properties_test PRIVATE SKIN_TEST_PICTURES="${_pictures}")
