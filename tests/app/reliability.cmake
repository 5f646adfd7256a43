# The real program against bad settings files and two copies started at once.
metronome_test(app_reliability_program_test SOURCES reliability_program_test.cpp)
add_dependencies(app_reliability_program_test metronome)
metronome_test(app_skin_finder_fault_test SOURCES skin_finder_fault_test.cpp DEPS app_choice)
metronome_test(app_beat_long_run_test SOURCES beat_long_run_test.cpp DEPS beat runtime platform)
metronome_test(app_chain_threads_test SOURCES chain_threads_test.cpp DEPS beat platform
  LABELS tsan)
