/*
 * Checks the search for a HID device by vendor and product ID against a simulated backend, with no
 * real hardware. Each table row arranges a fresh SimulatedSetup by listing interfaces or plugging
 * the controller, then runs FindHidDevice on its backend. The order of arranging matters, because
 * the rows rely on interfaces being listed in the order they were added. Results are judged by the
 * returned handle together with the backend's open counts or the reported OpenFailure.
 */
#include "device/hid_device_finder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sim/simulated_setup.h"

namespace fu {
namespace {

// The casts keep only the low 16 bits, so an out-of-range ID would be listed as a different, valid
// one. Such IDs are therefore tested on the asking side, in FinderCase.
HidInterfaceInfo Interface(const std::string& path, long vendorId, long productId) {
    return {path, static_cast<std::uint16_t>(vendorId), static_cast<std::uint16_t>(productId)};
}

// `count` interfaces of some other device before the controller's.
void OthersFirst(SimBackend& backend, int count) {
    // Numbering restarts at 0 on each call, so a second call repeats the first one's paths instead
    // of adding new ones.
    for (int i = 0; i < count; ++i)
        backend.AddInterface(Interface("other:" + std::to_string(i), 0x1234, 0x0001));
}

struct FinderCase {
    const char* name;
    std::function<void(SimulatedSetup&)> arrange;
    long vendorId;
    long productId;
    const char* foundPath;  // the path the returned device was opened on; null for none
    // Refused opens count too: a locked match followed by one that opens makes 2.
    std::size_t opens;      // opens asked for in all
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FinderCase.
void PrintTo(const FinderCase& c, std::ostream* out) {
    *out << c.name;
}

const FinderCase finderCases[] = {
    {"nothing present", [](SimulatedSetup&) {}, BootloaderVendorId, BootloaderProductId, nullptr,
     0},
    {"bootloader among others",
     [](SimulatedSetup& s) {
         OthersFirst(s.backend, 5);
         s.controller.PlugBootloader();
     },
     BootloaderVendorId, BootloaderProductId, SimBackend::BootloaderPath, 1},
    {"application form is not the bootloader",
     [](SimulatedSetup& s) { s.controller.PlugApplication(); }, BootloaderVendorId,
     BootloaderProductId, nullptr, 0},
    {"first of two matches wins",
     [](SimulatedSetup& s) {
         s.backend.AddInterface(Interface("other:twin", ApplicationVendorId, ApplicationProductId));
         s.controller.PlugApplication();
     },
     ApplicationVendorId, ApplicationProductId, "other:twin", 1},
    {"unopenable match passed over",
     [](SimulatedSetup& s) {
         // The refused open must not end the search; it accounts for the first of the two opens
         // expected.
         s.backend.AddInterface(Interface("other:locked", BootloaderVendorId, BootloaderProductId),
                                OpenFailure::Other);
         s.controller.PlugBootloader();
     },
     BootloaderVendorId, BootloaderProductId, SimBackend::BootloaderPath, 2},
    {"vendor matches, product differs",
     [](SimulatedSetup& s) {
         // Shares only the vendor ID. The single open expected shows that this interface is not
         // even tried.
         s.backend.AddInterface(Interface("other:cousin", BootloaderVendorId, 0xA317));
         s.controller.PlugBootloader();
     },
     BootloaderVendorId, BootloaderProductId, SimBackend::BootloaderPath, 1},
    {"match at index 126 is found",
     [](SimulatedSetup& s) {
         // The others take indexes 0 to 125, which puts the controller at 126, the last place
         // still looked at.
         OthersFirst(s.backend, 126);
         s.controller.PlugBootloader();
     },
     BootloaderVendorId, BootloaderProductId, SimBackend::BootloaderPath, 1},
    {"match at index 127 is never found",
     [](SimulatedSetup& s) {
         // One more than the row above: indexes 0 to 126 are taken and the controller at 127 is
         // past the limit, so no open is attempted.
         OthersFirst(s.backend, 127);
         s.controller.PlugBootloader();
     },
     BootloaderVendorId, BootloaderProductId, nullptr, 0},
    {"a path listed twice counts once",
     [](SimulatedSetup& s) {
         OthersFirst(s.backend, 100);
         // Makes 200 entries but only 100 distinct paths. Counted by path the controller is at
         // index 100, within the limit; counted by entry it would be at 200 and missed.
         OthersFirst(s.backend, 100);
         s.controller.PlugBootloader();
     },
     BootloaderVendorId, BootloaderProductId, SimBackend::BootloaderPath, 1},
    {"vendor ID above 0xFFFF matches nothing",
     [](SimulatedSetup& s) { s.controller.PlugBootloader(); }, 0x10000 + BootloaderVendorId,
     BootloaderProductId, nullptr, 0},
    {"negative product ID matches nothing",
     [](SimulatedSetup& s) { s.controller.PlugBootloader(); }, BootloaderVendorId,
     BootloaderProductId - 0x10000, nullptr, 0},
};

class FindHidDeviceCase : public ::testing::TestWithParam<FinderCase> {};

TEST_P(FindHidDeviceCase, OpensOnlyTheFirstOpenableMatchWithinTheLimit) {
    const FinderCase& c = GetParam();
    SimulatedSetup setup;
    c.arrange(setup);

    const auto device = FindHidDevice(setup.backend, c.vendorId, c.productId);

    EXPECT_EQ(device != nullptr, c.foundPath != nullptr);
    if (c.foundPath != nullptr) {
        EXPECT_EQ(setup.backend.OpenCount(c.foundPath), 1u);
    }
    EXPECT_EQ(setup.backend.OpenCount(), c.opens);
}

INSTANTIATE_TEST_SUITE_P(Lists, FindHidDeviceCase, ::testing::ValuesIn(finderCases),
                         [](const auto& row) {
                             // Test names may not hold spaces or punctuation, so "nothing present"
                             // becomes "nothing_present". Row names must still differ after this
                             // replacement.
                             std::string name = row.param.name;
                             for (char& ch : name) {
                                 // The cast is needed because std::isalnum is undefined for
                                 // negative char values.
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// Why nothing was opened: a match this account may not open outweighs every other reason.
TEST(FindHidDevice, TellsAMatchNotAllowedFromOtherFailuresAndFromNone) {
    struct Case {
        const char* name;
        std::function<void(SimulatedSetup&)> arrange;
        bool found;
        OpenFailure failure;
    };
    const auto locked = [](OpenFailure refusal, const std::string& path = "other:locked") {
        // Captured by value because the returned lambda outlives this call, and with it the
        // temporary string behind the default path.
        return [refusal, path](SimulatedSetup& s) {
            s.backend.AddInterface(Interface(path, BootloaderVendorId, BootloaderProductId),
                                   refusal);
        };
    };
    const Case cases[] = {
        {"nothing listed", [](SimulatedSetup&) {}, false, OpenFailure::None},
        {"controller not allowed",
         [](SimulatedSetup& s) {
             s.controller.PlugBootloader();
             s.backend.SetOpenAllowed(false);
         },
         false, OpenFailure::NotAllowed},
        {"match fails otherwise", locked(OpenFailure::Other), false, OpenFailure::Other},
        {"not allowed, then another failure",
         [&](SimulatedSetup& s) {
             // The refusal comes first, so a search that simply kept the latest failure would
             // report Other and fail this row.
             locked(OpenFailure::NotAllowed)(s);
             locked(OpenFailure::Other, "other:broken")(s);
         },
         false, OpenFailure::NotAllowed},
        {"not allowed, then one that opens",
         [&](SimulatedSetup& s) {
             // A later success clears the refusal: the failure must end as None, not NotAllowed.
             locked(OpenFailure::NotAllowed)(s);
             s.controller.PlugBootloader();
         },
         true, OpenFailure::None},
        {"other form not allowed is no match",
         [](SimulatedSetup& s) {
             // Only the bootloader's IDs are asked for, so the locked application form is never a
             // candidate and its refusal is not reported.
             s.controller.PlugApplication();
             s.backend.SetOpenAllowed(false);
         },
         false, OpenFailure::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedSetup setup;
        c.arrange(setup);
        // Starts at a value that the None rows do not expect, so they fail if the search leaves
        // the output unwritten.
        OpenFailure failure = OpenFailure::Other;
        const auto device =
            FindHidDevice(setup.backend, BootloaderVendorId, BootloaderProductId, failure);
        EXPECT_EQ(device != nullptr, c.found);
        EXPECT_EQ(failure, c.failure);
    }
}

TEST(FindHidDevice, TwoCallsGiveTwoWorkingHandles) {
    SimulatedSetup setup;
    setup.controller.PlugBootloader();

    const auto first = FindHidDevice(setup.backend, BootloaderVendorId, BootloaderProductId);
    const auto second = FindHidDevice(setup.backend, BootloaderVendorId, BootloaderProductId);

    // Assertions rather than expectations, since both pointers are dereferenced below.
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    std::array<std::uint8_t, ReportSize> report{};
    // Written only after the second open, which shows that opening again leaves the earlier handle
    // usable.
    EXPECT_EQ(first->Write(report, std::chrono::milliseconds(1000)), WriteStatus::Written);
    EXPECT_EQ(second->Write(report, std::chrono::milliseconds(1000)), WriteStatus::Written);
}

}  // namespace
}  // namespace fu
