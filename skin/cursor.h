#pragma once
// Cursors a skin can name. Called on the user-interface thread.
#include <string>

#include "platform/cursor.h"

namespace skinner {

// A system cursor; None is no cursor.
using CursorId = platform::CursorShape;

// "ARROW", "HAND", "IBEAM", "SIZENESW", "SIZENS", "SIZENWSE", "SIZEWE", "WAIT", "SIZEALL",
// "NO", "HELP", "APPSTARTING" (exact case); anything else is None.
CursorId cursor_from_name(const std::wstring& name);

// Makes the cursor current; None means the arrow.
using platform::set_cursor;

}  // namespace skinner
