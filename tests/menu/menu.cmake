metronome_test(menu_model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_model_test.cpp DEPS menu)
