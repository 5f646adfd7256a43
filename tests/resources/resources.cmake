metronome_test(resources_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/resources_test.cpp DEPS resources)
