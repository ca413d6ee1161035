// @brief SystemView: what the report reads of the system, behind one small interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fu {

/// One named user in a node's access control list, with its read/write rights.
struct AclUser {
    std::uint32_t userId = 0;
    bool read = false;
    bool write = false;
};

/// A device node's owner, rights and whether this account may open it for reading and writing.
struct NodeFacts {
    std::uint32_t ownerId = 0;
    std::uint32_t groupId = 0;
    std::uint32_t mode = 0;  // permission bits only
    std::vector<AclUser> aclUsers;
    bool canOpen = false;
};

/// The real system, or a fixture folder tree standing for it in tests.
class SystemView {
  public:
    virtual ~SystemView() = default;
    /// Where /sys, /dev, /etc, /proc, /run and /lib are found ("/" on the real system).
    virtual std::filesystem::path Root() const = 0;
    virtual std::optional<std::string> Environment(const char* name) const = 0;
    virtual std::uint32_t UserId() const = 0;
    /// Facts about the node at `node` (a path under Root()); none when it is not there.
    virtual std::optional<NodeFacts> Node(const std::filesystem::path& node) const = 0;
    /// The name of a user or group ID, or the number as text.
    virtual std::string UserName(std::uint32_t userId) const = 0;
    virtual std::string GroupName(std::uint32_t groupId) const = 0;
};

/// The system this program runs on.
class LocalSystemView final : public SystemView {
  public:
    std::filesystem::path Root() const override { return "/"; }
    std::optional<std::string> Environment(const char* name) const override;
    std::uint32_t UserId() const override;
    std::optional<NodeFacts> Node(const std::filesystem::path& node) const override;
    std::string UserName(std::uint32_t userId) const override;
    std::string GroupName(std::uint32_t groupId) const override;
};

}  // namespace fu
