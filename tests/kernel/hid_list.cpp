// @brief Prints what hidapi itself reports of each HID interface (bus type, interface number,
// strings) and whether this account may open it, so the kernel test shows the receiver as the
// program's library meets it.
#include <grp.h>
#include <hidapi/hidapi.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// A null pointer gives an empty string, so absent descriptor strings print as ''. Each wide
// character outside ASCII becomes one '?', so L"Gerät" turns into "Ger?t".
std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) {
        narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return narrow;
}

// Groups and gid go first because changing them needs the root rights that setuid gives up. The
// last test must see setuid(0) fail, so UID 0 is refused, as is non-numeric text, which strtoul
// turns into 0.
bool BecomeUser(uid_t user) {
    const gid_t group = user;
    return setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0 && setuid(0) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    // hid-list [--as-user UID]
    if (argc == 3 && std::strcmp(argv[1], "--as-user") == 0) {
        if (!BecomeUser(static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10)))) {
            std::printf("hid-list: cannot become user %s\n", argv[2]);
            return 1;
        }
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--as-user UID]\n", argv[0]);
        return 2;
    }
    // Privileges are dropped before this point, so the opens below are tried with the account's
    // own rights.
    if (hid_init() != 0) return 1;
    int count = 0;
    // Zero for both vendor and product matches every HID device.
    hid_device_info* list = hid_enumerate(0, 0);
    for (const hid_device_info* info = list; info != nullptr; info = info->next, ++count) {
        // Cleared so that a failed open can't report an error left by an earlier call.
        errno = 0;
        hid_device* device = hid_open_path(info->path);
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        std::printf(
            "hid-list (uid %u): %s %04x:%04x bus_type=%d interface=%d release=0x%04x "
            "manufacturer='%s' product='%s' serial='%s' open=%s\n",
            static_cast<unsigned>(getuid()), info->path, info->vendor_id, info->product_id,
            static_cast<int>(info->bus_type), info->interface_number, info->release_number,
            Narrow(info->manufacturer_string).c_str(), Narrow(info->product_string).c_str(),
            Narrow(info->serial_number).c_str(),
            device != nullptr ? "yes" : (std::string("no, ") + std::strerror(error)).c_str());
        if (device != nullptr) hid_close(device);
    }
    if (count == 0) std::printf("hid-list (uid %u): no HID interface\n", getuid());
    // The paths and strings printed above belong to this list, so it is freed only after the loop.
    hid_free_enumeration(list);
    hid_exit();
    return 0;
}
