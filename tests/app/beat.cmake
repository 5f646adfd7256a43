metronome_test(beat_stream_test SOURCES beat_stream_test.cpp DEPS beat)
metronome_test(load_sample_test SOURCES load_sample_test.cpp DEPS beat)
metronome_test(beat_stream_player_test SOURCES beat_stream_player_test.cpp DEPS beat LABELS tsan)
metronome_test(player_allocation_test SOURCES player_allocation_test.cpp DEPS beat LABELS tsan)
