// The line under the picture: what a run waits for, said at its moment, and how the last update
// ended, kept on the device's screens until the person acts.
#include <gtest/gtest.h>

#include "flow_rig.h"
#include "isp/packet.h"
#include "language/language_choice.h"
#include "language/translation.h"

namespace fu {
namespace {

using std::chrono::milliseconds;
using Phase = FlowState::Phase;

const FlowTimings Designed;

/// The notes shown, in order, each once however often it was shown again.
std::vector<std::string> NotesSeen(const FlowRig& rig, std::size_t from) {
    std::vector<std::string> notes;
    for (std::size_t i = from; i < rig.shown.size(); ++i) {
        const std::string& note = rig.shown[i].note;
        if (!note.empty() && (notes.empty() || notes.back() != note)) notes.push_back(note);
    }
    return notes;
}

// The erase is said while the first programming packet waits, and its silence after a while;
// both go with its reply. A written image's wait for the application is said in words over a
// full bar, with no "do not remove" strip over a bar that no longer moves.
TEST(FlowNotes, SayWhatTheRunWaitsFor) {
    struct Row {
        const char* name;
        milliseconds erase;
        std::vector<std::string> notes;
    };
    const std::string erasing(note_words::Erasing);
    const std::string silent(note_words::NotAnsweredYet);
    const std::string checking(note_words::CheckingRestart);
    for (const Row& row : {
             Row{"a quick erase", milliseconds(100), {erasing, checking}},
             Row{"an erase of 12 s", milliseconds(12000), {erasing, silent, checking}},
         }) {
        SCOPED_TRACE(row.name);
        FlowRig rig(UsbForm::Bootloader);
        UpdaterFlow& flow = rig.Start();
        rig.controller.SetEraseLatency(row.erase);
        std::string noteWhenAnswered = "(not seen)";
        rig.controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
            // The packet after the first programming packet: its reply has been taken up.
            if (packet.packet[0] == 0 && noteWhenAnswered == "(not seen)") {
                noteWhenAnswered = flow.Shown().note;
            }
        });
        const std::size_t from = rig.shown.size();
        flow.PressUpdate();

        EXPECT_EQ(NotesSeen(rig, from), row.notes);
        EXPECT_EQ(noteWhenAnswered, "") << "the erase's words go with its reply";
        for (std::size_t i = from; i < rig.shown.size(); ++i) {
            if (rig.shown[i].note != silent) continue;
            EXPECT_NE(rig.shown[i].words.find(silent), std::string::npos) << "readers hear it";
        }
        const Screen& waiting = flow.Shown();
        EXPECT_EQ(waiting.strip, Strip::None);
        EXPECT_TRUE(waiting.progressShown);
        EXPECT_EQ(waiting.progress, waiting.progressMaximum);
        EXPECT_EQ(waiting.words.rfind(checking, 0), 0u) << waiting.words;
    }
}

// The silence is said once the reply has been awaited for its while, not before.
TEST(FlowNotes, SilenceIsSaidAfterItsWhile) {
    FlowRig rig(UsbForm::Bootloader);
    UpdaterFlow& flow = rig.Start();
    rig.controller.SetEraseLatency(std::chrono::seconds(15));
    std::optional<std::chrono::microseconds> firstPacketAt;
    std::optional<std::chrono::microseconds> silenceSaidAt;
    rig.controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
        if (packet.packet[0] == static_cast<std::uint8_t>(IspCommand::UpdateAprom)) {
            firstPacketAt = rig.clock.Now();
        }
    });
    rig.OnTick(FlowTimer::Animation, [&] {
        if (!silenceSaidAt && flow.Shown().note == note_words::NotAnsweredYet) {
            silenceSaidAt = rig.clock.Now();
        }
    });
    flow.PressUpdate();
    ASSERT_TRUE(firstPacketAt && silenceSaidAt);
    const auto after = *silenceSaidAt - *firstPacketAt;
    EXPECT_GE(after, Designed.notAnsweredYet);
    EXPECT_LE(after, Designed.notAnsweredYet + Designed.firstAnimationFrame + IspWaitSlice);
}

void DeadController(FlowRig& rig) {
    rig.controller.InjectFault(Fault(SimFault::NoReply, 20, true));
}
void Healthy(FlowRig&) {}

// After the result's pause the device's screen comes back with the result's line: a failure's
// reason and what to do, or that the controller is up to date. It stays as time passes, and
// goes at the next press or once the controller is unplugged; a notice that changes nothing
// leaves it.
TEST(FlowKeptResult, StaysUntilAPressOrAnUnplug) {
    struct Row {
        const char* name;
        void (*prepare)(FlowRig&);
        DeviceState idle;
        std::string line;
    };
    const std::string updated(note_words::Updated);
    const std::string failed = std::string(note_words::LastUpdateFailed) +
                               " The controller did not answer.\n" +
                               std::string(FailureWhatToDo(FailureReason::NoAnswer));
    for (const Row& row : {
             Row{"success", Healthy, DeviceState::ApplicationMode, updated},
             Row{"failure", DeadController, DeviceState::BootloaderReady, failed},
         }) {
        enum class Then { Press, Unplug, OtherForm, Nothing };
        for (const Then then : {Then::Press, Then::Unplug, Then::OtherForm, Then::Nothing}) {
            // Only the bootloader's screen has a button to press.
            if (then == Then::Press && row.idle != DeviceState::BootloaderReady) continue;
            constexpr const char* thens[] = {", then a press", ", then an unplug",
                                             ", then replugged in the other form",
                                             ", then a notice"};
            SCOPED_TRACE(std::string(row.name) + thens[static_cast<int>(then)]);
            FlowRig rig(UsbForm::Bootloader);
            UpdaterFlow& flow = rig.Start();
            row.prepare(rig);
            flow.PressUpdate();
            ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == row.idle; }));
            rig.RunFor(std::chrono::seconds(10));
            EXPECT_EQ(rig.IdleScreen(), row.idle);
            EXPECT_EQ(flow.Shown().note, row.line) << "still readable 10 s on";
            std::string spoken = row.line;
            std::replace(spoken.begin(), spoken.end(), '\n', ' ');
            EXPECT_EQ(flow.Shown().words.rfind(spoken, 0), 0u) << flow.Shown().words;

            switch (then) {
                case Then::Press:
                    rig.controller.ClearFaults();
                    flow.PressUpdate();
                    EXPECT_NE(flow.Shown().note, row.line);
                    break;
                case Then::Unplug:
                    rig.controller.Unplug();
                    ASSERT_TRUE(
                        rig.RunUntil([&] { return rig.IdleScreen() == DeviceState::NoDevice; }));
                    EXPECT_EQ(flow.Shown().note, "");
                    break;
                case Then::OtherForm: {
                    const bool toBootloader = row.idle == DeviceState::ApplicationMode;
                    rig.controller.SetForm(toBootloader ? UsbForm::Bootloader
                                                        : UsbForm::Application);
                    const DeviceState other =
                        toBootloader ? DeviceState::BootloaderReady : DeviceState::ApplicationMode;
                    ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == other; }));
                    EXPECT_EQ(flow.Shown().note, "");
                    break;
                }
                case Then::Nothing:
                    flow.DeviceChange(DeviceNotice::Removal);  // another device's
                    flow.DeviceChange(DeviceNotice::InterfaceArrival);
                    EXPECT_EQ(rig.IdleScreen(), row.idle);
                    EXPECT_EQ(flow.Shown().note, row.line);
                    break;
            }
        }
    }
}

// In another language the notes are that language's, and the erase's note still goes with its
// reply; the kept lines are the language's too.
TEST(FlowNotes, InTheProgramsLanguage) {
    struct Row {
        const char* name;
        void (*prepare)(FlowRig&);
        milliseconds erase;
        DeviceState idle;
        std::vector<std::string> notes;  // the run's; none looked at for a dead controller
        std::string kept;
    };
    const std::string erasing =
        "Der Empfänger löscht seinen Speicher. Das kann bis zu 20 Sekunden dauern.";
    const std::string silent =
        "Der Empfänger hat noch nicht geantwortet. Es wird weiter "
        "gewartet, insgesamt bis zu 20 Sekunden.";
    const std::string checking =
        "Geschrieben und geprüft. Es wird geprüft, ob der Empfänger "
        "neu startet. Lassen Sie ihn eingesteckt.";
    const std::string updated = "Der Empfänger ist aktuell und läuft mit der neuen Firmware.";
    ASSERT_TRUE(UseLanguage("de"));
    for (const Row& row : {
             Row{"a quick erase",
                 Healthy,
                 milliseconds(100),
                 DeviceState::ApplicationMode,
                 {erasing, checking},
                 updated},
             Row{"an erase of 12 s",
                 Healthy,
                 milliseconds(12000),
                 DeviceState::ApplicationMode,
                 {erasing, silent, checking},
                 updated},
             Row{"a dead controller",
                 DeadController,
                 milliseconds(100),
                 DeviceState::BootloaderReady,
                 {},
                 "Das letzte Update ist fehlgeschlagen. Der Empfänger hat nicht geantwortet.\n"
                 "Empfänger abziehen, beim Einstecken Reset gedrückt halten und erneut "
                 "Aktualisieren drücken."},
         }) {
        SCOPED_TRACE(row.name);
        FlowRig rig(UsbForm::Bootloader);
        UpdaterFlow& flow = rig.Start();
        rig.controller.SetEraseLatency(row.erase);
        row.prepare(rig);
        std::string noteWhenAnswered = "(not seen)";
        rig.controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
            if (packet.packet[0] == 0 && noteWhenAnswered == "(not seen)") {
                noteWhenAnswered = flow.Shown().note;
            }
        });
        const std::size_t from = rig.shown.size();
        flow.PressUpdate();
        ASSERT_TRUE(rig.RunUntil([&] { return rig.IdleScreen() == row.idle; }));
        std::vector<std::string> notes = NotesSeen(rig, from);
        notes.erase(std::remove(notes.begin(), notes.end(), row.kept), notes.end());
        if (!row.notes.empty()) {
            EXPECT_EQ(notes, row.notes);
            EXPECT_EQ(noteWhenAnswered, "") << "the erase's words go with its reply";
        }
        EXPECT_EQ(flow.Shown().note, row.kept);
    }
    UseLanguage(SourceLanguage);
}

// The application attached from the start says only what it always said.
TEST(FlowKeptResult, NoneBeforeAnyUpdate) {
    FlowRig rig(UsbForm::Application);
    UpdaterFlow& flow = rig.Start();
    EXPECT_EQ(flow.Shown().note, "");
    EXPECT_EQ(flow.Shown().words.rfind("The controller is running its application.", 0), 0u);
}

// A retry after "no controller in update mode was found", pressed once the controller is back
// and ready, or on the failure screen itself: no screen of the new run, nor its result, carries
// the old failure's line or words.
TEST(FlowKeptResult, ARetryCarriesNothingOfTheOldFailure) {
    for (const bool onTheFailureScreen : {false, true}) {
        SCOPED_TRACE(onTheFailureScreen ? "on the failure screen" : "on the ready screen");
        // The result stays up after its pause, so that a press can come on it.
        FlowTimings timings;
        timings.backToDevice = timings.resultPause * 2;
        FlowRig rig(UsbForm::Bootloader, Notices::Silent, timings);
        UpdaterFlow& flow = rig.Start();
        rig.controller.Unplug();
        flow.PressUpdate();  // the unplug went unseen
        ASSERT_TRUE(rig.RunUntil([&] { return flow.State().phase == Phase::ResultPause; }));
        const std::string oldWhy = "No controller in update mode was found.";
        ASSERT_NE(flow.Shown().words.find(oldWhy), std::string::npos);
        ASSERT_TRUE(rig.RunUntil([&] { return flow.State().phase == Phase::Idle; }));

        rig.controller.PlugBootloader();
        if (onTheFailureScreen) {
            ASSERT_TRUE(flow.Shown().failure);
        } else {
            flow.DeviceChange(DeviceNotice::InterfaceArrival);
            ASSERT_EQ(rig.IdleScreen(), DeviceState::BootloaderReady);
        }
        rig.controller.InjectFault(Fault(SimFault::NoReply, 20, true));
        const std::size_t from = rig.shown.size();
        flow.PressUpdate();
        ASSERT_TRUE(rig.RunUntil([&] { return flow.State().phase == Phase::ResultPause; }));
        for (std::size_t i = from; i < rig.shown.size(); ++i) {
            const Screen& screen = rig.shown[i];
            EXPECT_EQ(screen.words.find(oldWhy), std::string::npos) << Describe(screen);
            EXPECT_EQ(LineWords(screen).find(oldWhy), std::string::npos) << Describe(screen);
            if (screen.scene == Scene::Updating) {
                EXPECT_FALSE(screen.failure) << Describe(screen);
            }
        }
        EXPECT_EQ(flow.Shown().failure, FailureReason::NoAnswer);
    }
}

}  // namespace
}  // namespace fu
