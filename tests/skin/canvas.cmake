metronome_test(skin_canvas_test SOURCES canvas_test.cpp DEPS skin)
metronome_test(skin_font_test SOURCES font_test.cpp DEPS skin)
