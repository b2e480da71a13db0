/*
 * Runs one blocking HTTP exchange through libcurl and supplies the text helpers around it:
 * decoding a body, encoding form data and naming a status. Each call to perform makes its own
 * handle, copies the request's settings onto it, collects the body through a write callback and
 * turns the outcome into a Response or an Error. The handle and the header list have owners that
 * release them on every return path. The process-wide libcurl set-up is the one piece of state the
 * calls share. Redirects are not followed, so a 3xx status comes back as an ordinary Response.
 */
#include "platform/http.hpp"

#include <cstdlib>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "base/utf8.hpp"

namespace platform::http {

namespace {

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
// Frees the whole chain from its head, so only one owner may ever hold that head.
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Lives on perform's stack and is reached from write_body through the user pointer. The data never
// grows past the limit, and the overflow flag lets perform tell this stop from other write errors.
struct BodySink {
    std::string data;
    std::size_t limit = 0;
    bool overflow = false;
};

size_t write_body(char* ptr, size_t size, size_t nmemb, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    const size_t n = size * nmemb;
    // The check comes before the append, so a refused chunk is not stored even in part. With a
    // limit of 10 and 8 bytes held, 2 more are accepted, while 3 more give 11 and end the
    // transfer.
    if (sink->data.size() + n > sink->limit) {
        sink->overflow = true;
        return 0;  // makes libcurl stop with a write error
    }
    sink->data.append(ptr, n);
    return n;
}

// Concurrent first callers wait here until the one initialisation has finished, so none of them
// creates a handle before it.
void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::expected<Response, Error> perform(const Request& request) {
    global_init_once();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return std::unexpected(Error{"could not create an HTTP handle"});
    CURL* h = curl.get();

    char error_buffer[CURL_ERROR_SIZE] = {};
    BodySink sink;
    sink.limit = request.max_body;

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // A URL with any other scheme, such as file, fails as an Error instead of being opened.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host being contacted; the peer check
    // above only covers the chain of trust.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // OpenSSL's usual override of the trust store, honoured for private deployments.
    if (const char* ca = std::getenv("SSL_CERT_FILE"); ca && *ca) curl_easy_setopt(h, CURLOPT_CAINFO, ca);
    // Zero and negative durations leave the option unset, here and for the connection limit below.
    if (request.timeout.count() > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    if (request.connect_timeout.count() > 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    if (!request.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        std::string line = name + ": " + value;
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        // When appending fails the old list is untouched and still owned, so returning here frees
        // it.
        if (!next) return std::unexpected(Error{"could not build the request headers"});
        // Appending to a non-empty list returns the same head. Without the release, reset would
        // free the very list it is about to keep.
        headers.release();
        headers.reset(next);
    }
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    // libcurl does not copy the bytes given as POSTFIELDS; they stay in the caller's request,
    // which outlives the transfer. The explicit size lets a body contain NUL bytes. A body set on
    // a GET is not sent.
    if (request.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
        // Replaces only the method word. POSTFIELDS below would otherwise make the request a POST.
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty()) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }

    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    // Read even after a failure: it stays 0 if no status line came, and that is how head_received
    // is derived below.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK || sink.overflow) {
        // Overflow is tested first because libcurl would report it merely as a write error.
        // Otherwise the detailed buffer is preferred, with the generic text of the code when the
        // buffer is empty.
        Error error;
        // libcurl's texts name the host at most, never the path or query.
        error.text = sink.overflow ? "the answer is larger than " + std::to_string(request.max_body) + " bytes"
                                   : std::string(error_buffer[0] ? error_buffer : curl_easy_strerror(code));
        error.timed_out = code == CURLE_OPERATION_TIMEDOUT;
        error.head_received = status != 0;
        error.status = status;
        return std::unexpected(std::move(error));
    }
    Response response;
    response.status = status;
    // The string belongs to the handle, so it is copied before the handle is cleaned up on return.
    if (char* type = nullptr; curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.content_type = type;
    response.body = std::move(sink.data);
    return response;
}

namespace {

// Changes ASCII letters only, independent of the locale.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Writes one code point as one to four bytes. U+00E9 takes the second branch: 0xC0 | 3 gives 0xC3
// and 0x80 | 0x29 gives 0xA9.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string body_text(const Response& response) {
    const std::string type = lower(response.content_type);
    const auto at = type.find("charset=");
    // For text/html; Charset="ISO-8859-1"; x=y the lowered tail is cut at the semicolon and
    // stripped of quotes, leaving iso-8859-1.
    std::string charset = at == std::string::npos ? "utf-8" : type.substr(at + 8);
    if (auto end = charset.find(';'); end != std::string::npos) charset.resize(end);
    std::erase(charset, '"');
    std::string out;
    out.reserve(response.body.size());
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" || charset == "ascii") {
        // In Latin-1 each byte value is its code point, so no byte can fail to decode. The loop
        // variable is unsigned to keep bytes from 0x80 up from turning negative.
        for (unsigned char c : response.body) append_utf8(out, c);
        return out;
    }
    return base::utf8_lossy(response.body);
}

std::string form_urlencode(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Worst case, where every byte becomes three characters.
    out.reserve(value.size() * 3);
    for (unsigned char c : value) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
                          c == '-' || c == '.' || c == '_';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            // High half first: byte 0xE9 gives index 14 and then 9, so %E9. The unsigned loop
            // variable keeps both indexes within 0 to 15.
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string form_query(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // Every pair adds at least an equals sign, so the text is empty only before the first
        // pair. The pairs (q, "a b") and (x, "1&2") give q=a+b&x=1%262.
        if (!out.empty()) out += '&';
        out += form_urlencode(key) + "=" + form_urlencode(value);
    }
    return out;
}

// The views point at string literals and stay valid for the whole run. Status 0, which an Error
// carries when no head arrived, yields the empty text too.
std::string_view reason_phrase(long status) {
    switch (status) {
        case 100: return "Continue";
        case 101: return "Switching Protocols";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-Authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 402: return "Payment Required";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 417: return "Expectation Failed";
        case 418: return "I'm a teapot";
        case 421: return "Misdirected Request";
        case 422: return "Unprocessable Entity";
        case 423: return "Locked";
        case 424: return "Failed Dependency";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 451: return "Unavailable For Legal Reasons";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        case 506: return "Variant Also Negotiates";
        case 507: return "Insufficient Storage";
        case 508: return "Loop Detected";
        case 510: return "Not Extended";
        case 511: return "Network Authentication Required";
        default: return "";
    }
}

}  // namespace platform::http
