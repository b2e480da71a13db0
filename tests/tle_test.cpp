/*
 * Runs `position::fetch_tle_data` against a loopback mirror and an isolated home directory, and
 * checks its JSON answer, the cache file it leaves and its stderr lines. A fetch asks for the
 * metadata first. A matching epoch lets the cached records stand, otherwise the dataset is
 * downloaded and replaces the cache, and a failed download falls back to the cache or, without
 * one, to an error. `Mirror` plays the server and must exist before the fetch, since its
 * constructor redirects the service URL. The `Tle` fixture gives each test an empty home, so a
 * cache exists only where a test writes one or a fetch saves it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "fakes/http_server.hpp"
#include "platform/paths.hpp"
#include "platform/service_urls.hpp"
#include "position/tle.hpp"
#include "support/test_support.hpp"

using nlohmann::json;

namespace {

// The ids run from 0 to n-1. The default of 1000 records is exactly the smallest dataset the fetch
// accepts, and 999 is used below as the first size refused.
json records(std::size_t n) {
    json out = json::array();
    for (std::size_t i = 0; i < n; ++i) out.push_back({{"NORAD_CAT_ID", i}, {"OBJECT_NAME", "SAT-" + std::to_string(i)}, {"MEAN_MOTION", 15.5}});
    return out;
}

// The handlers capture `this` and read the fields when a request arrives, so a test may change a
// status or body after construction, as long as it does so before the fetch.
struct Mirror {
    fakes::HttpServer http;
    int metadata_status = 200;
    std::string metadata = R"({"newest_epoch":"E2","record_count":1000})";
    int dataset_status = 200;
    std::string dataset = records(1000).dump();
    Mirror() {
        http.server().Get("/starlink/metadata.json", [this](const httplib::Request& req, httplib::Response& res) {
            http.record(req);
            res.status = metadata_status;
            res.set_content(metadata, "application/json");
        });
        http.server().Get("/starlink/current.json", [this](const httplib::Request& req, httplib::Response& res) {
            http.record(req);
            res.status = dataset_status;
            res.set_content(dataset, "application/json");
        });
        http.start();
        platform::set_service_url(platform::Service::tle_mirror, http.base_url());
    }
    // Metadata requests are recorded in the same list, so the path has to be compared. Each match
    // adds 1 and each other request 0.
    std::size_t dataset_requests() const {
        std::size_t n = 0;
        for (const auto& r : http.requests()) n += r.path == "/starlink/current.json";
        return n;
    }
};

class Tle : public ::testing::Test {
protected:
    void SetUp() override { testsupport::isolate_home(home.path()); }
    std::filesystem::path cache_path() const { return platform::app_data_dir() / "tle-cache.json"; }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before a following fetch opens the file.
    void write_cache(const std::string& text) const { std::ofstream(cache_path()) << text; }
    json read_cache_file() const {
        std::ifstream in(cache_path());
        return json::parse(in);
    }
    testsupport::TempDir home;
};

}  // namespace

TEST_F(Tle, NoCacheNoNetworkFailsWithoutDownloading) {
    // Nothing listens on this port, so the metadata request gets no HTTP answer at all. That ends
    // the fetch, unlike the 503 and 404 metadata answers below, after which the dataset is still
    // requested.
    platform::set_service_url(platform::Service::tle_mirror,
                              "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port()));
    testing::internal::CaptureStderr();
    auto result = position::fetch_tle_data();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(result);
    // `rfind(prefix, 0) == 0` means "starts with"; the rest of the sentence is left open because
    // it carries the connection error.
    EXPECT_EQ(result.error().rfind("TLE metadata fetch failed: ", 0), 0u) << result.error();
    EXPECT_EQ(err.find("Downloading"), std::string::npos);
    EXPECT_NE(err.find("[TLE] Metadata check failed: "), std::string::npos);
}

TEST_F(Tle, FreshDownloadWritesCompactCache) {
    Mirror mirror;
    mirror.metadata_status = 503;
    testing::internal::CaptureStderr();
    auto result = position::fetch_tle_data();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result) << result.error();
    EXPECT_NE(err.find("[TLE] Metadata check failed: HTTP 503 Service Unavailable\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[TLE] Downloaded 1000 records\n"), std::string::npos);
    auto answer = json::parse(*result);
    EXPECT_EQ(answer["freshness"], "fresh");
    EXPECT_EQ(answer["source"], "quilm");
    // The epoch comes from the metadata, which failed here: the answer leaves the key out, while
    // the cache stores it as null.
    EXPECT_FALSE(answer.contains("newestEpoch"));
    EXPECT_EQ(answer["records"].size(), 1000u);
    // nlohmann objects print their keys sorted, so MEAN_MOTION precedes NORAD_CAT_ID. The outer
    // object does not follow that order: `records` comes ahead of `fetchedAt`.
    EXPECT_EQ(result->rfind("{\"records\":[{\"MEAN_MOTION\":15.5,\"NORAD_CAT_ID\":0,", 0), 0u);

    std::ifstream in(cache_path());
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // No record from `records()` contains a space, so one found here could only come from
    // formatting.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);
    auto cache = json::parse(text);
    EXPECT_TRUE(cache["newest_epoch"].is_null());
    EXPECT_EQ(cache["source"], "quilm");
    EXPECT_EQ(cache["fetched_at"], answer["fetchedAt"]);
    EXPECT_EQ(text.rfind("{\"records\":", 0), 0u);
}

TEST_F(Tle, UnchangedEpochConfirmsTheCache) {
    Mirror mirror;
    // The single odd record, the old time and the foreign source are recognisable, so the answer
    // can be traced to this cache. The metadata announces 1000 records against one cached: only
    // the epoch has to match.
    write_cache(R"({"records":[{"a":1}],"fetched_at":5,"source":"other","newest_epoch":"E2"})");
    auto result = position::fetch_tle_data();
    ASSERT_TRUE(result) << result.error();
    auto answer = json::parse(*result);
    EXPECT_EQ(answer["freshness"], "current");
    EXPECT_EQ(answer["newestEpoch"], "E2");
    EXPECT_EQ(answer["records"], json::parse(R"([{"a":1}])"));
    // Confirming the cache renews its time in the answer and on disk, but keeps its source and
    // epoch.
    EXPECT_GT(answer["fetchedAt"].get<std::uint64_t>(), 5u);
    EXPECT_EQ(mirror.dataset_requests(), 0u);
    auto cache = read_cache_file();
    EXPECT_EQ(cache["fetched_at"], answer["fetchedAt"]);
    EXPECT_EQ(cache["source"], "other");
    EXPECT_EQ(cache["newest_epoch"], "E2");
}

TEST_F(Tle, WhenTheCacheCannotBeConfirmedTheDatasetIsDownloaded) {
    struct Case {
        const char* name;
        std::string cache;
        std::string metadata;
    } cases[] = {
        {"epoch changed", R"({"records":[],"fetched_at":5,"source":"quilm","newest_epoch":"E1"})",
         R"({"newest_epoch":"E2","record_count":1})"},
        {"cache without epoch", R"({"records":[],"fetched_at":5,"source":"quilm","newest_epoch":null})",
         R"({"newest_epoch":"E2","record_count":1})"},
        {"metadata without count", R"({"records":[],"fetched_at":5,"source":"quilm","newest_epoch":"E2"})",
         R"({"newest_epoch":"E2"})"},
        {"unreadable cache", "{\"records\":[\"\xFF\"],\"fetched_at\":5,\"source\":\"q\"}",
         R"({"newest_epoch":"E2","record_count":1})"},
    };
    // Each case gets a new `Mirror`, so its request count starts at zero. The last cache holds the
    // byte 0xFF, which is not valid UTF-8 and makes the JSON parser reject the file.
    for (const auto& c : cases) {
        Mirror mirror;
        mirror.metadata = c.metadata;
        write_cache(c.cache);
        auto result = position::fetch_tle_data();
        ASSERT_TRUE(result) << c.name << ": " << result.error();
        EXPECT_EQ(json::parse(*result)["freshness"], "fresh") << c.name;
        EXPECT_EQ(mirror.dataset_requests(), 1u) << c.name;
        EXPECT_EQ(read_cache_file()["records"].size(), 1000u) << c.name;
    }
}

TEST_F(Tle, DownloadFailuresFallBackToTheCacheOrFail) {
    struct Case {
        const char* name;
        int status;
        std::string dataset;
        std::string sentence_prefix;
    } cases[] = {
        {"too small", 200, records(999).dump(), "TLE dataset too small (999 records, expected >= 1000)"},
        {"not an array", 200, R"({"records":[]})", "TLE parse failed: "},
        {"not json", 200, "<html>", "TLE parse failed: "},
        {"server error", 503, "", "TLE HTTP 503 Service Unavailable"},
    };
    for (const auto& c : cases) {
        Mirror mirror;
        // Without metadata no epoch can confirm a cache, so both fetches of a case have to try the
        // download.
        mirror.metadata_status = 404;
        mirror.dataset_status = c.status;
        mirror.dataset = c.dataset;
        // The previous case left its cache behind; it must go for the first fetch to have nothing
        // to fall back on.
        std::filesystem::remove(cache_path());
        auto failed = position::fetch_tle_data();
        ASSERT_FALSE(failed) << c.name;
        EXPECT_EQ(failed.error().rfind(c.sentence_prefix, 0), 0u) << c.name << ": " << failed.error();

        write_cache(R"({"records":[1,2],"fetched_at":7,"source":"elsewhere","newest_epoch":"E0"})");
        auto offline = position::fetch_tle_data();
        ASSERT_TRUE(offline) << c.name;
        // The fallback keeps the cached time 7 and epoch E0, so the reader can tell its age, but
        // names the source "quilm" whatever the cache says.
        EXPECT_EQ(*offline, R"({"records":[1,2],"fetchedAt":7,"source":"quilm","freshness":"offline","newestEpoch":"E0"})")
            << c.name;
        // An offline answer must not renew the cache's time, or old data would pass for fresh.
        EXPECT_EQ(read_cache_file()["fetched_at"], 7) << c.name;
    }
}
