// The Windows edition's command line, firmware-updater-cli.exe: the same options, words and exit
// codes as `firmware-updater` with an option on Linux.
#include "cli/console_command_line.h"

int main() {
    return fu::RunConsoleCommandLine();
}
