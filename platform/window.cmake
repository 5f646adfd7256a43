# Messages, windows, the device screen and its layers, input, settling, device profiles.
list(APPEND FOLDER_SOURCES
  messages.cpp window_system.cpp screen.cpp screen_layers.cpp input.cpp settle.cpp
  virtual_keys.cpp device.cpp)
