# Active scheduler and timers, the application object, device queries.
list(APPEND FOLDER_SOURCES active_scheduler.cpp timer.cpp application.cpp device_queries.cpp)
