metronome_test(shared_buffer_test SOURCES shared_buffer_test.cpp DEPS audio)
metronome_test(pcm_chain_test SOURCES pcm_chain_test.cpp DEPS audio)
metronome_test(file_reader_wav_test SOURCES file_reader_wav_test.cpp DEPS audio)
metronome_test(player_pcm_test SOURCES player_pcm_test.cpp DEPS audio LABELS tsan)
