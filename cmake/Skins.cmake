# metronome_skin(SOURCE src OUTPUT skins/X.skin [PICTURES files...] [DEPENDS targets...])
# Compiles a skin source with skinc into the program folder and copies its pictures beside it.
add_custom_target(skins ALL)

function(metronome_skin)
  cmake_parse_arguments(ARG "" "SOURCE;OUTPUT" "PICTURES;DEPENDS" ${ARGN})
  if(NOT ARG_SOURCE OR NOT ARG_OUTPUT)
    message(FATAL_ERROR "metronome_skin needs SOURCE and OUTPUT")
  endif()
  get_filename_component(_src "${ARG_SOURCE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(_out "${METRONOME_RUNTIME_DIR}/${ARG_OUTPUT}")
  get_filename_component(_out_dir "${_out}" DIRECTORY)
  set(_copies "")
  set(_outputs "${_out}")
  foreach(_pic ${ARG_PICTURES})
    get_filename_component(_abs "${_pic}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(_name "${_abs}" NAME)
    list(APPEND _copies COMMAND ${CMAKE_COMMAND} -E copy_if_different "${_abs}" "${_out_dir}/${_name}")
    list(APPEND _outputs "${_out_dir}/${_name}")
    list(APPEND _pic_deps "${_abs}")
  endforeach()
  add_custom_command(OUTPUT ${_outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_out_dir}"
    ${_copies}
    COMMAND skinc "${_src}" -o "${_out}"
    DEPENDS skinc "${_src}" ${_pic_deps} ${ARG_DEPENDS}
    COMMENT "Compiling skin ${ARG_OUTPUT}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "skin_${ARG_OUTPUT}" _target)
  add_custom_target(${_target} DEPENDS ${_outputs})
  if(ARG_DEPENDS)
    add_dependencies(${_target} ${ARG_DEPENDS})
  endif()
  add_dependencies(skins ${_target})
endfunction()
