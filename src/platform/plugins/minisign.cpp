/*
 * Checks that a block of data was signed with the minisign key it is given. verify_minisign parses
 * the key, splits the signature text into its four lines, compares the key ids and then makes two
 * Ed25519 checks: one over the data or its BLAKE2b-512 digest, one over that signature joined to
 * the trusted comment. Signature text, and a public key given as a whole file, are Base64 around
 * lines that hold Base64 again, so they are decoded twice. The first step that fails ends the
 * check with an error, and no state is kept between calls.
 */
#include "platform/plugins/minisign.hpp"

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace platform::plugins {

namespace {

constexpr std::size_t key_id_size = 8;
constexpr std::size_t ed25519_key_size = 32;
constexpr std::size_t ed25519_sig_size = 64;

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::string trim(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return std::string(s);
}

// Blank lines are dropped, so callers count positions among the filled lines only: "a\r\n\nb"
// gives "a" and "b". A last line without a newline still counts, as the end of the text stands in
// for it.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        auto line = trim(text.substr(start, end - start));
        if (!line.empty()) out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

bool ed25519_verify(std::string_view key, std::string_view sig, std::string_view message) {
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size()));
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 does its own hashing, so the digest argument must stay null. A prehashed message is
    // simply passed in as the message.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // OpenSSL answers 1 for a match, 0 for a mismatch and possibly a negative number for other
    // errors, so testing for non-zero would accept an error as a match.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

Result<std::string> blake2b512(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_blake2b512(), nullptr) != 1) {
        return fail("Signature verification failed: the digest could not be computed");
    }
    return std::string(reinterpret_cast<const char*>(digest), size);
}

struct PublicKey {
    std::string id;
    std::string key;
};

// Takes either the Base64 of a whole key file, recognised by its comment line, or the key line
// itself. In the first case the second filled line is decoded again, so both end as the same raw
// bytes.
Result<PublicKey> parse_public_key(std::string_view setting) {
    auto decoded = base64_decode(trim(setting));
    if (!decoded) return fail("Signature verification failed: the public key is not Base64");
    std::string line;
    if (decoded->starts_with("untrusted comment:")) {
        auto all = lines(*decoded);
        if (all.size() < 2) return fail("Signature verification failed: the public key file is incomplete");
        auto raw = base64_decode(all[1]);
        if (!raw) return fail("Signature verification failed: the public key is not Base64");
        line = std::move(*raw);
    } else {
        line = std::move(*decoded);
    }
    // The raw key is 2 + 8 + 32 = 42 bytes: algorithm, key id, key. The exact size check is what
    // keeps the two substr calls below within bounds.
    if (line.size() != 2 + key_id_size + ed25519_key_size || line.compare(0, 2, "Ed") != 0) {
        return fail("Signature verification failed: the public key is not a minisign Ed25519 key");
    }
    return PublicKey{line.substr(2, key_id_size), line.substr(2 + key_id_size)};
}

}  // namespace

Result<std::string> base64_decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return fail("invalid Base64 length");
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool symbol = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        // "=" counts as padding only in the last two places, and in the second to last only when
        // another "=" follows: "QQ==" and "QUI=" pass, "QQ=A" does not.
        bool pad = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!symbol && !pad) return fail("invalid Base64 symbol");
    }
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return fail("invalid Base64");
    // EVP_DecodeBlock writes three bytes for every four characters and counts padding as zero
    // bytes. A 74-byte signature line is 100 characters with one "=", so n is 75 and the last byte
    // must be cut off.
    std::size_t padding = (text.back() == '=') + (text.size() > 1 && text[text.size() - 2] == '=');
    out.resize(std::size_t(n) - padding);
    return out;
}

Result<void> verify_minisign(std::string_view data, std::string_view signature, std::string_view public_key) {
    auto key = parse_public_key(public_key);
    if (!key) return fail(key.error());

    auto file = base64_decode(trim(signature));
    if (!file) return fail("Signature verification failed: the signature is not Base64");
    auto all = lines(*file);
    // untrusted comment, signature, trusted comment, global signature
    if (all.size() < 4 || !all[0].starts_with("untrusted comment:") || !all[2].starts_with("trusted comment: ")) {
        return fail("Signature verification failed: the signature file is malformed");
    }
    auto sig = base64_decode(all[1]);
    auto global = base64_decode(all[3]);
    // Sizes are checked before the line is cut up: 2 + 8 + 64 = 74 bytes for the signature, 64 for
    // the global one, which has no algorithm or key id in front.
    if (!sig || !global || sig->size() != 2 + key_id_size + ed25519_sig_size || global->size() != ed25519_sig_size) {
        return fail("Signature verification failed: the signature file is malformed");
    }
    const std::string algorithm = sig->substr(0, 2);
    const std::string key_id = sig->substr(2, key_id_size);
    const std::string data_sig = sig->substr(2 + key_id_size);
    // The id only tells which key was used, so this gives a clearer error early; the proof is in
    // the signature checks below.
    if (key_id != key->id) return fail("Signature verification failed: the package was signed with another key");

    std::string message;
    // "ED" signs the 64-byte BLAKE2b-512 digest of the data, "Ed" the data itself. The comparison
    // is case-sensitive, and the public key starts with "Ed" in both cases.
    if (algorithm == "ED") {
        auto digest = blake2b512(data);
        if (!digest) return fail(digest.error());
        message = std::move(*digest);
    } else if (algorithm == "Ed") {
        message = std::string(data);
    } else {
        return fail("Signature verification failed: unknown signature algorithm");
    }
    if (!ed25519_verify(key->key, data_sig, message)) {
        return fail("Signature verification failed: the signature does not match the package");
    }
    const std::string trusted = all[2].substr(std::string_view("trusted comment: ").size());
    // The global signature covers the 64 raw signature bytes followed by the comment text without
    // its "trusted comment: " prefix. This ties the comment to this one signature, so it cannot be
    // swapped for another's.
    if (!ed25519_verify(key->key, *global, data_sig + trusted)) {
        return fail("Signature verification failed: the trusted comment's signature does not match");
    }
    return {};
}

}  // namespace platform::plugins
