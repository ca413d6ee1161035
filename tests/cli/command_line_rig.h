// @brief CommandLineRig: the command line on the simulated controller, its record in a scratch
// folder.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/fixture_system.h"
#include "image/embedded_firmware.h"
#include "isp/packet.h"
#include "record/scratch_folder.h"
#include "sim/simulated_setup.h"

namespace fu {

// Wires RunCommandLine to a simulated controller, a fixture system and two string streams, so that
// a test can read the exit code, the text, the record file and the packets of a run in its own
// process. A test arranges sim or commandLine first, calls Run, then looks at the results. A
// second Run goes on with the same controller, streams and record.
struct CommandLineRig {
    CommandLineRig() : system(folder.path / "root") {
        sim.controller.Bootloader().SetVersion(38);
        commandLine.programVersion = "9.8.7";
        commandLine.firmwareLines = EmbeddedFirmwareLines();
        commandLine.expectedChecksum = EmbeddedFirmwareChecksum();
        commandLine.imageCaption = std::string(EmbeddedFirmwareCaption());
        commandLine.recordFile = folder.path / "state" / "updates.jsonl";
    }
    int Run(const std::vector<std::string>& arguments) {
        return RunCommandLine(arguments, commandLine);
    }
    std::vector<std::uint32_t> DeliveredCommands() const {
        std::vector<std::uint32_t> commands;
        for (const PacketRecord& packet : sim.controller.Packets()) {
            if (packet.delivered) commands.push_back(ReadLe32(packet.packet, 0));
        }
        return commands;
    }

    // Declaration order matters: system is built from folder.path, and commandLine from sim,
    // system, out and err.
    ScratchFolder folder;
    SimulatedSetup sim;
    FixtureSystem system;
    std::ostringstream out, err;
    CommandLineSystem commandLine{sim.backend, sim.clock, system, out, err};
};

}  // namespace fu
