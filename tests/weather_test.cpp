/*
 * Runs the weather client's request building, reply handling and error reporting against a local
 * HTTP server. Tests that make requests first point the weather service URL at their own server or
 * at a closed port. None puts the old URL back, so a new test that makes requests must set it too.
 * Replies come back as either a body or an error text, and the tests check both.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fakes/http_server.hpp"
#include "platform/service_urls.hpp"
#include "position/weather.hpp"

namespace {

// The handler captures this and reads status, body and content_type on each request, so a test can
// change them between calls, but the object must stay in place while the server runs. Both routes
// give the same reply.
struct WeatherService {
    fakes::HttpServer http;
    int status = 200;
    std::string body = R"({"main":{"temp":11.5}})";
    std::string content_type = "application/json";
    WeatherService() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            http.record(req);
            res.status = status;
            res.set_content(body, content_type.c_str());
        };
        http.server().Get("/data/2.5/weather", handler);
        http.server().Get("/geo/1.0/direct", handler);
        http.start();
        platform::set_service_url(platform::Service::weather, http.base_url());
    }
};

}  // namespace

TEST(Weather, CoordinatesAreShortestPlainDecimals) {
    struct Case {
        double value;
        // The tiny value rules out exponent form such as 1e-07 and fixed six-digit output, which
        // would give 0.000000.
        const char* text;
    } cases[] = {{51.5074, "51.5074"}, {-0.1278, "-0.1278"}, {10.0, "10"}, {0.0000001, "0.0000001"},
                 {51, "51"},           {0, "0"},              {-33.25, "-33.25"}};
    for (const auto& c : cases) EXPECT_EQ(position::format_coordinate(c.value), c.text);
}

TEST(Weather, QueryCarriesPairsInOrderFormEncoded) {
    WeatherService service;
    ASSERT_TRUE(position::fetch_current_weather("k ey&1", 51, 0));
    ASSERT_TRUE(position::geocode_location("Rio de Janeiro, BR", ""));
    // The raw target as the server received it shows order and encoding.
    auto reqs = service.http.requests();
    ASSERT_EQ(reqs.size(), 2u);
    // These params are already decoded, so the space and ampersand in the key prove it was
    // escaped: a bare & would have split it in two.
    EXPECT_EQ(reqs[0].params.find("lat")->second, "51");
    EXPECT_EQ(reqs[0].params.find("lon")->second, "0");
    EXPECT_EQ(reqs[0].params.find("appid")->second, "k ey&1");
    EXPECT_EQ(reqs[0].params.find("units")->second, "metric");
    EXPECT_EQ(reqs[1].params.find("q")->second, "Rio de Janeiro, BR");
    EXPECT_EQ(reqs[1].params.find("limit")->second, "1");
    EXPECT_EQ(reqs[1].params.find("appid")->second, "");
    EXPECT_TRUE(reqs[0].headers.find("User-Agent") == reqs[0].headers.end());
}

TEST(Weather, WireFormOfTheQuery) {
    fakes::HttpServer http;
    std::string target;
    http.server().Get("/geo/1.0/direct", [&](const httplib::Request& req, httplib::Response& res) {
        // The target keeps the encoding as sent: space becomes +, comma %2C and ~ %7E, while *
        // stays as it is.
        target = req.target;
        res.set_content("[]", "application/json");
    });
    http.start();
    platform::set_service_url(platform::Service::weather, http.base_url());
    ASSERT_TRUE(position::geocode_location("Rio de Janeiro, BR", "a*b~"));
    EXPECT_EQ(target, "/geo/1.0/direct?q=Rio+de+Janeiro%2C+BR&limit=1&appid=a*b%7E");
}

TEST(Weather, StatusesAndBodies) {
    WeatherService service;
    struct Case {
        int status;
        std::string body;
        bool ok;
        std::string text;
    } cases[] = {
        {200, R"({"a":1})", true, R"({"a":1})"},
        {204, "", true, ""},
        {200, "not json", true, "not json"},
        {401, "{}", false, "Invalid API key"},
        {429, "", false, "API error: 429"},
        {500, "", false, "API error: 500"},
        {404, "", false, "API error: 404"},
    };
    for (const auto& c : cases) {
        service.status = c.status;
        service.body = c.body;
        auto weather = position::fetch_current_weather("key", 1.5, 2.5);
        // Must stop the test on a mismatch, because the next check reads the value or the error
        // according to c.ok.
        ASSERT_EQ(weather.has_value(), c.ok) << c.status;
        EXPECT_EQ(c.ok ? *weather : weather.error(), c.text) << c.status;
        EXPECT_EQ(position::validate_weather_key("key"), c.ok) << c.status;
    }
    // The key check probes London.
    auto last = service.http.requests().back();
    EXPECT_EQ(last.params.find("lat")->second, "51.5074");
    EXPECT_EQ(last.params.find("lon")->second, "-0.1278");
}

TEST(Weather, BodiesThatDoNotDecodeAreReplaced) {
    WeatherService service;
    // E9 followed by a space is not valid UTF-8, nor is FF, so without a charset each becomes
    // U+FFFD (EF BF BD). Under ISO-8859-1 they are é and ÿ, re-encoded as two bytes each.
    service.body = std::string("caf\xE9 \xFF", 6);
    service.content_type = "text/plain";
    EXPECT_EQ(*position::fetch_current_weather("k", 0, 0), "caf\xEF\xBF\xBD \xEF\xBF\xBD");
    service.content_type = "text/plain; charset=ISO-8859-1";
    EXPECT_EQ(*position::fetch_current_weather("k", 0, 0), "caf\xC3\xA9 \xC3\xBF");
}

TEST(Weather, NetworkFailuresNeverLeakTheKey) {
    platform::set_service_url(platform::Service::weather,
                              "http://127.0.0.1:" + std::to_string(fakes::closed_loopback_port()));
    auto result = position::fetch_current_weather("SECRETKEY", 1, 2);
    ASSERT_FALSE(result);
    // rfind from position 0 matches only at the start, making this a prefix test.
    EXPECT_EQ(result.error().rfind("Request failed: ", 0), 0u) << result.error();
    // The key travels in the query string, so an error quoting the full URL would reveal it.
    EXPECT_EQ(result.error().find("SECRETKEY"), std::string::npos);
    EXPECT_FALSE(position::validate_weather_key("SECRETKEY"));
}
