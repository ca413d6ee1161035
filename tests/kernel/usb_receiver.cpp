// @brief The receiver as a real USB device: a configfs HID gadget on the dummy host controller,
// answering the host through /dev/hidg0 with the simulated controller's bootloader model. It is
// plugged, replugged and pulled out as a person would, on commands read from its standard input.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "device/hid_device_finder.h"
#include "sim/bootloader_model.h"
#include "sim/device_wire.h"
#include "sim/simulated_controller.h"

namespace fu {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Steady = std::chrono::steady_clock;

// A vendor-defined collection with one 64-byte input and one 64-byte output report and no
// report IDs, as the receiver presents itself.
constexpr std::uint8_t ReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page: vendor defined
    0x09, 0x01,        // usage
    0xA1, 0x01,        // collection: application
    0x09, 0x02,        //   usage
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size: 8 bits
    0x95, 0x40,        //   report count: 64
    0x81, 0x02,        //   input: data, variable, absolute
    0x09, 0x03,        //   usage
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size: 8 bits
    0x95, 0x40,        //   report count: 64
    0x91, 0x02,        //   output: data, variable, absolute
    0xC0,              // end collection
};

const fs::path GadgetRoot = "/sys/kernel/config/usb_gadget/receiver";
const fs::path GadgetDevice = "/dev/hidg0";
constexpr const char* Controller = "dummy_udc.0";
const fs::path SeatFile = "/run/systemd/seats/seat0";

// The dummy host controller answers within a microframe; the receiver's USB frame is 1 ms.
constexpr auto ReplyLatency = SimulatedController::DefaultReplyLatency;
constexpr auto EraseLatency = SimulatedController::DefaultEraseLatency;
constexpr auto ApplicationStartDelay = SimulatedController::DefaultApplicationStartDelay;
// Long enough for the host to be waiting for the reply when the receiver is pulled.
constexpr milliseconds UnplugDelay{100};
constexpr milliseconds NodeLimit{3000};
constexpr milliseconds TakenLimit{1000};
// A held packet's reply waits for this file, but never as long as the host's 5 s deadline.
const fs::path HoldRelease = "/tmp/usb-receiver-go-on";
constexpr milliseconds HoldLimit{4000};

volatile std::sig_atomic_t stopRequested = 0;

long long Now() {
    return std::chrono::duration_cast<milliseconds>(Steady::now().time_since_epoch()).count();
}

void Say(const char* format, auto... values) {
    // Without values the text is printed as it stands: the release build rejects a format that is
    // not a literal when nothing follows it (-Werror=format-security).
    if constexpr (sizeof...(values) == 0) {
        std::fputs(format, stdout);
    } else {
        std::printf(format, values...);
    }
    std::fflush(stdout);
}

bool WriteFile(const fs::path& path, std::string_view text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) Say("usb-receiver: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return written;
}

bool MakeDirectory(const fs::path& path) {
    std::error_code error;
    fs::create_directories(path, error);
    return !error;
}

enum class Form { Absent, Application, Bootloader };

const char* FormName(Form form) {
    switch (form) {
        case Form::Application:
            return "application";
        case Form::Bootloader:
            return "bootloader";
        case Form::Absent:
            break;
    }
    return "absent";
}

class Gadget {
  public:
    ~Gadget() {
        Unplug();
        // Gone with the program, so that the next one starts from nothing.
        unlink((GadgetRoot / "configs/c.1/hid.usb0").c_str());
        for (const char* folder : {"configs/c.1/strings/0x409", "configs/c.1", "functions/hid.usb0",
                                   "strings/0x409", ""}) {
            rmdir((GadgetRoot / folder).c_str());
        }
    }

    bool Create() {
        const fs::path english = GadgetRoot / "strings/0x409";
        const fs::path config = GadgetRoot / "configs/c.1";
        const fs::path function = GadgetRoot / "functions/hid.usb0";
        const bool made = MakeDirectory(english) && MakeDirectory(config / "strings/0x409") &&
                          MakeDirectory(function) && WriteFile(GadgetRoot / "bcdUSB", "0x0200") &&
                          WriteFile(GadgetRoot / "bcdDevice", "0x0100") &&
                          WriteFile(english / "manufacturer", "Receiver maker") &&
                          WriteFile(english / "serialnumber", "RX0001") &&
                          WriteFile(config / "strings/0x409/configuration", "receiver") &&
                          WriteFile(config / "MaxPower", "100");
        if (!made) return false;
        // The function's settings are fixed once it is part of the configuration.
        std::error_code error;
        if (fs::is_symlink(config / "hid.usb0", error)) return true;
        return WriteFile(function / "protocol", "0") && WriteFile(function / "subclass", "0") &&
               WriteFile(function / "report_length", "64") &&
               WriteFile(function / "report_desc",
                         std::string_view(reinterpret_cast<const char*>(ReportDescriptor),
                                          sizeof ReportDescriptor)) &&
               (fs::create_directory_symlink(function, config / "hid.usb0", error), !error);
    }

    Form Present() const { return form_; }
    int Descriptor() const { return fd_; }

    bool Plug(Form form) {
        Unplug();
        const bool application = form == Form::Application;
        if (!WriteFile(GadgetRoot / "idVendor", application ? "0x0c12" : "0x0416") ||
            !WriteFile(GadgetRoot / "idProduct", application ? "0x1cf6" : "0xa316") ||
            !WriteFile(GadgetRoot / "strings/0x409/product",
                       application ? "Receiver" : "Receiver bootloader") ||
            !WriteFile(GadgetRoot / "UDC", Controller)) {
            return false;
        }
        form_ = form;
        // The function's node comes and goes with the binding.
        const auto until = Steady::now() + NodeLimit;
        while ((fd_ = open(GadgetDevice.c_str(), O_RDWR | O_CLOEXEC)) < 0) {
            if (Steady::now() > until) {
                Say("usb-receiver: no %s after binding\n", GadgetDevice.c_str());
                return false;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        return true;
    }

    // Pulled out: at once, whatever the host is waiting for.
    void Unplug() {
        if (form_ == Form::Absent) return;
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        WriteFile(GadgetRoot / "UDC", "\n");
        form_ = Form::Absent;
    }

    // The device's own reset: only once the host has taken the last reply.
    void AwaitTaken() const {
        pollfd writable{fd_, POLLOUT, 0};
        poll(&writable, 1, static_cast<int>(TakenLimit.count()));
    }

  private:
    Form form_ = Form::Absent;
    int fd_ = -1;
};

// The host's hidraw node of the receiver in its present form, found by its IDs.
std::optional<fs::path> HostNode(Form form) {
    const long vendor = form == Form::Application ? ApplicationVendorId : BootloaderVendorId;
    const long product = form == Form::Application ? ApplicationProductId : BootloaderProductId;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "HID_ID=0003:%08lX:%08lX", vendor, product);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/class/hidraw", error)) {
        std::ifstream uevent(entry.path() / "device/uevent");
        for (std::string line; std::getline(uevent, line);) {
            if (line == wanted) return fs::path("/dev") / entry.path().filename();
        }
    }
    return std::nullopt;
}

// What udev's database says of the node: its tags, in the old and the current form.
std::string NodeTags(const fs::path& node) {
    const std::string command = "udevadm info --query=property --name=" + node.string();
    std::string tags;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            std::string_view text(line);
            if (text.starts_with("TAGS=") || text.starts_with("CURRENT_TAGS=")) {
                if (!tags.empty()) tags += ' ';
                tags.append(text.substr(0, text.find_first_of("\r\n")));
            }
        }
        pclose(pipe);
    }
    return tags.empty() ? "no tags" : tags;
}

// Imitates logind's seat state: the active session's user, or no one.
bool SetSeatUser(std::string_view user) {
    std::error_code error;
    if (user == "none") {
        fs::remove(SeatFile, error);
        return !error;
    }
    fs::create_directories(SeatFile.parent_path(), error);
    std::ofstream seat(SeatFile);
    seat << "IS_SEAT0=1\nCAN_MULTI_SESSION=1\nCAN_TTY=1\nCAN_GRAPHICAL=1\nACTIVE=c1\n"
         << "ACTIVE_UID=" << user << "\nSESSIONS=c1\nUIDS=" << user << "\n";
    return static_cast<bool>(seat.flush());
}

class Receiver {
  public:
    explicit Receiver(Gadget& gadget) : gadget_(gadget) {}

    void HandlePacket() {
        std::array<std::uint8_t, 1024> buffer{};
        const ssize_t size = read(gadget_.Descriptor(), buffer.data(), buffer.size());
        const auto received = Steady::now();
        if (size <= 0) return;
        // usbhid takes the report-ID byte 0 off: the device sees the 64-byte payload.
        if (size != static_cast<ssize_t>(wire::PacketBytes)) {
            Say("usb-receiver: dropped an output report of %zd bytes\n", size);
            return;
        }
        ++packets_;
        if (unplugAt_ != 0 && packets_ == unplugAt_) {
            // Pulled out while the host awaits the reply, as a person would.
            std::this_thread::sleep_for(UnplugDelay);
            const long long at = Now();
            gadget_.Unplug();
            unplugAt_ = 0;
            Say("event unplugged on packet %u at %lld\n", packets_, at);
            return;
        }
        if (holdAt_ != 0 && packets_ == holdAt_) Hold();
        const auto packet =
            std::span<const std::uint8_t, wire::PacketBytes>(buffer.data(), wire::PacketBytes);
        const BootloaderResponse response = model_.HandlePacket(packet);
        if (response.reply) {
            const bool erase = wire::Get32(packet, wire::CommandAt) ==
                               static_cast<std::uint32_t>(wire::Command::EraseAndProgram);
            std::this_thread::sleep_until(received + (erase ? EraseLatency : ReplyLatency));
            if (write(gadget_.Descriptor(), response.reply->data(), wire::PacketBytes) !=
                static_cast<ssize_t>(wire::PacketBytes)) {
                Say("usb-receiver: reply %u not sent: %s\n", packets_, std::strerror(errno));
            }
            ++replies_;
        }
        if (!response.endRequested) return;
        const bool whole = model_.HoldsWholeImage();
        Say("event end command after %u packets (%u replies); flash checksum 0x%04X, %s\n",
            packets_, replies_, model_.ImageChecksum(), whole ? "whole image" : "incomplete image");
        packets_ = 0;
        replies_ = 0;
        // Without a whole image the bootloader stays.
        if (!whole) return;
        gadget_.AwaitTaken();
        const long long reset = Now();
        gadget_.Unplug();
        std::this_thread::sleep_for(ApplicationStartDelay);
        const bool plugged = gadget_.Plug(Form::Application);
        Say("event reset at %lld, application %s\n", reset, plugged ? "bound" : "NOT bound");
    }

    void Execute(const std::string& line) {
        std::istringstream words(line);
        std::string verb, argument;
        words >> verb >> argument;
        if (verb == "plug") {
            const Form form = argument == "application" ? Form::Application : Form::Bootloader;
            // A new connection counts afresh: a run cut short left its own counts behind.
            packets_ = 0;
            replies_ = 0;
            const long long at = Now();
            const bool plugged = gadget_.Plug(form);
            Say(plugged ? "ok plugged %s at %lld\n" : "error plug %s at %lld\n", FormName(form),
                at);
        } else if (verb == "unplug") {
            const long long at = Now();
            gadget_.Unplug();
            Say("ok unplugged at %lld\n", at);
        } else if (verb == "hold-at") {
            holdAt_ = static_cast<unsigned>(std::strtoul(argument.c_str(), nullptr, 10));
            Say("ok hold at packet %u\n", holdAt_);
        } else if (verb == "unplug-at") {
            unplugAt_ = static_cast<unsigned>(std::strtoul(argument.c_str(), nullptr, 10));
            packets_ = 0;
            replies_ = 0;
            Say("ok unplug at packet %u\n", unplugAt_);
        } else if (verb == "seat") {
            Say(SetSeatUser(argument) ? "ok seat %s\n" : "error seat %s\n", argument.c_str());
        } else if (verb == "tags") {
            const Form form = gadget_.Present();
            const auto node = HostNode(form);
            Say("ok %s %s %s\n", FormName(form), node ? node->c_str() : "(no node)",
                node ? NodeTags(*node).c_str() : "");
        } else if (verb == "quit") {
            stopRequested = 1;
            Say("ok quit\n");
        } else {
            Say("error unknown command '%s'\n", line.c_str());
        }
    }

    const BootloaderModel& Model() const { return model_; }

  private:
    // Keeps the host mid-update, its run and its receiver's lock standing, until told to go on.
    void Hold() {
        Say("event holding packet %u\n", packets_);
        std::error_code error;
        const auto until = Steady::now() + HoldLimit;
        while (!fs::exists(HoldRelease, error) && Steady::now() < until) {
            std::this_thread::sleep_for(milliseconds(10));
        }
        fs::remove(HoldRelease, error);
        holdAt_ = 0;
        Say("event released packet %u\n", packets_);
    }

    Gadget& gadget_;
    BootloaderModel model_;
    unsigned packets_ = 0;
    unsigned replies_ = 0;
    unsigned unplugAt_ = 0;
    unsigned holdAt_ = 0;
};

int Run(Form initial, bool commands, unsigned unplugAt, unsigned holdAt) {
    Gadget gadget;
    if (!gadget.Create()) {
        Say("usb-receiver: cannot make the gadget under %s\n", GadgetRoot.c_str());
        return 1;
    }
    Receiver receiver(gadget);
    if (unplugAt != 0) receiver.Execute("unplug-at " + std::to_string(unplugAt));
    if (holdAt != 0) receiver.Execute("hold-at " + std::to_string(holdAt));
    if (initial != Form::Absent) receiver.Execute(std::string("plug ") + FormName(initial));
    std::string pending;
    while (stopRequested == 0) {
        pollfd fds[2] = {{gadget.Descriptor(), POLLIN, 0}, {commands ? 0 : -1, POLLIN, 0}};
        if (poll(fds, 2, 100) <= 0) continue;
        if ((fds[0].revents & POLLIN) != 0) receiver.HandlePacket();
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char chunk[256];
            const ssize_t n = read(0, chunk, sizeof chunk);
            // Whoever gave the commands has gone: so does the receiver.
            if (n <= 0) break;
            pending.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                receiver.Execute(line);
            }
        }
    }
    Say("usb-receiver: flash checksum 0x%04X, %s\n", receiver.Model().ImageChecksum(),
        receiver.Model().HoldsWholeImage() ? "whole image" : "incomplete image");
    return 0;
}

}  // namespace
}  // namespace fu

int main(int argc, char** argv) {
    // usb-receiver [--plug application|bootloader] [--unplug-at K] [--hold-at K] [--commands]
    fu::Form initial = fu::Form::Absent;
    bool commands = false;
    unsigned unplugAt = 0;
    unsigned holdAt = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--commands") {
            commands = true;
        } else if (option == "--plug" && i + 1 < argc) {
            initial = std::string_view(argv[++i]) == "application" ? fu::Form::Application
                                                                   : fu::Form::Bootloader;
        } else if (option == "--unplug-at" && i + 1 < argc) {
            unplugAt = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (option == "--hold-at" && i + 1 < argc) {
            holdAt = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr,
                         "usage: %s [--plug application|bootloader] [--unplug-at K] [--hold-at K] "
                         "[--commands]\n",
                         argv[0]);
            return 2;
        }
    }
    std::signal(SIGTERM, [](int) { fu::stopRequested = 1; });
    std::signal(SIGPIPE, SIG_IGN);
    return fu::Run(initial, commands, unplugAt, holdAt);
}
