// @brief The receiver as the kernel sees it: presents the simulated controller's device model
// through /dev/uhid, answers each output report, and turns into the application on the end
// command, so the whole update can run through the real HID stack.
#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <thread>

#include "device/hid_device_finder.h"
#include "isp/packet.h"
#include "sim/bootloader_model.h"

namespace fu {
namespace {

// A vendor-defined collection with one 64-byte input and one 64-byte output report and no
// report IDs, as the receiver presents itself.
constexpr std::uint8_t ReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page: vendor defined
    0x09, 0x01,        // usage
    0xA1, 0x01,        // collection: application
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size: 8 bits
    0x95, 0x40,        //   report count: 64
    0x09, 0x02,        //   usage
    0x81, 0x02,        //   input: data, variable, absolute
    0x95, 0x40,        //   report count: 64
    0x09, 0x03,        //   usage
    0x91, 0x02,        //   output: data, variable, absolute
    0xC0,              // end collection
};

constexpr std::uint16_t BusUsb = 0x03;
constexpr std::chrono::milliseconds ApplicationStartDelay{50};
constexpr std::chrono::milliseconds UnplugDelay{100};

volatile std::sig_atomic_t stopRequested = 0;

class UhidDevice {
  public:
    UhidDevice() : fd_(open("/dev/uhid", O_RDWR | O_CLOEXEC)) {}
    ~UhidDevice() {
        Destroy();
        if (fd_ >= 0) close(fd_);
    }
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    int Descriptor() const { return fd_; }

    bool Create(const char* name, long vendorId, long productId) {
        uhid_event event{};
        event.type = UHID_CREATE2;
        std::snprintf(reinterpret_cast<char*>(event.u.create2.name), sizeof event.u.create2.name,
                      "%s", name);
        std::memcpy(event.u.create2.rd_data, ReportDescriptor, sizeof ReportDescriptor);
        event.u.create2.rd_size = sizeof ReportDescriptor;
        event.u.create2.bus = BusUsb;
        event.u.create2.vendor = static_cast<std::uint32_t>(vendorId);
        event.u.create2.product = static_cast<std::uint32_t>(productId);
        created_ = Send(event);
        return created_;
    }

    void Destroy() {
        if (!created_) return;
        uhid_event event{};
        event.type = UHID_DESTROY;
        Send(event);
        created_ = false;
    }

    // The input report goes in without a report-ID byte: the device numbers none.
    bool Input(std::span<const std::uint8_t, IspPacketSize> payload) {
        uhid_event event{};
        event.type = UHID_INPUT2;
        event.u.input2.size = IspPacketSize;
        std::memcpy(event.u.input2.data, payload.data(), payload.size());
        return Send(event);
    }

    // Feature reports are not part of the receiver's interface.
    void RefuseGetReport(std::uint32_t id) {
        uhid_event event{};
        event.type = UHID_GET_REPORT_REPLY;
        event.u.get_report_reply.id = id;
        event.u.get_report_reply.err = EIO;
        Send(event);
    }

    bool Receive(uhid_event& event) { return read(fd_, &event, sizeof event) > 0; }

  private:
    bool Send(const uhid_event& event) {
        return write(fd_, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
    }

    int fd_;
    bool created_ = false;
};

// uhid hands each output report over as it came from hidraw, with the leading report-ID byte 0
// that a device without numbered reports does not see on real USB.
std::span<const std::uint8_t> OutputPayload(const uhid_output_req& output) {
    std::span<const std::uint8_t> data(output.data, output.size);
    if (data.size() == IspPacketSize + 1 && data[0] == 0) data = data.subspan(1);
    return data;
}

int Run(unsigned unplugAt) {
    UhidDevice uhid;
    if (uhid.Descriptor() < 0) {
        std::printf("uhid-controller: cannot open /dev/uhid: %s\n", std::strerror(errno));
        return 1;
    }
    BootloaderModel model;
    if (!uhid.Create("receiver bootloader", BootloaderVendorId, BootloaderProductId)) {
        std::printf("uhid-controller: cannot create the bootloader\n");
        return 1;
    }
    std::printf("uhid-controller: bootloader created\n");
    unsigned packets = 0;
    bool unplugged = false;
    while (stopRequested == 0) {
        pollfd readable{uhid.Descriptor(), POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0) continue;
        uhid_event event{};
        if (!uhid.Receive(event)) continue;
        if (event.type == UHID_GET_REPORT) uhid.RefuseGetReport(event.u.get_report.id);
        if (event.type != UHID_OUTPUT || unplugged) continue;

        const auto payload = OutputPayload(event.u.output);
        if (payload.size() != IspPacketSize) {
            std::printf("uhid-controller: dropped an output report of %zu bytes\n", payload.size());
            continue;
        }
        if (++packets == unplugAt) {
            // Pulled out while the host awaits the reply, as a user would.
            std::this_thread::sleep_for(UnplugDelay);
            uhid.Destroy();
            unplugged = true;
            std::printf("uhid-controller: unplugged on packet %u\n", packets);
            continue;
        }
        const BootloaderResponse response = model.HandlePacket(payload.first<IspPacketSize>());
        if (response.reply) uhid.Input(*response.reply);
        if (!response.endRequested) continue;
        std::printf("uhid-controller: end command after %u packets; flash checksum 0x%04X, %s\n",
                    packets, model.ImageChecksum(),
                    model.HoldsWholeImage() ? "whole image" : "incomplete image");
        uhid.Destroy();
        if (!model.HoldsWholeImage()) continue;
        std::this_thread::sleep_for(ApplicationStartDelay);
        if (uhid.Create("receiver", ApplicationVendorId, ApplicationProductId)) {
            std::printf("uhid-controller: application created\n");
        }
    }
    std::fflush(stdout);
    return 0;
}

}  // namespace
}  // namespace fu

int main(int argc, char** argv) {
    // uhid-controller [--unplug-at K]: K counts the output reports received, from 1.
    unsigned unplugAt = 0;
    if (argc == 3 && std::strcmp(argv[1], "--unplug-at") == 0) {
        unplugAt = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--unplug-at K]\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, [](int) { fu::stopRequested = 1; });
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return fu::Run(unplugAt);
}
