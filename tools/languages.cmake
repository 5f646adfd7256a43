# Language files and the branding file beside the program: readable UTF-8 sources in
# languages/, written as UTF-16LE with the FF FE mark into the program folder.
# The platform's text codec is compiled in alone, so the tool needs none of the program's libraries.
add_executable(make_lng ${CMAKE_CURRENT_LIST_DIR}/make_lng/main.cpp
  ${PROJECT_SOURCE_DIR}/platform/text_encoding.cpp)
target_link_libraries(make_lng PRIVATE metronome_options)

set(_lng_outputs "")
file(GLOB _lng_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/languages/*.txt)
foreach(_src ${_lng_sources})
  get_filename_component(_name ${_src} NAME_WE)
  if(_name STREQUAL "portal")
    set(_out ${METRONOME_RUNTIME_DIR}/portal.txt)
  else()
    set(_out ${METRONOME_RUNTIME_DIR}/${_name}.lng)
  endif()
  add_custom_command(OUTPUT ${_out}
    COMMAND make_lng ${_src} ${_out}
    DEPENDS make_lng ${_src}
    COMMENT "Language file ${_name}" VERBATIM)
  list(APPEND _lng_outputs ${_out})
endforeach()
add_custom_target(languages ALL DEPENDS ${_lng_outputs})
