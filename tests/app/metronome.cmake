metronome_test(app_choice_test SOURCES skin_finder_test.cpp tap_tempo_test.cpp DEPS app_choice)
