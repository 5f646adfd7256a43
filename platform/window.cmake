# Messages, windows, the device screen and its layers, input, settling, device profiles and the
# device's changes (turning, input panel, idle timer), the instance service, message boxes on
# the screen, and the two backends.
list(APPEND FOLDER_SOURCES
  messages.cpp window_system.cpp screen.cpp screen_layers.cpp input.cpp settle.cpp quiescence.cpp
  virtual_keys.cpp device.cpp device_changes.cpp idle_timer.cpp instance.cpp backend.cpp
  message_box_view.cpp gesture.cpp
  headless/headless_backend.cpp headless/script.cpp sdl/sdl_backend.cpp sdl/quit_signals.cpp
  sdl/x11_screensaver.cpp)
list(APPEND FOLDER_DEPS PkgConfig::SDL2)
