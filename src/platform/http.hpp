#pragma once
// The program's one HTTP client (libcurl + OpenSSL, system certificate store).
// Failure texts never contain the request URL: keys travel in query strings.
#include <chrono>
#include <expected>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace platform::http {

struct Request {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Whole-request limit; zero means none.
    std::chrono::milliseconds timeout{30000};
    // Connection limit; zero leaves libcurl's default.
    std::chrono::milliseconds connect_timeout{0};
    std::string user_agent;  // none sent when empty
    // Answers larger than this are refused rather than held in memory.
    std::size_t max_body = 64u * 1024u * 1024u;
};

struct Response {
    long status = 0;
    std::string body;          // raw bytes
    std::string content_type;  // as the server sent it, empty when none
};

// The body as UTF-8 text: decoded by the charset the content type names (UTF-8 when none);
// bytes that do not decode become U+FFFD.
std::string body_text(const Response& response);

struct Error {
    std::string text;           // libcurl's wording; names the host at most
    bool timed_out = false;     // the time-out ran out
    bool head_received = false; // a status line arrived before the failure (body read failed)
    long status = 0;            // the status, when the head arrived
};

// Performs one request. An Error means the exchange did not complete (no connection, TLS,
// time-out, unreadable or oversized body); any HTTP status, also 4xx/5xx, is a Response.
std::expected<Response, Error> perform(const Request& request);

// application/x-www-form-urlencoded serialisation of one key or value: letters, digits and
// "*-._" stay, a space becomes "+", every other byte becomes %XX.
std::string form_urlencode(std::string_view value);

// Query string "k=v&k2=v2" in the given order, each side form-encoded.
std::string form_query(const std::vector<std::pair<std::string, std::string>>& pairs);

// The standard reason phrase of a status ("Not Found"); empty when unknown.
std::string_view reason_phrase(long status);

}  // namespace platform::http
