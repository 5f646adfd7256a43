#pragma once
// What the user does to the device itself while the program runs: turning it a quarter
// (portrait <-> landscape) and, on a Pocket PC, raising or lowering the input panel. The
// headless scripts (rotate, sip up|down) and the desktop keys (Ctrl+R, Ctrl+K) come here.
//
// Each change takes effect at once for the device queries and the screen composition, and then
// every top-level window is posted WM_SETTINGCHANGE, so the program's forms follow it in their
// own loops.
//
// Threads: any (the backends' threads call them).

namespace platform {

// The screen's width and height swap; every top-level window gets WM_SETTINGCHANGE with
// SPI_SETWORKAREA.
void turn_device();

// Raises (up) or lowers the input panel; every top-level window gets WM_SETTINGCHANGE with
// SPI_SETSIPINFO when its state changed. False on a Smartphone, which has no input panel:
// nothing happens there.
bool set_input_panel(bool up);

}  // namespace platform
