#pragma once
// Whether the program's standard output is a terminal (a person watching), not a file or pipe,
// and how wide that terminal is.
namespace platform {

bool stdout_is_terminal();
// Columns of the terminal on standard output now (it may be resized at any time), or 0 when
// that is not a terminal or it does not say.
int stdout_terminal_columns();

}  // namespace platform
