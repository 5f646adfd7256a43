metronome_test(skin_reader_test SOURCES skin_reader_test.cpp DEPS skinc_lib)
