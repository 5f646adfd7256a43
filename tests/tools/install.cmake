# Packaging checks on the finished build: an install into a scratch prefix, run from there, and
# the Debian package, checked and installed into a throw-away root of its own.
foreach(_mode tree deb)
  add_test(NAME install_${_mode}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_test.sh ${_mode} ${PROJECT_BINARY_DIR})
  set_tests_properties(install_${_mode} PROPERTIES LABELS nosan TIMEOUT 300
    ENVIRONMENT "CMAKE=${CMAKE_COMMAND};CPACK=${CMAKE_CPACK_COMMAND}")
endforeach()
