metronome_test(platform_clock_test SOURCES clock_test.cpp DEPS platform LABELS tsan)
