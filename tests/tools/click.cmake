metronome_test(click_test SOURCES click_test.cpp)
add_dependencies(click_test metronome-click samples)
