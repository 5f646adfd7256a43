metronome_test(platform_graphics_test
  SOURCES graphics_draw_context_test.cpp graphics_bmp_test.cpp graphics_cursor_test.cpp
  DEPS platform)
metronome_test(platform_graphics_text_test SOURCES graphics_text_test.cpp DEPS platform
  LABELS tsan)
# FreeType and HarfBuzz directly: the spacing test lays out the same faces itself.
metronome_test(platform_graphics_text_spacing_test SOURCES graphics_text_spacing_test.cpp
  DEPS platform PkgConfig::FREETYPE PkgConfig::HARFBUZZ)
