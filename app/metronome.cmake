# The metronome application: skin and language choice and tap arithmetic (a library of their
# own, testable without the toolkit), the main form, its controls, the About form and the
# entry routine; and the `metronome` program itself.
metronome_library(app_choice SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/skin_finder.cpp
                  ${CMAKE_CURRENT_SOURCE_DIR}/tap_tempo.cpp DEPS skin runtime)
list(APPEND FOLDER_DEPS app_choice)
list(APPEND FOLDER_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/control_butt.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cyclic_combo.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/panel_position.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/form_main_metronome.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/form_about.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/metronome_main.cpp)

add_executable(metronome ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(metronome PRIVATE metronome_options app)
target_compile_definitions(metronome PRIVATE METRONOME_VERSION="${PROJECT_VERSION}")
