# The opt-in timing trace the benchmark drivers read (METRONOME_TRACE_FD).
list(APPEND FOLDER_SOURCES trace.cpp)
