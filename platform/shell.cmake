# The phone shell: menu bars, popup menus, the "ok" button, Back key and navigation.
list(APPEND FOLDER_SOURCES shell/menu_bar.cpp shell/popup_tracker.cpp)
