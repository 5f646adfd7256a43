# Skin files: the in-place reader, loading and properties, pictures and the archive reader.
list(APPEND FOLDER_SOURCES
  skin_reader.cpp
  zip_file.cpp
  picture.cpp
  properties.cpp
  device_info.cpp)
