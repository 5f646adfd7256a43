# The program's resources. The pictures are drawn at build time by tools/make_resources and
# embedded as BMP files.
set(_resource_images ${CMAKE_CURRENT_BINARY_DIR}/embedded_images.cpp)
add_custom_command(OUTPUT ${_resource_images}
  COMMAND make_resources ${_resource_images}
  DEPENDS make_resources
  COMMENT "Drawing the toolbar strips and the application icon"
  VERBATIM)
list(APPEND FOLDER_SOURCES resources.cpp ${_resource_images})
