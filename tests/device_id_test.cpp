/*
 * Compares the device id, a prefix and a shortened hash over a fixed label and two machine-id
 * files, with a hash made by the sha256sum tool. Each table case writes its files into a fresh
 * temporary directory, so no case sees another's files. The last test reads the machine's own
 * files and can therefore check just the form.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/process.hpp"
#include "device/device_id.hpp"
#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

// "QLM-" and the first 32 hex digits of sha256sum over `input`, computed outside the program.
std::string expected_id(const std::string& input) {
    // The input travels as $1, so the shell does not interpret it, and printf adds no line break
    // that would change the hash.
    auto r = base::run_command_output("sh", {"-c", "printf '%s' \"$1\" | sha256sum", "sh", input});
    EXPECT_TRUE(r && r->success);
    return "QLM-" + r->stdout.substr(0, 32);
}

}  // namespace

TEST(DeviceId, HashesLabelAndMachineIdFiles) {
    const std::string label = "plumb-quartz-ab-k4";
    const std::string id = "0123456789abcdef0123456789abcdef";
    const std::string other = "fedcba9876543210fedcba9876543210";
    struct Case {
        const char* name;
        std::optional<std::string> dbus, system;  // none: the file does not exist
        std::string hashed;
    };
    // A dbus file that is absent or not UTF-8 is replaced by the system id, which then counts
    // twice. An empty one counts as present and adds nothing.
    const Case cases[] = {
        {"both files", id + "\n", id + "\n", label + id + id},
        {"no final line break", id, id, label + id + id},
        {"different ids", other + "\n", id + "\n", label + other + id},
        {"dbus file missing", std::nullopt, id + "\n", label + id + id},
        {"system file missing", id + "\n", std::nullopt, label + id},
        {"neither file", std::nullopt, std::nullopt, label},
        {"empty dbus file", "", id, label + id},
        {"unicode white space trimmed", "\xE2\x80\x83 " + id + "\t\n", id + "\r\n", label + id + id},
        {"dbus file not UTF-8", "\xFF" + id, id, label + id + id},
    };
    for (const auto& c : cases) {
        testsupport::TempDir dir;
        auto dbus = dir.path() / "dbus-machine-id";
        auto system = dir.path() / "machine-id";
        if (c.dbus) std::ofstream(dbus, std::ios::binary) << *c.dbus;
        if (c.system) std::ofstream(system, std::ios::binary) << *c.system;
        auto got = device::compute_device_id(dbus, system);
        EXPECT_EQ(got, expected_id(c.hashed)) << c.name;
        EXPECT_EQ(got, device::compute_device_id(dbus, system)) << c.name;
    }
}

TEST(DeviceId, UnreadableDirectoryCountsAsMissing) {
    testsupport::TempDir dir;
    auto system = dir.path() / "machine-id";
    std::ofstream(system) << "abc\n";
    // Reading a directory fails, so "abc" stands in for it too.
    EXPECT_EQ(device::compute_device_id(dir.path(), system), expected_id("plumb-quartz-ab-k4abcabc"));
}

TEST(DeviceId, MachineIdOfThisSystemHasTheFixedShape) {
    auto id = device::compute_device_id();
    // Four characters of prefix and 32 hex digits.
    ASSERT_EQ(id.size(), 36u);
    EXPECT_TRUE(id.starts_with("QLM-"));
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 4), std::string::npos) << id;
}
