/*
 * Looks up the public address against a local HTTP server in place of the real service. IpService
 * starts that server and points the platform's public_ip URL at it, so it has to be constructed
 * before a lookup runs. The tests then change its status and body between calls to steer what the
 * next lookup sees, and the last one goes through the command layer instead of the library.
 */
#include <gtest/gtest.h>

#include "fakes/http_server.hpp"
#include "nettools/public_ip.hpp"
#include "platform/service_urls.hpp"
#include "support/test_support.hpp"

namespace {

struct IpService {
    fakes::HttpServer http;
    int status = 200;
    std::string body;
    IpService() {
        // The handler captures this and reads status and body when a request arrives, so a changed
        // member takes effect on the next lookup without registering the route again.
        http.server().Get("/json", [this](const httplib::Request& req, httplib::Response& res) {
            http.record(req);
            res.status = status;
            res.set_content(body, "application/json");
        });
        http.start();
        platform::set_service_url(platform::Service::public_ip, http.base_url());
    }
};

}  // namespace

// Unknown members are dropped; one that is absent, null or not a string becomes a dash. A
// top-level array is no error either: it gives four dashes.
TEST(PublicIp, MembersMapToFieldsOrDashes) {
    IpService service;
    struct Case {
        std::string body;
        std::string json;
    } cases[] = {
        {R"({"ip":"203.0.113.9","country":"NZ","city":"Nelson","org":"AS1 Sat","extra":1})",
         R"({"ip":"203.0.113.9","country":"NZ","city":"Nelson","org":"AS1 Sat"})"},
        {R"({"ip":"203.0.113.9","country":"NZ"})", R"({"ip":"203.0.113.9","country":"NZ","city":"—","org":"—"})"},
        {R"({"ip":5,"country":null,"city":"X","org":[]})", R"({"ip":"—","country":"—","city":"X","org":"—"})"},
        {R"(["203.0.113.9"])", R"({"ip":"—","country":"—","city":"—","org":"—"})"},
    };
    for (const auto& c : cases) {
        service.body = c.body;
        auto info = nettools::lookup_public_ip();
        ASSERT_TRUE(info) << info.error();
        EXPECT_EQ(nettools::public_ip_json(*info), c.json);
    }
    auto req = service.http.requests().front();
    EXPECT_TRUE(req.params.empty());
    EXPECT_EQ(req.headers.count("User-Agent"), 0u);
}

TEST(PublicIp, FailuresAreSentences) {
    IpService service;
    service.body = "<html>";
    auto bad_body = nettools::lookup_public_ip();
    ASSERT_FALSE(bad_body);
    // With position 0, rfind can match only at the start, so this pins the prefix and leaves the
    // parser's wording open.
    EXPECT_EQ(bad_body.error().rfind("Failed to parse response: ", 0), 0u) << bad_body.error();

    service.status = 500;
    // The body is valid JSON, so the failure can come only from the status.
    service.body = R"({"error":"down"})";
    auto server_error = nettools::lookup_public_ip();
    ASSERT_FALSE(server_error);
    EXPECT_EQ(server_error.error(), "Request failed: HTTP 500 Internal Server Error");

    platform::set_service_url(platform::Service::public_ip,
                              "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port()));
    auto unreachable = nettools::lookup_public_ip();
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error().rfind("Request failed: ", 0), 0u);
}

TEST(PublicIp, CommandAnswersJsonTextOrTheSentence) {
    IpService service;
    service.body = R"({"ip":"198.51.100.4","country":"CL"})";
    auto answer = testsupport::call_command("fetch_public_ip");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->get<std::string>(), R"({"ip":"198.51.100.4","country":"CL","city":"—","org":"—"})");
    service.body = "nope";
    auto failed = testsupport::call_command("fetch_public_ip");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().rfind("Failed to parse response: ", 0), 0u);
}
