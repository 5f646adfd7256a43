# The toolkit's tests: logic on skin-less controls, then forms of a test skin in process, then
# the same form run by the headless and the sdl backends.
metronome_skin(SOURCE data/ui_test.skinsrc OUTPUT test-data/ui/ui_test.skin
    PICTURES data/btns.bmp data/chks.bmp data/bar.bmp data/bg.bmp data/pnl.bmp data/frm.bmp
             data/logo.bmp data/round.bmp data/round_1.bmp data/focus.bmp data/focus_1.bmp)

metronome_test(ui_container_test SOURCES container_test.cpp DEPS ui)
metronome_test(ui_control_button_test SOURCES control_button_test.cpp DEPS ui)
metronome_test(ui_control_frame_test SOURCES control_frame_test.cpp DEPS ui)
metronome_test(ui_control_picture_test SOURCES control_picture_test.cpp DEPS ui)
add_library(ui_test_form STATIC ui_test_form.cpp)
target_link_libraries(ui_test_form PUBLIC metronome_options ui)
target_compile_definitions(ui_test_form PRIVATE METRONOME_BIN_DIR="${METRONOME_RUNTIME_DIR}")
metronome_test(ui_form_test SOURCES form_test.cpp DEPS ui_test_form ui)
add_dependencies(ui_form_test skin_test_data_ui_ui_test_skin)
metronome_test(ui_form_window_test SOURCES form_window_test.cpp DEPS ui_test_form ui)
add_dependencies(ui_form_window_test skin_test_data_ui_ui_test_skin)
metronome_test(ui_pocket_form_test SOURCES pocket_form_test.cpp DEPS ui_test_form ui)
add_dependencies(ui_pocket_form_test skin_test_data_ui_ui_test_skin)
add_executable(ui-form-runner ui_form_runner.cpp)
target_link_libraries(ui-form-runner PRIVATE metronome_options ui_test_form ui)
set_target_properties(ui-form-runner PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
add_dependencies(ui-form-runner skin_test_data_ui_ui_test_skin)
metronome_test(ui_form_script_test SOURCES form_script_test.cpp DEPS ui_test_form ui)
target_compile_definitions(ui_form_script_test PRIVATE METRONOME_BINARY_DIR="${PROJECT_BINARY_DIR}/tests")
add_dependencies(ui_form_script_test ui-form-runner)
metronome_test(ui_control_progress_test SOURCES control_progress_test.cpp DEPS ui_test_form ui)
add_dependencies(ui_control_progress_test skin_test_data_ui_ui_test_skin)
