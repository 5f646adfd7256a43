metronome_test(app_choice_test SOURCES skin_finder_test.cpp tap_tempo_test.cpp DEPS app_choice)

# The application's controls in this process, on the shipped Classic skin.
metronome_test(app_controls_test SOURCES controls_test.cpp DEPS app LABELS tsan)
add_dependencies(app_controls_test skins)

# The real program from headless scripts; it needs the program and its files built.
metronome_test(metronome_program_test SOURCES metronome_program_test.cpp LABELS tsan)
add_dependencies(metronome_program_test metronome)
metronome_test(metronome_turn_test SOURCES metronome_turn_test.cpp LABELS tsan)
add_dependencies(metronome_turn_test metronome)

# The program on a virtual desktop, driven by xdotool.
metronome_test(metronome_desktop_test SOURCES metronome_desktop_test.cpp)
add_dependencies(metronome_desktop_test metronome)

# The program as a new user meets it: arguments, a start without a display, the first language.
metronome_test(metronome_first_contact_test SOURCES metronome_first_contact_test.cpp LABELS tsan)
add_dependencies(metronome_first_contact_test metronome)

# The main form's beat display against its captured sound, in this process on virtual time.
metronome_test(app_beat_display_test SOURCES beat_display_test.cpp DEPS app LABELS tsan)
add_dependencies(app_beat_display_test skins samples languages)
