# The shipped skins: pictures drawn at build time by make_skin_art, sources in skins/ compiled
# by skinc into the program folder (one folder per look, so picture names never collide).
add_executable(make_skin_art ${CMAKE_CURRENT_LIST_DIR}/make_skin_art/main.cpp)
target_link_libraries(make_skin_art PRIVATE metronome_options)

set(SKIN_ART_DIR ${PROJECT_BINARY_DIR}/skin_art)

# _skin_art(SET NAME... ) - NAME is base[:m][:x2]: m = with an opacity mask, x2 = also drawn at
# twice the size. Runs make_skin_art for SET and leaves the file list in SKIN_ART_<SET>.
function(_skin_art set)
  set(_dir ${SKIN_ART_DIR}/${set})
  set(_files "")
  foreach(_entry ${ARGN})
    string(REPLACE ":" ";" _parts "${_entry}")
    list(GET _parts 0 _base)
    set(_variants ${_base})
    if("x2" IN_LIST _parts)
      list(APPEND _variants ${_base}_x2)
    endif()
    foreach(_v ${_variants})
      list(APPEND _files ${_dir}/${_v}.bmp)
      if("m" IN_LIST _parts)
        list(APPEND _files ${_dir}/${_v}_8.bmp)
      endif()
    endforeach()
  endforeach()
  add_custom_command(OUTPUT ${_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND make_skin_art ${set} ${_dir}
    DEPENDS make_skin_art
    COMMENT "Drawing skin pictures: ${set}" VERBATIM)
  add_custom_target(skin_art_${set} DEPENDS ${_files})
  set(SKIN_ART_${set} ${_files} PARENT_SCOPE)
endfunction()

_skin_art(classic bg:x2 bgland bgpland:x2 arrows36:m:x2 pm26:m:x2 play52:m:x2 bar12:m:x2 icon18:m:x2
          arrows28:m:x2 focus:m:x2 beat14:m:x2 beat18:m beat8:m:x2)
_skin_art(compact bg176 bg220 arrows20:m pm18:m play36:m bar8:m icon14:m arrows28:m focus:m beat8:m)
_skin_art(night bg:x2 bgland bgpland:x2 arrows36:m:x2 pm26:m:x2 play52:m:x2 bar12:m:x2 icon18:m:x2
          bg176 bg220 arrows20:m pm18:m play36:m bar8:m icon14:m arrows28:m:x2 focus:m:x2 beat14:m:x2
          beat18:m beat8:m:x2)
_skin_art(dialogs dlgbg:x2 dlgbg176 dlgbg220 dlgbgland dlgbgpland:x2 btn:m:x2 icon18:m:x2)
_skin_art(logos zorquin_logo_m zorquin_logo_s)

# The About logos stand beside the program, where the branding keys point.
set(_logo_outputs "")
foreach(_f ${SKIN_ART_logos})
  get_filename_component(_n ${_f} NAME)
  add_custom_command(OUTPUT ${METRONOME_RUNTIME_DIR}/${_n}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_f} ${METRONOME_RUNTIME_DIR}/${_n}
    DEPENDS ${_f} VERBATIM)
  list(APPEND _logo_outputs ${METRONOME_RUNTIME_DIR}/${_n})
endforeach()
add_custom_target(branding ALL DEPENDS ${_logo_outputs})

if(COMMAND metronome_skin)
  set(_skins ${PROJECT_SOURCE_DIR}/skins)
  metronome_skin(SOURCE ${_skins}/Classic.skinsrc OUTPUT skins/Classic/Classic.skin
                 PICTURES ${SKIN_ART_classic} DEPENDS skin_art_classic)
  metronome_skin(SOURCE ${_skins}/Compact.skinsrc OUTPUT skins/Compact/Compact.skin
                 PICTURES ${SKIN_ART_compact} DEPENDS skin_art_compact)
  metronome_skin(SOURCE ${_skins}/Night.skinsrc OUTPUT skins/Night/Night.skin
                 PICTURES ${SKIN_ART_night} DEPENDS skin_art_night)
  metronome_skin(SOURCE ${_skins}/dialogs/dialogs.skinsrc OUTPUT skins/dialogs/dialogs.skin
                 PICTURES ${SKIN_ART_dialogs} DEPENDS skin_art_dialogs)
endif()

# The program's files stand beside it; building it builds them.
if(TARGET metronome)
  foreach(_data skins languages branding samples)
    if(TARGET ${_data})
      add_dependencies(metronome ${_data})
    endif()
  endforeach()
endif()
