list(APPEND FOLDER_SOURCES audio/wave_out.cpp audio/wave_queue.cpp audio/paced_wave_out.cpp
     audio/wav_file_sink.cpp audio/sdl_wave_out.cpp)
list(APPEND FOLDER_DEPS PkgConfig::SDL2 ${CMAKE_DL_LIBS})
