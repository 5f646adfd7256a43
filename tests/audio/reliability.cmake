metronome_test(audio_wav_reader_fault_test SOURCES wav_reader_fault_test.cpp DEPS audio)
metronome_test(audio_player_fault_test SOURCES player_fault_test.cpp DEPS audio platform
  LABELS tsan)
metronome_test(audio_sdl_lost_device_test SOURCES sdl_lost_device_test.cpp DEPS platform)
metronome_test(audio_sdl_pause_test SOURCES sdl_pause_test.cpp DEPS platform)
