# Many copies of the real program side by side: a loaded machine must not change what they make.
metronome_test(metronome_parallel_test SOURCES metronome_parallel_test.cpp)
add_dependencies(metronome_parallel_test metronome)
