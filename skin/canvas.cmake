# The canvas, picture drawing, fonts, text and cursors.
list(APPEND FOLDER_SOURCES canvas.cpp font.cpp cursor.cpp)
list(APPEND FOLDER_DEPS platform)
