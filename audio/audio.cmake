list(APPEND FOLDER_SOURCES shared_buffer.cpp pcm_data.cpp level_meter.cpp wav_info.cpp
     file_reader_wav.cpp player_pcm.cpp player_pcm_impl.cpp)
