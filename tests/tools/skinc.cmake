metronome_test(skinc_test SOURCES skinc_test.cpp DEPS skinc_lib)
add_dependencies(skinc_test skinc)
