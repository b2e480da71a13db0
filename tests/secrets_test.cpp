/*
 * Stores, reads, overwrites and deletes secrets through a running keyring daemon, and checks how
 * values and keys are treated. The daemon is started once for the suite and stopped at its end, so
 * the tests share one keyring and use separate key names. Without a D-Bus session they are
 * skipped.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "shell/secrets.hpp"
#include "support/test_support.hpp"

namespace {

// A real Secret Service: gnome-keyring-daemon in this D-Bus session, keeping its keyrings
// under a temporary home.
class Secrets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a D-Bus session (run under dbus-run-session)";
        home = new testsupport::TempDir;
        testsupport::isolate_home(home->path());
        FILE* daemon = popen("gnome-keyring-daemon --replace --unlock --components=secrets --daemonize >/dev/null 2>&1", "w");
        ASSERT_NE(daemon, nullptr);
        // The daemon reads the unlock password from its standard input up to the end of the
        // stream, which pclose supplies. Adding a newline would change the password.
        std::fputs("test-password", daemon);
        ASSERT_EQ(pclose(daemon), 0);
        shell::set_keyring_service("com.quilm.test.secrets");
    }
    static void TearDownTestSuite() {
        // The daemon has detached itself, so it is found by its command line; the pattern must
        // match the one used to start it.
        std::system("pkill -f 'gnome-keyring-daemon --replace --unlock --components=secrets' >/dev/null 2>&1");
        delete home;
        home = nullptr;
    }
    void SetUp() override {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP();
    }
    static testsupport::TempDir* home;
};
testsupport::TempDir* Secrets::home = nullptr;

// Tells a failed lookup, which is recorded as a test failure, from a key that has no value, which
// is a plain nullopt.
std::optional<std::string> read(const std::string& key) {
    auto value = shell::secret_store_get(key);
    EXPECT_TRUE(value) << value.error();
    return value ? *value : std::nullopt;
}

}  // namespace

TEST_F(Secrets, StoreReadOverwriteDelete) {
    EXPECT_EQ(read("never-stored"), std::nullopt);
    ASSERT_TRUE(shell::secret_store_set("openweather-api-key", "  abc123\t\n"));
    EXPECT_EQ(read("openweather-api-key"), "abc123");
    ASSERT_TRUE(shell::secret_store_set("openweather-api-key", "def456"));
    EXPECT_EQ(read("openweather-api-key"), "def456");
    ASSERT_TRUE(shell::secret_store_delete("openweather-api-key"));
    EXPECT_EQ(read("openweather-api-key"), std::nullopt);
    EXPECT_TRUE(shell::secret_store_delete("never-stored"));
}

TEST_F(Secrets, BlankValuesReadAsAbsentAndKeysAreExact) {
    // U+3000 is the ideographic space, so trimming covers Unicode blanks and not just ASCII ones.
    ASSERT_TRUE(shell::secret_store_set("blank", " \u3000 "));
    EXPECT_EQ(read("blank"), std::nullopt);
    ASSERT_TRUE(shell::secret_store_set("Key", "upper"));
    ASSERT_TRUE(shell::secret_store_set("key", "lower"));
    // Unlike values, keys are neither trimmed nor case-folded.
    ASSERT_TRUE(shell::secret_store_set(" key", "spaced"));
    EXPECT_EQ(read("Key"), "upper");
    EXPECT_EQ(read("key"), "lower");
    EXPECT_EQ(read(" key"), "spaced");
}
