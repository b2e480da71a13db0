/*
 * Checks that the data directories lie under the isolated home's .local/share and that the
 * application's own directory exists once asked for.
 */
#include <gtest/gtest.h>

#include "platform/paths.hpp"
#include "support/test_support.hpp"

TEST(Paths, FollowXdgDirectories) {
    testsupport::TempDir tmp;
    testsupport::isolate_home(tmp.path());
    EXPECT_EQ(platform::user_data_dir(), tmp.path() / ".local/share");
    auto app = platform::app_data_dir();
    EXPECT_EQ(app, tmp.path() / ".local/share" / QUILM_APP_IDENTIFIER);
    EXPECT_TRUE(std::filesystem::is_directory(app));
}
