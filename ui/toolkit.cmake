# The UI toolkit: controls, containers, forms and their windows, the standard controls.
list(APPEND FOLDER_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/listener.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control.cpp
    ${CMAKE_CURRENT_LIST_DIR}/container.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_layer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_button_base.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_button.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_check_box.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_frame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_picture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_progress.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_panel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_beat.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_factory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/control_subclass.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/form_impl.cpp
)
list(APPEND FOLDER_DEPS skin runtime platform)
