/*
 * Checks what device::post_upload sends for each kind of upload and which JSON text it answers
 * with. A test points the account service's URL at a loopback server, posts, and then compares the
 * answer and the requests the server recorded. Nothing here puts the URL back afterwards, so each
 * test sets its own first, mostly by building an AccountServer. Many answers are compared as raw
 * text, which fixes the order of their keys too; the others are parsed. The last test takes the
 * way through the app's commands instead of calling the function directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <nlohmann/json.hpp>

#include "device/device_id.hpp"
#include "device/uploads.hpp"
#include "fakes/http_server.hpp"
#include "platform/service_urls.hpp"
#include "support/test_support.hpp"

using device::UploadKind;
using nlohmann::json;

namespace {

void set_account(std::string url) { platform::set_service_url(platform::Service::account, std::move(url)); }

// For tests that look at single fields of the answer. An answer that is not JSON makes parse
// throw, which fails the test.
json run(UploadKind kind, const std::string& payload, const std::string& id = "QLM-test") {
    return json::parse(device::post_upload(kind, payload, id));
}

// A server that answers every upload path with the given status and body.
struct AccountServer {
    fakes::HttpServer http;
    // Read by the handler at each request, so a test can change status and body between two
    // uploads and keep the same server.
    int status = 200;
    std::string body;
    AccountServer() {
        for (const char* path : {"/analytics/ingest", "/firmware/snapshot", "/diagnostics/submit"}) {
            // The handler holds a pointer to this object, so it must not be moved while the server
            // runs.
            http.server().Post(path, [this](const httplib::Request& req, httplib::Response& res) {
                http.record(req);
                res.status = status;
                res.set_content(body, "application/json");
            });
        }
        http.start();
        // The URL is taken after start(), when the server is listening.
        set_account(http.base_url());
    }
};

}  // namespace

// Several payloads break more than one rule, and the expected message shows which check comes
// first. The empty one is not JSON either, yet is called empty; 65537 spaces are not JSON, yet are
// called too large. For trailing text the whole payload must be one JSON value, not just its
// beginning.
TEST(Uploads, ChecksRunInOrderBeforeAnyTraffic) {
    AccountServer server;
    struct Case {
        UploadKind kind;
        std::string payload;
        std::string error;
    } cases[] = {
        {UploadKind::analytics, "", "Payload is empty"},
        {UploadKind::analytics, std::string(65537, ' '), "Payload too large (65537 bytes, max 65536)"},
        {UploadKind::firmware_snapshot, std::string(1048577, 'x'), "Payload too large (1048577 bytes, max 1048576)"},
        {UploadKind::diagnostics, "{\"a\":1} trailing", "Payload is not valid JSON"},
        {UploadKind::diagnostics, "{", "Payload is not valid JSON"},
    };
    for (const auto& c : cases) {
        auto out = run(c.kind, c.payload);
        EXPECT_EQ(out["success"], false);
        EXPECT_EQ(out["error"], c.error);
    }
    // The server is up only to prove this: a refused payload makes no request at all.
    EXPECT_TRUE(server.http.requests().empty());
}

TEST(Uploads, PostsPayloadUnchangedWithHeaders) {
    AccountServer server;
    // Two quotes and 65534 letters make exactly 65536 bytes, the largest analytics payload
    // allowed, and still valid JSON. One byte more is refused in the test above.
    std::string at_limit = "\"" + std::string(65534, 'a') + "\"";
    ASSERT_EQ(at_limit.size(), 65536u);
    EXPECT_EQ(device::post_upload(UploadKind::analytics, at_limit), R"({"success":true,"error":null})");
    // A bare number is valid JSON too, and the spaces around it must arrive as they were given.
    EXPECT_EQ(device::post_upload(UploadKind::firmware_snapshot, " 42 "), R"({"success":true,"error":null})");
    // Set only now, so the first two uploads got an empty body and still count as successes.
    server.body = R"({"bundleId":"b-77"})";
    EXPECT_EQ(device::post_upload(UploadKind::diagnostics, "{\"d\":[1]}", "QLM-abc"),
              R"({"success":true,"bundleId":"b-77","error":null})");

    auto reqs = server.http.requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].path, "/analytics/ingest");
    EXPECT_EQ(reqs[0].body, at_limit);
    EXPECT_EQ(reqs[1].path, "/firmware/snapshot");
    EXPECT_EQ(reqs[1].body, " 42 ");
    EXPECT_EQ(reqs[2].path, "/diagnostics/submit");
    for (const auto& r : reqs) EXPECT_EQ(r.headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(reqs[2].headers.find("X-Device-Id")->second, "QLM-abc");
    // The id goes with diagnostics; an analytics upload carries no such header.
    EXPECT_EQ(reqs[0].headers.count("X-Device-Id"), 0u);
}

TEST(Uploads, FirmwareSnapshotLeavesWithoutWifiSecrets) {
    AccountServer server;
    // Everything inside authWpa2 is dropped, the mode as well as the password, while the empty
    // object and the network's name stay.
    EXPECT_EQ(device::post_upload(UploadKind::firmware_snapshot,
                                  R"({"wifi":{"ssid":"home","authWpa2":{"password":"hunter2","mode":"AES"}}})"),
              R"({"success":true,"error":null})");
    auto reqs = server.http.requests();
    ASSERT_EQ(reqs.size(), 1u);
    // Both sides are parsed, so key order and spacing do not matter once the payload has been
    // rewritten.
    EXPECT_EQ(nlohmann::json::parse(reqs[0].body), nlohmann::json::parse(R"({"wifi":{"ssid":"home","authWpa2":{}}})"));
}

// The same status has its own wording for each kind, so the table pairs them. Only diagnostics
// answers have a bundleId, and it is null after a failure, even when the 500 body names one, and
// after a success whose body is empty or gives a number instead of a string.
TEST(Uploads, StatusesMapToTheirMessages) {
    AccountServer server;
    struct Case {
        UploadKind kind;
        int status;
        std::string body;
        std::string expected;
    } cases[] = {
        {UploadKind::analytics, 201, "", R"({"success":true,"error":null})"},
        {UploadKind::analytics, 400, "", R"({"success":false,"error":"Server returned an error (400)."})"},
        {UploadKind::analytics, 413, "", R"({"success":false,"error":"Analytics payload is too large."})"},
        {UploadKind::analytics, 429, "", R"({"success":false,"error":"Too many submissions. Please wait and try again."})"},
        {UploadKind::firmware_snapshot, 400, "", R"({"success":false,"error":"Invalid firmware snapshot payload."})"},
        {UploadKind::firmware_snapshot, 413, "", R"({"success":false,"error":"Firmware snapshot payload is too large."})"},
        {UploadKind::firmware_snapshot, 503, "", R"({"success":false,"error":"Server returned an error (503)."})"},
        {UploadKind::diagnostics, 413, "", R"({"success":false,"bundleId":null,"error":"Diagnostics bundle is too large to submit."})"},
        {UploadKind::diagnostics, 429, "", R"({"success":false,"bundleId":null,"error":"Too many submissions. Please wait a few minutes and try again."})"},
        {UploadKind::diagnostics, 500, R"({"bundleId":"x"})", R"({"success":false,"bundleId":null,"error":"Server returned an error (500). Please try again later."})"},
        {UploadKind::diagnostics, 200, "", R"({"success":true,"bundleId":null,"error":null})"},
        {UploadKind::diagnostics, 200, R"({"bundleId":5})", R"({"success":true,"bundleId":null,"error":null})"},
    };
    for (const auto& c : cases) {
        server.status = c.status;
        server.body = c.body;
        // An empty object passes the checks for all three kinds, so the result depends on the
        // server's answer alone.
        EXPECT_EQ(device::post_upload(c.kind, "{}", "QLM-x"), c.expected) << c.status;
    }
}

TEST(Uploads, TransportFailuresCarryTheClientText) {
    // A port where nothing listens makes the connection fail at once, without a server or a
    // timeout.
    const int port = fakes::closed_loopback_port();
    set_account("http://127.0.0.1:" + std::to_string(port));
    auto a = run(UploadKind::analytics, "{}");
    EXPECT_EQ(a["success"], false);
    // rfind with position 0 finds the text only at the very start, so this is a prefix test. What
    // follows the bracket is the HTTP client's own wording and is left open.
    EXPECT_EQ(a["error"].get<std::string>().rfind("Could not reach the server. (", 0), 0u) << a;
    auto d = run(UploadKind::diagnostics, "{}");
    EXPECT_EQ(d["error"].get<std::string>().rfind(
                  "Could not reach the server. Check your internet connection and try again. (", 0),
              0u)
        << d;
}

// The same server and certificate are tried twice, first unknown and then named as trusted, so the
// certificate check alone decides the outcome.
TEST(Uploads, CertificatesAreChecked) {
    testsupport::TempDir dir;
    fakes::make_self_signed_cert(dir.path().string());
    fakes::HttpServer https((dir.path() / "cert.pem").string(), (dir.path() / "key.pem").string());
    https.server().Post("/analytics/ingest", [&](const httplib::Request& req, httplib::Response& res) {
        https.record(req);
        res.status = 204;
    });
    https.start();
    set_account(https.base_url());

    // Clears a value that may come from the environment the tests run in.
    unsetenv("SSL_CERT_FILE");
    auto refused = run(UploadKind::analytics, "{}");
    EXPECT_EQ(refused["success"], false);
    // The connection ends during the handshake, so the handler never sees the payload.
    EXPECT_TRUE(https.requests().empty());

    // A self-signed certificate is its own issuer, so naming it as the trusted file is enough. The
    // change works within the running process, so the variable must be looked up after the first
    // upload.
    setenv("SSL_CERT_FILE", (dir.path() / "cert.pem").c_str(), 1);
    EXPECT_EQ(run(UploadKind::analytics, "{}")["success"], true);
    // The environment belongs to the whole process, and later tests must not inherit this setting.
    unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(https.requests().size(), 1u);
}

// A missing argument is an error of the command itself, while a payload that the upload refuses
// comes back as a normal answer with success false.
TEST(Uploads, CommandsSendTheInstallationIdWithDiagnostics) {
    AccountServer server;
    server.body = R"({"bundleId":"b-1"})";
    auto missing = testsupport::call_command("submit_diagnostics", nlohmann::json::object());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "invalid args `payload` for command `submit_diagnostics`: command submit_diagnostics missing required key payload");
    auto answer = testsupport::call_command("submit_diagnostics", {{"payload", "{\"a\":1}"}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->get<std::string>(), R"({"success":true,"bundleId":"b-1","error":null})");
    // One request in all: the call without a payload sent nothing.
    ASSERT_EQ(server.http.requests().size(), 1u);
    const std::string id = server.http.requests()[0].headers.find("X-Device-Id")->second;
    // The command takes no id from its caller; it sends the one computed for this installation.
    EXPECT_EQ(id, device::compute_device_id());
    EXPECT_TRUE(std::regex_match(id, std::regex("QLM-[0-9a-f]{32}"))) << id;
    auto analytics = testsupport::call_command("submit_analytics", {{"payload", ""}});
    EXPECT_EQ(analytics->get<std::string>(), R"({"success":false,"error":"Payload is empty"})");
}
