/*
 * Calls the shell's settings commands by name with JSON arguments, as call_command takes them, and
 * checks the effect through getters, built channels or captured log output. The settings live in
 * the process and outlast a single command, so the order of calls inside a test matters. A further
 * test runs this same program again inside a network namespace to get a known set of interfaces.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "collector/glance.hpp"
#include "device/endpoints.hpp"
#include "shell/settings.hpp"
#include "support/test_support.hpp"

using nlohmann::json;
using testsupport::call_command;

TEST(ShellSettings, DeviceAddressesAreNormalised) {
    struct Case {
        std::optional<std::string> in;
        std::optional<std::string> out;
    } cases[] = {
        {"192.168.100.1:9200", "http://192.168.100.1:9200"},
        {"https://dish.local:9200", "https://dish.local:9200"},
        {"http://[fe80::1]:9000", "http://[fe80::1]:9000"},
        {"HTTP://dish", std::nullopt},
        {" 192.168.100.1", std::nullopt},
        {"dish local", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"a:1:2", std::nullopt},
        {"[fe80::1", std::nullopt},
        {"host:99999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::normalize_device_url(c.in), c.out) << c.in.value_or("<none>");

    ASSERT_TRUE(call_command("set_device_addresses", {{"dishAddress", "192.168.100.1:9200"}, {"routerAddress", nullptr}}));
    EXPECT_EQ(device::dish_address_override(), "http://192.168.100.1:9200");
    EXPECT_EQ(device::router_address_override(), std::nullopt);
    // Each call sets both addresses, and an empty string clears one just as null does: the dish
    // address from the first call is gone afterwards.
    ASSERT_TRUE(call_command("set_device_addresses", {{"dishAddress", ""}, {"routerAddress", "10.0.0.1:9000"}}));
    EXPECT_EQ(device::dish_address_override(), std::nullopt);
    EXPECT_EQ(device::router_address_override(), "http://10.0.0.1:9000");
}

TEST(ShellSettings, TimeoutsClampAndRefuseBadValues) {
    // Values are clamped to 1 to 60 seconds, so 0 becomes 1 and 1000 becomes 60.
    ASSERT_TRUE(call_command("set_connection_timeouts", {{"connectSecs", 0}, {"requestSecs", 1000}}));
    auto channel = device::build_device_channel("http://127.0.0.1:1");
    EXPECT_EQ(channel->connect_timeout.count(), 1);
    EXPECT_EQ(channel->request_timeout.count(), 60);
    ASSERT_TRUE(call_command("set_connection_timeouts", {{"connectSecs", 60}, {"requestSecs", 59}}));
    // A channel takes the timeouts when it is built, so a new one is needed to see the change.
    channel = device::build_device_channel("http://127.0.0.1:1");
    EXPECT_EQ(channel->connect_timeout.count(), 60);
    EXPECT_EQ(channel->request_timeout.count(), 59);
    // A negative number is refused while the arguments are decoded and is not clamped to 1. The
    // valid requestSecs of 5 in the same call is dropped with it, so 59 remains.
    auto refused = call_command("set_connection_timeouts", {{"connectSecs", -5}, {"requestSecs", 5}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("invalid args `connectSecs` for command `set_connection_timeouts`: ", 0), 0u);
    channel = device::build_device_channel("http://127.0.0.1:1");
    EXPECT_EQ(channel->request_timeout.count(), 59) << "nothing stored after a decoding failure";
}

TEST(ShellSettings, BindInterfaceIsStoredUnchanged) {
    EXPECT_EQ(*call_command("get_bind_interface"), json(nullptr));
    // An empty name is stored as such and stays distinct from null, which stands for no interface.
    ASSERT_TRUE(call_command("set_bind_interface", {{"interface", ""}}));
    EXPECT_EQ(*call_command("get_bind_interface"), json(""));
    ASSERT_TRUE(call_command("set_bind_interface", {{"interface", "wlan0"}}));
    EXPECT_EQ(*call_command("get_bind_interface"), json("wlan0"));
    // Leaving the argument out works like null and clears the stored name.
    ASSERT_TRUE(call_command("set_bind_interface", json::object()));
    EXPECT_EQ(*call_command("get_bind_interface"), json(nullptr));
}

// The variables are consulted in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and an empty one
// counts as unset. LANGUAGE may hold a list, of which the first entry is used: "fr_CA:en" gives
// "fr-CA". The encoding after "." and the modifier after "@" are cut off, "_" becomes "-", "C" is
// passed on as it is, and with nothing set the answer is "en".
TEST(ShellSettings, SystemLocaleFromTheEnvironment) {
    struct Case {
        const char* language;
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        const char* tag;
    } cases[] = {
        {"fr_CA:en", nullptr, nullptr, "de_DE.UTF-8", "fr-CA"},
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", "pt-BR"},
        {"", "", "de_DE@euro", "en_US", "de-DE"},
        {nullptr, "C", nullptr, "en_GB.UTF-8", "C"},
        {nullptr, nullptr, nullptr, nullptr, "en"},
    };
    for (const auto& c : cases) {
        // Null removes the variable instead of emptying it, since the cases tell the two apart and
        // the real environment must not show through.
        auto put = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
        put("LANGUAGE", c.language);
        put("LC_ALL", c.lc_all);
        put("LC_MESSAGES", c.lc_messages);
        put("LANG", c.lang);
        EXPECT_EQ(*call_command("get_system_locale"), json(c.tag)) << c.tag;
    }
}

TEST(ShellSettings, TrayTitleSwitchPrintsOnlyOnChange) {
    testing::internal::CaptureStderr();
    // The title is already enabled at this point, so this call prints nothing; neither does the
    // second "false". One line is left for three calls.
    ASSERT_TRUE(call_command("set_tray_title", {{"enabled", true}}));
    ASSERT_TRUE(call_command("set_tray_title", {{"enabled", false}}));
    ASSERT_TRUE(call_command("set_tray_title", {{"enabled", false}}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Glance] Tray title disabled\n");
    EXPECT_FALSE(collector::glance_state().tray_title_enabled.load());
}

TEST(ShellSettings, SmallCommands) {
    // No tray icon in this process: the tray text has nowhere to show.
    EXPECT_EQ(*call_command("is_tray_title_supported"), json(false));
    EXPECT_EQ(*call_command("is_autostart_launch"), json(false));
    ASSERT_TRUE(call_command("set_minimise_to_tray", {{"enabled", true}}));
    EXPECT_TRUE(shell::minimise_to_tray());
    // The string "false" is not converted to a boolean. The call fails and the earlier true stays
    // in force.
    auto refused = call_command("set_minimise_to_tray", {{"enabled", "false"}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("invalid args `enabled` for command `set_minimise_to_tray`: ", 0), 0u);
    EXPECT_TRUE(shell::minimise_to_tray());
    // The page's text is one line of the log whatever it holds: no forged line, no NUL, no
    // escape sequence reaching the terminal.
    const std::pair<std::string, std::string> logged[] = {
        {"line one\n[Collector] line two", "[Frontend] line one\\n[Collector] line two\n"},
        {std::string("a\0b\r\tc", 6), "[Frontend] a\\x00b\\r\\tc\n"},
        {"\x1b]0;title\x07\x1b[2J\x7f", "[Frontend] \\x1b]0;title\\x07\\x1b[2J\\x7f\n"},
        {"csi \xc2\x9b" "31m, cut \xe2\x82, sep \xe2\x80\xa8.", "[Frontend] csi \\u{9b}31m, cut \\xe2\\x82, sep \\u{2028}.\n"},
        {"caf\xc3\xa9 \xe2\x80\xae ok", "[Frontend] caf\xc3\xa9 \xe2\x80\xae ok\n"},
    };
    for (const auto& [msg, line] : logged) {
        testing::internal::CaptureStderr();
        ASSERT_TRUE(call_command("frontend_log", {{"msg", msg}}));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    }
}

// Interface enumeration in a network namespace of our own with known interfaces.
TEST(ShellSettings, NetworkInterfacesOncePerNameWithoutLoopback) {
    // The variable marks the inner run. It checks the list and returns, as going on would start
    // yet another copy.
    if (std::getenv("QUILM_IN_NETNS")) {
        auto list = json::parse(call_command("list_network_interfaces")->get<std::string>());
        // qa0 has two addresses and appears once with the first. qa1 has none and qc0 has only an
        // IPv6 address, so neither is listed, and lo is left out although the script brings it up.
        EXPECT_EQ(list, json::parse(R"([{"name":"qa0","address":"10.77.0.1"},{"name":"qb0","address":"10.78.0.9"}])"));
        return;
    }
    const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
    const std::string script =
        "ip link set lo up && ip link add qa0 type veth peer name qa1 && "
        "ip addr add 10.77.0.1/24 dev qa0 && ip addr add 10.77.0.2/24 dev qa0 && "
        "ip link add qb0 type veth peer name qc0 && ip addr add 10.78.0.9/24 dev qb0 && "
        "ip -6 addr add fd00::1/64 dev qc0 && "
        "QUILM_IN_NETNS=1 \"$0\" --gtest_filter=ShellSettings.NetworkInterfacesOncePerNameWithoutLoopback";
    // The link is resolved here, in the test process, so that the shell receives the real path of
    // this program.
    const std::string exe = std::filesystem::read_symlink(self).string();
    // The argument after the script becomes $0 in the shell, which is how the script starts this
    // program again. The script sits in single quotes and so must not contain any. A failing step,
    // unshare included, gives a non-zero status and fails the test.
    const std::string cmd = "unshare -n -- sh -c '" + script + "' '" + exe + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "the check inside the namespace failed";

    // Outside: only well-formed entries, loopback never listed.
    auto here = json::parse(call_command("list_network_interfaces")->get<std::string>());
    for (const auto& e : here) EXPECT_FALSE(e["address"].get<std::string>().starts_with("127.")) << e;
}
