#pragma once
// Cursors a skin can name. Called on the user-interface thread.
#include <cstdint>
#include <string>

namespace skinner {

// A system cursor, numbered as the phone numbered them; None is no cursor.
enum class CursorId : int32_t {
    None = 0,
    Arrow = 32512,
    IBeam = 32513,
    Wait = 32514,
    SizeNWSE = 32642,
    SizeNESW = 32643,
    SizeWE = 32644,
    SizeNS = 32645,
    SizeAll = 32646,
    No = 32648,
    Hand = 32649,
    AppStarting = 32650,
    Help = 32651,
};

// "ARROW", "HAND", "IBEAM", "SIZENESW", "SIZENS", "SIZENWSE", "SIZEWE", "WAIT", "SIZEALL",
// "NO", "HELP", "APPSTARTING" (exact case); anything else is None.
CursorId cursor_from_name(const std::wstring& name);

// Makes the cursor current; None means the arrow.
void set_cursor(CursorId cursor);

}  // namespace skinner
