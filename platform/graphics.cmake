# Drawing contexts, BMP files, text (FreeType glyphs placed by HarfBuzz) and cursors.
list(APPEND FOLDER_SOURCES draw_context.cpp bmp.cpp text.cpp cursor.cpp)
list(APPEND FOLDER_DEPS PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::FONTCONFIG
  PkgConfig::HARFBUZZ)
