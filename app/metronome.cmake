# The metronome application: skin and language choice and tap arithmetic (a library of their
# own, testable without the toolkit), the main form, its controls, the About form and the
# entry routine; and the `metronome` program itself.
metronome_library(app_choice SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skin_finder.cpp
                  ${CMAKE_CURRENT_SOURCE_DIR}/tap_tempo.cpp DEPS skin runtime)
list(APPEND FOLDER_DEPS app_choice)
