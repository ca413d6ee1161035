// A press of Update leaves its run in the user's record, as the command line's run does.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "flow_rig.h"
#include "record/record_file.h"
#include "record/scratch_folder.h"

namespace fu {
namespace {

TEST(FlowRecord, AFailedRunLeavesItsLine) {
    ScratchFolder folder;
    const std::optional<std::string> previous = ProcessEnvironment("XDG_STATE_HOME");
    setenv("XDG_STATE_HOME", folder.path.c_str(), 1);
    FlowRig rig(UsbForm::Bootloader);
    UpdaterFlow& flow = rig.Start();
    rig.controller.InjectFault(Fault(SimFault::UnplugAfter, 20));
    flow.PressUpdate();  // returns once the run has returned, its record written

    const auto runs = ReadRunRecords(folder.path / "firmware-updater" / "updates.jsonl").runs;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].result, "Unplugged");
    EXPECT_EQ(runs[0].devicePath, SimBackend::BootloaderPath);
    EXPECT_EQ(runs[0].packets.size(), 16u);
    if (previous) {
        setenv("XDG_STATE_HOME", previous->c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
}

TEST(FlowRecord, ARecordThatCannotBeWrittenIsSaidOnStandardError) {
    ScratchFolder folder;
    const std::optional<std::string> previous = ProcessEnvironment("XDG_STATE_HOME");
    setenv("XDG_STATE_HOME", folder.path.c_str(), 1);
    // The record's folder cannot be made: a file has its name.
    std::ofstream(folder.path / "firmware-updater") << "not a folder";
    FlowRig rig(UsbForm::Bootloader);
    UpdaterFlow& flow = rig.Start();
    std::ostringstream err;
    std::streambuf* const standardError = std::cerr.rdbuf(err.rdbuf());
    flow.PressUpdate();
    std::cerr.rdbuf(standardError);

    ASSERT_FALSE(err.str().empty());
    EXPECT_EQ(err.str().rfind("firmware-updater: the record: ", 0), 0u) << err.str();
    EXPECT_NE(err.str().find((folder.path / "firmware-updater").string()), std::string::npos)
        << err.str();
    EXPECT_EQ(err.str().back(), '\n');
    if (previous) {
        setenv("XDG_STATE_HOME", previous->c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
}

}  // namespace
}  // namespace fu
