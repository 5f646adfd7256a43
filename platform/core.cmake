# Platform core: files, directory search, files replaced whole, registry store, host folders,
# message box service, thread priorities, opening web addresses, text encodings, whether stdout
# is a terminal, the run's status.
list(APPEND FOLDER_SOURCES
  text_encoding.cpp message_box.cpp file_io.cpp directory.cpp host_paths.cpp
  thread_priority.cpp open_url.cpp atomic_file.cpp registry_store.cpp terminal.cpp
  run_status.cpp)
