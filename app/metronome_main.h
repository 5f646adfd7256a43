#pragma once
// The metronome's entry routine: one instance per user, settings read at start and written at
// exit under HKEY_CURRENT_USER\Software\Zorquin\Metronome, the main form run modally. Main
// thread; the device (platform backend) must already be started.
#include <string>

inline constexpr wchar_t kApplicationIdentity[] = L"Quillmoor";

// command_line: handed to the running instance when there is one. Always returns 0.
int metronome_main(const std::wstring& command_line);
