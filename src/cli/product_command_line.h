// @brief The command line over the real HID stack: what main() calls when it is given options.
#pragma once

#include <string>

namespace fu {

/// Runs the command line for argv[1..] on this system; returns the exit code. `qtVersion` and
/// `qtPluginFolder` name the Qt the program runs with, for the report (no Qt is started for it).
int RunProductCommandLine(int argc, char** argv, const char* qtVersion,
                          const std::string& qtPluginFolder);

}  // namespace fu
