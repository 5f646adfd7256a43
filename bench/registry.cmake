metronome_benchmark(registry_bench SOURCES registry_bench.cpp DEPS platform)
