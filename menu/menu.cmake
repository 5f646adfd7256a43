# Menus and soft keys: the menu model, the Smartphone and Pocket PC managers and the native
# button implementations.
list(APPEND FOLDER_SOURCES
  menu_item_info.cpp menu_manager.cpp menu_manager_form.cpp popup_builder.cpp
  menu_main_button.cpp control_menu_main.cpp menu_manager_impl_smartphone.cpp
  menu_manager_impl_pocket.cpp control_button_impls.cpp menu_layer.cpp)
list(APPEND FOLDER_DEPS resources runtime)
