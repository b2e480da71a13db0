#pragma once
// The program's one HTTP client (libcurl + OpenSSL, system certificate store).
// Failure texts never contain the request URL: keys travel in query strings.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/result.hpp"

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
    std::string body;
};

// Performs one request. A failure means no status arrived (no connection, TLS, time-out,
// answer too large); any HTTP status, also 4xx/5xx, is a Response.
Result<Response> perform(const Request& request);

// Percent-encodes a query value (RFC 3986 unreserved characters stay as they are).
std::string encode_query_value(std::string_view value);

}  // namespace platform::http
