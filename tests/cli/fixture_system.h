// @brief FixtureSystem: a folder tree standing for sysfs, /dev, /etc and /run, with set facts.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "cli/system_view.h"

namespace fu {

// Answers the program's questions about the system from a scratch folder and three public members.
// Files go under the root through Write, while environment, userId and nodes are set directly by
// the test.
class FixtureSystem final : public SystemView {
  public:
    explicit FixtureSystem(std::filesystem::path root) : root_(std::move(root)) {}

    std::filesystem::path Root() const override { return root_; }
    std::optional<std::string> Environment(const char* name) const override {
        const auto found = environment.find(name);
        if (found == environment.end()) return std::nullopt;
        return found->second;
    }
    std::uint32_t UserId() const override { return userId; }
    std::optional<NodeFacts> Node(const std::filesystem::path& node) const override {
        // Looked up by the last path component, so /dev/hidraw2 finds the entry "hidraw2". No
        // entry means there is no such device node.
        const auto found = nodes.find(node.filename().string());
        if (found == nodes.end()) return std::nullopt;
        return found->second;
    }
    std::string UserName(std::uint32_t id) const override {
        // Only id 0 has a name; other ids read as their number.
        return id == 0 ? "root" : std::to_string(id);
    }
    std::string GroupName(std::uint32_t id) const override {
        return id == 0 ? "root" : std::to_string(id);
    }

    /// Writes `text` at `path` under the root, making its folders.
    void Write(const std::string& path, const std::string& text) const {
        // The path must be relative: with a leading slash, operator/ would drop root_ and write
        // outside it.
        const std::filesystem::path file = root_ / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    /// A hidraw node in sysfs, as the kernel lists it.
    void AddHidraw(const std::string& name, const std::string& hidId, const std::string& serial,
                   std::optional<NodeFacts> facts) {
        Write("sys/class/hidraw/" + name + "/device/uevent",
              "DRIVER=hid-generic\nHID_ID=" + hidId +
                  "\nHID_NAME=Receiver\nHID_PHYS=usb-1/input0\n"
                  "HID_UNIQ=" +
                  serial + "\nMODALIAS=hid:whatever\n");
        // Without facts the kernel lists the device but Node finds nothing, as before udev has
        // made the node.
        if (facts) nodes[name] = *facts;
    }

    std::map<std::string, std::string> environment;
    std::uint32_t userId = 1000;
    std::map<std::string, NodeFacts> nodes;

  private:
    std::filesystem::path root_;
};

}  // namespace fu
