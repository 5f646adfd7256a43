metronome_test(platform_graphics_test
  SOURCES graphics_draw_context_test.cpp graphics_bmp_test.cpp graphics_cursor_test.cpp
  DEPS platform)
metronome_test(platform_graphics_text_test SOURCES graphics_text_test.cpp DEPS platform
  LABELS tsan)
