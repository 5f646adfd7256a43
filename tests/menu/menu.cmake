metronome_skin(SOURCE data/menu_test.skinsrc OUTPUT test-data/menu/menu_test.skin)

metronome_test(menu_model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_model_test.cpp DEPS menu)

# A test form run by the headless backend from the script tests.
add_executable(menu_demo ${CMAKE_CURRENT_LIST_DIR}/menu_demo.cpp)
target_link_libraries(menu_demo PRIVATE metronome_options menu)
target_compile_definitions(menu_demo PRIVATE METRONOME_BIN_DIR="${METRONOME_RUNTIME_DIR}")
set_target_properties(menu_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
add_dependencies(menu_demo skin_test_data_menu_menu_test_skin)

metronome_test(menu_script_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_script_test.cpp DEPS platform)
add_dependencies(menu_script_test menu_demo)

metronome_test(menu_button_impl_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_button_impl_test.cpp
  DEPS menu)
add_dependencies(menu_button_impl_test skin_test_data_menu_menu_test_skin)

metronome_test(menu_manager_impl_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/menu_manager_impl_test.cpp
  DEPS menu)
add_dependencies(menu_manager_impl_test skin_test_data_menu_menu_test_skin)

metronome_test(menu_shell_popup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_popup_test.cpp
  DEPS platform)
