// The updater against a loopback update server: manifests, version comparison, the download
// with its progress events, and the minisign check that guards the install.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>

#include "fakes/http_server.hpp"
#include "platform/plugins/minisign.hpp"
#include "platform/plugins/router.hpp"
#include "platform/plugins/updater.hpp"
#include "support/test_support.hpp"

namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;
using platform::plugins::Update;
using platform::plugins::UpdaterConfig;

// EVP_EncodeBlock writes four characters for each started group of three bytes and then a
// terminating NUL, so the buffer has room for one extra byte. For 42 bytes that is 4 * 14 + 1 =
// 57, and the resize to the returned length leaves the 56 characters without the NUL.
std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(std::size_t(n));
    return out;
}

// A minisign key pair made for the test, signing the way minisign does.
class TestKey {
public:
    // Makes a fresh Ed25519 pair and a random 8-byte key id. The same id goes into the public key
    // and into every signature made here, so two TestKey objects differ in id as well as in key
    // material.
    TestKey() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY* key = nullptr;
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
        key_.reset(key);
        id_.resize(8);
        RAND_bytes(reinterpret_cast<unsigned char*>(id_.data()), 8);
    }

    // The setting: Base64 of the whole public-key file.
    std::string public_key_setting() const {
        std::string raw(32, '\0');
        std::size_t size = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &size);
        // Base64 is applied twice. The inner layer holds 2 + 8 + 32 = 42 bytes: the algorithm
        // mark, the key id and the raw key. The outer layer wraps the whole two-line file, comment
        // included.
        return base64("untrusted comment: minisign public key test\n" + base64("Ed" + id_ + raw) + "\n");
    }

    // Base64 of a signature file over `data` ("ED": BLAKE2b-512 prehash; "Ed": the data).
    std::string sign_file(std::string_view data, const std::string& algorithm = "ED",
                          const std::string& trusted = "timestamp:1700000000\tfile:quilm.AppImage") const {
        std::string message(data);
        // With "ED" the signed message is the 64-byte digest instead of the data. Any other mark
        // leaves the data itself as the message, which is how the legacy form is made.
        if (algorithm == "ED") {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int n = 0;
            EVP_Digest(data.data(), data.size(), digest, &n, EVP_blake2b512(), nullptr);
            message.assign(reinterpret_cast<char*>(digest), n);
        }
        std::string sig = sign(message);
        // The second signature covers the raw 64 bytes of the first one followed by the trusted
        // comment text, without its "trusted comment: " label. This ties the comment to the
        // signature, so neither can be exchanged alone.
        std::string global = sign(sig + trusted);
        // The file has four lines: untrusted comment, signature blob, trusted comment, global
        // signature. The blob is 2 + 8 + 64 = 74 bytes, and its id must be the one in
        // public_key_setting() for the two to belong together.
        return base64("untrusted comment: signature from minisign secret key\n" + base64(algorithm + id_ + sig) +
                      "\ntrusted comment: " + trusted + "\n" + base64(global) + "\n");
    }

private:
    std::string sign(std::string_view message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // Ed25519 takes no separate digest, so the digest argument stays null, and the message has
        // to be signed in one EVP_DigestSign call rather than fed in pieces. The result is 64
        // bytes long.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get());
        std::string sig(64, '\0');
        std::size_t size = sig.size();
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(ctx);
        return sig;
    }
    struct Free {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    std::unique_ptr<EVP_PKEY, Free> key_;
    std::string id_;
};

// Reads in binary so the comparison with the package is byte for byte. A file that cannot be
// opened gives an empty string, which then fails the caller's comparison.
std::string slurp(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Byte i is 'a' + i % 26, so each call returns the same 300000 bytes and a test can sign one copy
// and serve another.
std::string package_bytes() {
    std::string bytes;
    for (int i = 0; i < 300000; ++i) bytes += char('a' + i % 26);
    return bytes;
}

// An update server offering `version` of a package, with the signature the test chooses.
struct UpdateServer {
    fakes::HttpServer http;
    std::string manifest;
    std::string package;
    // The handlers capture this and read manifest and package when a request arrives. A test can
    // therefore change either between two requests without restarting the server, but the object
    // must stay where it was built.
    explicit UpdateServer(std::string package_body) : package(std::move(package_body)) {
        http.server().Get("/pro/latest.json", [this](const httplib::Request& req, httplib::Response& res) {
            http.record(req);
            res.set_content(manifest, "application/json");
        });
        http.server().Get("/download/quilm.AppImage", [this](const httplib::Request& req, httplib::Response& res) {
            http.record(req);
            res.set_content(package, "application/octet-stream");
        });
        http.start();
    }
    // Replaces the manifest for the next request and leaves the package alone, so the signature
    // may or may not match what is served. Both architectures get the same entry, which lets the
    // tests run on either one.
    void offer(const std::string& version, const std::string& signature) {
        manifest = json{{"version", version},
                        {"notes", "### Fixes\n- **faster** start"},
                        {"pub_date", "2026-12-01T10:00:00Z"},
                        {"platforms",
                         {{"linux-x86_64", {{"url", http.base_url() + "/download/quilm.AppImage"}, {"signature", signature}}},
                          {"linux-aarch64", {{"url", http.base_url() + "/download/quilm.AppImage"}, {"signature", signature}}}}}}
                       .dump();
    }
    // The running version is fixed at 1.0.14, so an offer of 1.0.15 is newer and one of 1.0.13 is
    // older. The key is passed in so that a test can leave it empty.
    UpdaterConfig config(const std::string& pubkey) const {
        return {http.base_url() + "/pro/latest.json", pubkey, "1.0.14"};
    }
};

}  // namespace

TEST(Updater, VersionOrder) {
    using platform::plugins::compare_versions;
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // The pairs pin down the cases where comparing text would go wrong: 1.0.10 is above 1.0.9 and
    // beta.2 is below beta.10. A pre-release sorts before its release, a leading v makes no
    // difference, and build metadata after the plus sign does not count.
    const Case cases[] = {
        {"1.0.15", "1.0.14", 1}, {"1.0.14", "1.0.14", 0},   {"1.0.13", "1.0.14", -1}, {"1.1.0", "1.0.99", 1},
        {"2.0.0", "1.99.99", 1}, {"1.0.10", "1.0.9", 1},    {"v1.0.15", "1.0.14", 1}, {"1.0.15-beta.1", "1.0.15", -1},
        {"1.0.15-beta.2", "1.0.15-beta.10", -1},            {"1.0.15-alpha", "1.0.15-beta", -1},
        {"1.0.15+build.7", "1.0.15", 0},
    };
    for (const auto& c : cases) {
        int got = compare_versions(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so only its sign matters and not its size.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Updater, SignedPackageInstallsTamperedOneIsRefused) {
    testsupport::TempDir dir;
    const TestKey key;
    const std::string package = package_bytes();
    UpdateServer server(package);
    server.offer("1.0.15", key.sign_file(package));
    const auto config = server.config(key.public_key_setting());

    auto found = platform::plugins::check_for_update(config);
    ASSERT_TRUE(found) << found.error();
    ASSERT_TRUE(found->has_value());
    // The first dereference opens the Result, the second the optional inside it. The copy serves
    // both installs below, so the refused and the accepted attempt work from the same offer and
    // signature.
    const Update update = **found;
    EXPECT_EQ(update.version, "1.0.15");
    EXPECT_EQ(update.date, "2026-12-01T10:00:00Z");
    EXPECT_EQ(update.body, "### Fixes\n- **faster** start");

    // The installed program before the update.
    const stdfs::path target = dir.path() / "quilm.AppImage";
    std::ofstream(target) << "old program";

    // One flipped byte in the package: nothing is installed.
    std::string tampered = package;
    // Flips the lowest bit of byte 150000, turning 'g' into 'f'. The length stays the same, so a
    // size check could not notice the change and the refusal has to come from the signature.
    tampered[tampered.size() / 2] ^= 0x01;
    server.package = tampered;
    std::vector<json> events;
    auto refused = platform::plugins::download_and_install(update, config, target,
                                                           [&](const json& e) { events.push_back(e); });
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("Signature verification failed"), std::string::npos) << refused.error();
    EXPECT_EQ(slurp(target), "old program");
    for (const auto& entry : stdfs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename(), "quilm.AppImage") << "a temporary file was left behind";
    }

    // The signed package: Started with the length, Progress chunks adding up, Finished.
    server.package = package;
    // Drops the events of the refused attempt, so that front() and the sum below describe the
    // second download only.
    events.clear();
    auto installed = platform::plugins::download_and_install(update, config, target,
                                                             [&](const json& e) { events.push_back(e); });
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(slurp(target), package);
    // The old file was created by a plain ofstream, which gives no execute permission, so the bit
    // seen here must come from the install.
    EXPECT_TRUE((stdfs::status(target).permissions() & stdfs::perms::owner_exec) != stdfs::perms::none);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
    EXPECT_EQ(events.back(), (json{{"event", "Finished"}}));
    std::size_t sum = 0;
    // Starts at 1 and stops before the last entry, leaving out Started and Finished. The size
    // check above guarantees at least one event in between.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        ASSERT_EQ(events[i]["event"], "Progress") << events[i];
        sum += events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(sum, package.size());
}

TEST(Updater, OlderOrSameVersionIsNotOfferedAndTheUpdaterNeedsBothSettings) {
    const TestKey key;
    UpdateServer server(package_bytes());
    // Against the running 1.0.14 these are older, equal, equal with a v, and a pre-release of the
    // same version. Each check succeeds with an empty optional: having nothing to offer is not an
    // error.
    for (const char* version : {"1.0.13", "1.0.14", "v1.0.14", "1.0.14-rc.1"}) {
        server.offer(version, key.sign_file(server.package));
        auto found = platform::plugins::check_for_update(server.config(key.public_key_setting()));
        ASSERT_TRUE(found) << found.error();
        EXPECT_FALSE(found->has_value()) << version;
    }
    // Taken after the checks above, so any later growth means that a half-configured updater
    // contacted the server. The first configuration lacks the endpoint, the second the key.
    const auto requests_before = server.http.requests().size();
    for (const auto& config : {UpdaterConfig{"", key.public_key_setting(), "1.0.14"},
                               UpdaterConfig{server.config("").endpoint, "", "1.0.14"}}) {
        auto off = platform::plugins::check_for_update(config);
        ASSERT_FALSE(off);
        EXPECT_NE(off.error().find("does not have any endpoints"), std::string::npos);
    }
    EXPECT_EQ(server.http.requests().size(), requests_before) << "an unconfigured updater asked the server";
    // A manifest that cannot be parsed is reported as an error, unlike a valid one that offers
    // nothing newer.
    server.manifest = "not json";
    EXPECT_FALSE(platform::plugins::check_for_update(server.config(key.public_key_setting())));
}

TEST(Updater, MinisignChecks) {
    using platform::plugins::verify_minisign;
    const TestKey key, other;
    const std::string data = "package contents";
    EXPECT_TRUE(verify_minisign(data, key.sign_file(data), key.public_key_setting()));
    EXPECT_TRUE(verify_minisign(data, key.sign_file(data, "Ed"), key.public_key_setting())) << "legacy signatures";
    EXPECT_FALSE(verify_minisign(data + "!", key.sign_file(data), key.public_key_setting()));
    EXPECT_FALSE(verify_minisign(data, other.sign_file(data), key.public_key_setting())) << "another key";
    EXPECT_FALSE(verify_minisign(data, key.sign_file(data), "not base64!"));
    EXPECT_FALSE(verify_minisign(data, "", key.public_key_setting()));

    // A trusted comment changed after signing is refused.
    auto file = *platform::plugins::base64_decode(key.sign_file(data));
    auto at = file.find("timestamp:1700000000");
    ASSERT_NE(at, std::string::npos);
    // Both timestamps are 20 characters long, so only the trusted comment changes and both
    // signatures stay as they were. The first one still fits the data, which leaves the global
    // signature to expose the edit.
    file.replace(at, 20, "timestamp:1800000000");
    EXPECT_FALSE(verify_minisign(data, base64(file), key.public_key_setting()));
}

namespace {

// Turns the responder's callbacks into a future: resolve stores a value and reject stores a failed
// Result. A promise accepts one outcome only, so a second answer to the same request would throw.
class Capture final : public platform::Responder {
public:
    void resolve(json value) override { promise_.set_value(std::move(value)); }
    void reject(std::string sentence) override { promise_.set_value(fail(std::move(sentence))); }
    std::promise<Result<json>> promise_;
};

// Sends a page command and waits for its answer, on whichever thread it is given. The local shared
// pointer keeps the promise alive during the wait, so a command that never answers blocks here
// instead of ending with a broken promise.
Result<json> call(const std::string& key) {
    auto capture = std::make_shared<Capture>();
    auto answer = capture->promise_.get_future();
    platform::plugins::dispatch(platform::InvokeRequest{key, json::object(), "main", capture});
    return answer.get();
}

}  // namespace

TEST(Updater, PageCommandsCheckThenInstallTheFoundUpdate) {
    testsupport::TempDir dir;
    const TestKey key;
    UpdateServer server(package_bytes());
    server.offer("1.0.15", key.sign_file(server.package));

    // The configuration outlives a single call and is shared by the commands dispatched
    // afterwards. This test therefore sets it twice, first without endpoint and key, then in full.
    platform::plugins::set_updater_config({"", "", "1.0.14"});
    auto off = call("plugin:updater|check");
    ASSERT_FALSE(off);
    EXPECT_EQ(off.error(), "The updater does not have any endpoints set.");

    platform::plugins::set_updater_config(server.config(key.public_key_setting()));
    const stdfs::path image = dir.path() / "Quilm.AppImage";
    std::ofstream(image) << "old";
    // Names the file that the install replaces. The command itself carries no path, and the
    // assertion on image below shows that this is the one rewritten.
    setenv("APPIMAGE", image.c_str(), 1);
    auto found = call("plugin:updater|check");
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(*found, (json{{"version", "1.0.15"},
                            {"currentVersion", "1.0.14"},
                            {"date", "2026-12-01T10:00:00Z"},
                            {"body", "### Fixes\n- **faster** start"}}));
    // Sent with empty arguments, so the update to install has to be the one remembered from the
    // check just before. Changing the order of the two calls would leave nothing to install.
    auto installed = call("plugin:updater|download_and_install");
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(slurp(image), server.package);

    // Nothing newer on offer: the check answers null.
    server.offer("1.0.14", key.sign_file(server.package));
    EXPECT_EQ(*call("plugin:updater|check"), nullptr);
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("APPIMAGE");
}
