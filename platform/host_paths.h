#pragma once
// Where the emulated phone's folders live on the host, and the program's own path.
#include <string>

namespace platform {

// The running program's real path (/proc/self/exe, so symlinks resolve to the real file).
std::wstring executable_path();

// The folder an installed copy keeps its state in ($XDG_STATE_HOME/Zorquin, default
// ~/.local/state/Zorquin), or empty for a copy run from its build folder. Installed means laid
// out as the install does: PREFIX/lib/NAME/NAME reached through the link PREFIX/bin/NAME.
std::wstring installed_state_folder();

// The phone's special folders by CSIDL number: 2 programs, 5 documents, 7 start-up,
// 11 start menu, 36 Windows (METRONOME_WINDOWS_DIR, default $XDG_DATA_HOME/Zorquin/Windows),
// 38 program files. Empty for an unknown number or when no home folder is known.
std::wstring special_folder(int csidl);

}  // namespace platform
