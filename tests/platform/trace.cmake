# The start-up trace the benchmarks read, checked on the real program.
metronome_test(platform_trace_test SOURCES trace_test.cpp DEPS platform)
add_dependencies(platform_trace_test metronome)
