#pragma once
// Whether the program's standard output is a terminal (a person watching), not a file or pipe.
namespace platform {

bool stdout_is_terminal();

}  // namespace platform
