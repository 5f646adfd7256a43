# Runtime base: threads and locks, files and streams, directory search, log, stopwatch,
# registry, fatal errors, web addresses, paths, strings, string translation.
list(APPEND FOLDER_SOURCES
  thread.cpp event.cpp file.cpp text_file.cpp finder.cpp text_stream.cpp log.cpp stopwatch.cpp
  registry.cpp fatal_error.cpp open_url.cpp paths.cpp strings.cpp string_translator.cpp)
