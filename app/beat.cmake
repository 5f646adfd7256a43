# The beat stream and sample loading, a library of their own so that the command-line click and
# the tests use them without the rest of the application.
metronome_library(beat SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/beat_stream.cpp
                  ${CMAKE_CURRENT_SOURCE_DIR}/heard_beat.cpp
                  ${CMAKE_CURRENT_SOURCE_DIR}/load_sample.cpp DEPS audio)
list(APPEND FOLDER_DEPS beat)
