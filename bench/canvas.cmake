metronome_benchmark(canvas_bench SOURCES canvas_bench.cpp DEPS skin)
