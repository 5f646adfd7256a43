# The beat samples, generated into the program folder by our own generator.
add_executable(make_samples make_samples.cpp)
target_link_libraries(make_samples PRIVATE metronome_options)
add_custom_command(
  OUTPUT ${METRONOME_RUNTIME_DIR}/ding.wav ${METRONOME_RUNTIME_DIR}/chpok.wav
  COMMAND make_samples ${METRONOME_RUNTIME_DIR}
  DEPENDS make_samples
  COMMENT "Generating ding.wav and chpok.wav")
add_custom_target(samples ALL DEPENDS ${METRONOME_RUNTIME_DIR}/ding.wav
                  ${METRONOME_RUNTIME_DIR}/chpok.wav)
