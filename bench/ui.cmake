# Painting the toolkit's test form: a full repaint at 480 x 640 and one button's repaint.
metronome_benchmark(ui_bench SOURCES ui_bench.cpp DEPS ui_test_form ui)
add_dependencies(ui_bench skin_test_data_ui_ui_test_skin)
