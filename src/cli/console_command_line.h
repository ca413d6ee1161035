// @brief The command line over Windows' HID stack, in the console it was started from.
#pragma once

namespace fu {

/// Runs the command line for this process's arguments (as Windows passes them, in UTF-16) on
/// this system and returns the exit code. Writes to standard output and error, wherever they go:
/// the console, a file or a pipe.
int RunConsoleCommandLine();

}  // namespace fu
