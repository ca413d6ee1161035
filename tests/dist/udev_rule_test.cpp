// The udev rule that lets the seated user open the receiver without root.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "device/hid_device_finder.h"

namespace fu {
namespace {

const std::filesystem::path RuleFile = UDEV_RULE_FILE;

// One rule: its "KEY op" parts mapped to their quoted values.
using Rule = std::map<std::string, std::string>;

std::vector<Rule> ReadRules(const std::filesystem::path& file) {
    std::vector<Rule> rules;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
        Rule rule;
        std::stringstream parts(line);
        std::string part;
        while (std::getline(parts, part, ',')) {
            const auto quote = part.find('"');
            if (quote == std::string::npos) continue;
            const auto key =
                part.substr(part.find_first_not_of(' '), quote - part.find_first_not_of(' '));
            rule[key] = part.substr(quote + 1, part.rfind('"') - quote - 1);
        }
        rules.push_back(rule);
    }
    return rules;
}

std::string LowerHex(long id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04lx", id);
    return text;
}

TEST(UdevRule, SortsBeforeTheSeatRulesThatActOnTheTag) {
    // udev orders rule files by name alone; uaccess takes effect in 73-seat-late.rules.
    EXPECT_LT(RuleFile.filename().string(), std::string("73-seat-late.rules"));
    EXPECT_EQ(RuleFile.extension(), ".rules");
}

struct Form {
    const char* name;
    long vendorId;
    long productId;
};

class UdevRuleForm : public testing::TestWithParam<Form> {};

TEST_P(UdevRuleForm, TagsTheHidrawNodeOfTheUsbDeviceForTheSeatedUser) {
    const Form form = GetParam();
    const auto rules = ReadRules(RuleFile);
    bool found = false;
    for (const Rule& rule : rules) {
        // The IDs are attributes of the USB device, a parent of the hidraw node, and udev
        // compares them as the kernel writes them: lower-case hex.
        if (rule.count("ATTRS{idVendor}==") == 0 ||
            rule.at("ATTRS{idVendor}==") != LowerHex(form.vendorId) ||
            rule.count("ATTRS{idProduct}==") == 0 ||
            rule.at("ATTRS{idProduct}==") != LowerHex(form.productId)) {
            continue;
        }
        found = true;
        EXPECT_EQ(rule.count("KERNEL==") ? rule.at("KERNEL==") : "", "hidraw*");
        EXPECT_EQ(rule.count("TAG+=") ? rule.at("TAG+=") : "", "uaccess");
    }
    EXPECT_TRUE(found) << "no rule for " << form.name << " " << LowerHex(form.vendorId) << ":"
                       << LowerHex(form.productId) << " in " << RuleFile;
}

INSTANTIATE_TEST_SUITE_P(
    BothForms, UdevRuleForm,
    testing::Values(Form{"bootloader", BootloaderVendorId, BootloaderProductId},
                    Form{"application", ApplicationVendorId, ApplicationProductId}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace fu
