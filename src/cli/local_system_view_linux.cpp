// The report's view of a Linux system: stat, the access ACL, access(2), the user database.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "cli/system_view.h"

namespace fu {
namespace {

// The kernel's binary form of system.posix_acl_access: a version word, then entries of
// tag (16 bits), permissions (16 bits), ID (32 bits), little-endian.
constexpr std::uint32_t AclVersion = 2;
constexpr std::uint16_t AclUserTag = 0x02;
constexpr std::size_t AclHeaderSize = 4;
constexpr std::size_t AclEntrySize = 8;

// Builds the number from the last byte down, so the result does not depend on the host's byte
// order: 02 00 read with count 2 gives 0x0002. count may be at most 4, the width of the result.
std::uint32_t Le(const unsigned char* bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

std::vector<AclUser> AclUsers(const char* path) {
    std::array<unsigned char, 1024> buffer{};
    const ssize_t size = getxattr(path, "system.posix_acl_access", buffer.data(), buffer.size());
    // getxattr returns -1 when there is no ACL or the value does not fit the buffer. The cast
    // keeps this comparison signed; as an unsigned number, -1 would pass as a huge size.
    if (size < static_cast<ssize_t>(AclHeaderSize) || Le(buffer.data(), 4) != AclVersion) {
        return {};
    }
    std::vector<AclUser> users;
    // An incomplete entry at the end is not read. A size of 44 holds the header and five entries:
    // 4 + 5 * 8.
    for (std::size_t at = AclHeaderSize; at + AclEntrySize <= static_cast<std::size_t>(size);
         at += AclEntrySize) {
        const unsigned char* entry = buffer.data() + at;
        if (Le(entry, 2) != AclUserTag) continue;
        const std::uint32_t permissions = Le(entry + 2, 2);
        // Bit 4 is read and bit 2 is write, so permissions of 6 set both flags and 4 sets only
        // read.
        users.push_back({Le(entry + 4, 4), (permissions & 4) != 0, (permissions & 2) != 0});
    }
    return users;
}

}  // namespace

std::optional<std::string> LocalSystemView::Environment(const char* name) const {
    // A variable that is set but empty comes back as an empty string, which differs from one that
    // is not set.
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::uint32_t LocalSystemView::UserId() const {
    return static_cast<std::uint32_t>(getuid());
}

std::optional<NodeFacts> LocalSystemView::Node(const std::filesystem::path& node) const {
    struct stat status {};
    if (stat(node.c_str(), &status) != 0) return std::nullopt;
    NodeFacts facts;
    facts.ownerId = static_cast<std::uint32_t>(status.st_uid);
    facts.groupId = static_cast<std::uint32_t>(status.st_gid);
    // The mask drops the file type bits: 020660, a character device, becomes 0660.
    facts.mode = static_cast<std::uint32_t>(status.st_mode & 07777);
    facts.aclUsers = AclUsers(node.c_str());
    // access() checks with the real user ID, the same one UserId() reports, and the kernel takes
    // the ACL into account.
    facts.canOpen = access(node.c_str(), R_OK | W_OK) == 0;
    return facts;
}

std::string LocalSystemView::UserName(std::uint32_t userId) const {
    // The entry lies in storage that the next lookup may overwrite, so the name is copied into the
    // returned string at once. An ID without an entry is written as its number.
    if (const passwd* entry = getpwuid(static_cast<uid_t>(userId))) return entry->pw_name;
    return std::to_string(userId);
}

std::string LocalSystemView::GroupName(std::uint32_t groupId) const {
    if (const group* entry = getgrgid(static_cast<gid_t>(groupId))) return entry->gr_name;
    return std::to_string(groupId);
}

}  // namespace fu
