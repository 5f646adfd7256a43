list(APPEND FOLDER_SOURCES clock.cpp)
