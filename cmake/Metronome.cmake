# Shared build settings for every target of the project.
set(METRONOME_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)

add_library(metronome_options INTERFACE)
target_compile_options(metronome_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:${METRONOME_WARNINGS}>)
target_include_directories(metronome_options INTERFACE ${PROJECT_SOURCE_DIR})
# A program maps only the libraries it calls (metronome-click without a window needs no SDL: the
# sound card's output looks SDL up when it is first opened); each one costs start-up time.
target_link_options(metronome_options INTERFACE -Wl,--as-needed)
if(METRONOME_WERROR)
  target_compile_options(metronome_options INTERFACE -Werror)
endif()
if(METRONOME_SANITIZE)
  string(REPLACE ";" "," _san "${METRONOME_SANITIZE}")
  target_compile_options(metronome_options INTERFACE -fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(metronome_options INTERFACE -fsanitize=${_san})
endif()

# Programs find skins, languages and samples beside themselves, as installed.
set(METRONOME_RUNTIME_DIR ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${METRONOME_RUNTIME_DIR})

# metronome_library(NAME SOURCES... [DEPS libs...])
function(metronome_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC metronome_options ${ARG_DEPS})
endfunction()

# Tests labelled "tsan" are also built and run under ThreadSanitizer; "nosan" keeps a test out
# of the sanitizer runs (only for tests that measure the real process, never to hide a finding).
add_custom_target(tsan_tests)

# metronome_test(NAME SOURCES... [DEPS libs...] [LABELS ...]) - one GoogleTest program whose
# cases CTest runs one by one.
function(metronome_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE metronome_options ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  # Tests find the built programs and the source tree's data through these.
  target_compile_definitions(${name} PRIVATE METRONOME_BIN_DIR="${METRONOME_RUNTIME_DIR}"
    METRONOME_SOURCE_DIR="${PROJECT_SOURCE_DIR}" METRONOME_TEST_TMP="${PROJECT_BINARY_DIR}/tests/tmp")
  # A test that names no registry folder of its own must never touch the user's settings (or,
  # run as root, /etc): every test starts with one inside the build tree.
  set(_props TIMEOUT 300 ENVIRONMENT "METRONOME_REGISTRY_DIR=${PROJECT_BINARY_DIR}/tests/tmp/registry")
  if(ARG_LABELS)
    list(APPEND _props LABELS "${ARG_LABELS}")
  endif()
  # Parameterised cases carry names of their own: CTest takes those as they stand rather than
  # the printed bytes of the parameter (which hold pointers, and change from build to build).
  gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests
    PROPERTIES ${_props} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  if("tsan" IN_LIST ARG_LABELS)
    add_dependencies(tsan_tests ${name})
  endif()
endfunction()

# metronome_benchmark(NAME SOURCES... [DEPS libs...])
function(metronome_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE metronome_options ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()

# metronome_backends(TARGET BACKENDS...) - links the device backends TARGET may run on (sdl,
# headless) and gives it its table of them, the first its default: program_backends(), which
# it hands to start_device. The table is the only place that names the backends it links.
function(metronome_backends target)
  set(_declare "")
  set(_refs "")
  foreach(_backend ${ARGN})
    target_link_libraries(${target} PRIVATE platform_${_backend})
    string(APPEND _declare "extern const BackendEntry ${_backend}_backend;\n")
    list(APPEND _refs "&${_backend}_backend")
  endforeach()
  list(JOIN _refs ", " _list)
  set(_table ${CMAKE_CURRENT_BINARY_DIR}/${target}_backends.cpp)
  list(JOIN ARGN ", " _names)
  file(CONFIGURE OUTPUT ${_table} CONTENT "// The backends ${target} links: ${_names}. Written by metronome_backends().
#include \"platform/backend.h\"

namespace platform {

${_declare}
std::span<const BackendEntry* const> program_backends() {
    static const BackendEntry* const table[] = {${_list}};
    return table;
}

}  // namespace platform
" @ONLY)
  target_sources(${target} PRIVATE ${_table})
endfunction()
