# The base the list and volume panels share.
list(APPEND FOLDER_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/stepper_panel.cpp)
