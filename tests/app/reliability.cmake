# The real program against bad settings files and two copies started at once.
metronome_test(app_reliability_program_test SOURCES reliability_program_test.cpp)
add_dependencies(app_reliability_program_test metronome)
