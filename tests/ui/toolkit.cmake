# The toolkit's tests: logic on skin-less controls, then forms of a test skin in process, then
# the same form run by the headless and the sdl backends.
metronome_skin(SOURCE data/ui_test.skinsrc OUTPUT test-data/ui/ui_test.skin
    PICTURES data/btns.bmp data/chks.bmp data/bar.bmp data/bg.bmp data/pnl.bmp data/frm.bmp
             data/logo.bmp data/round.bmp data/round_1.bmp data/focus.bmp data/focus_1.bmp)

metronome_test(ui_container_test SOURCES container_test.cpp DEPS ui)
