metronome_test(platform_window_test
  SOURCES window_messages_test.cpp window_system_test.cpp window_screen_test.cpp settle_test.cpp
  DEPS platform LABELS tsan)
metronome_test(platform_window_script_test SOURCES window_script_test.cpp DEPS platform)
metronome_test(platform_window_instance_test SOURCES window_instance_test.cpp DEPS platform
  LABELS tsan)
metronome_test(platform_window_backend_test SOURCES window_backend_test.cpp DEPS platform)
add_dependencies(platform_window_backend_test platform-demo)
metronome_test(platform_screensaver_test SOURCES screensaver_test.cpp DEPS platform)
