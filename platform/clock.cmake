list(APPEND FOLDER_SOURCES clock.cpp thread_id.cpp)
