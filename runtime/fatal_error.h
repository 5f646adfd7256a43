#pragma once
// The answer to a broken internal rule: the log line "Gluck: " + message + " @ " + location,
// the log flushed, a message box (caption location, text message), then the process ends at
// once with kFatalExitStatus. Any thread. Never returns.
//
//   os::fatal_error(L"CActiveScheduler::set_active", L"active object already active");
#include <string>

namespace os {

// Non-zero so that a broken rule is never mistaken for a clean exit.
inline constexpr int kFatalExitStatus = 70;

[[noreturn]] void fatal_error(const std::wstring& location, const std::wstring& message);

}  // namespace os
