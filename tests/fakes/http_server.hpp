#pragma once
// A loopback HTTP(S) server standing in for the outside web services in tests.
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "fakes/loopback_ports.hpp"

namespace fakes {

struct RecordedRequest {
    std::string method;
    std::string path;
    httplib::Params params;
    httplib::Headers headers;
    std::string body;
};

class HttpServer {
public:
    // Plain HTTP on 127.0.0.1 at an ephemeral port.
    HttpServer();
    // HTTPS with the given PEM certificate and key files.
    HttpServer(const std::string& cert_file, const std::string& key_file);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    httplib::Server& server() { return *server_; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" (or https).
    std::string base_url() const;
    // Every request recorded by a handler (call record() in it), in arrival order.
    std::vector<RecordedRequest> requests() const;
    void record(const httplib::Request& req);
    // Starts serving; call after adding handlers.
    void start();

private:
    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
};

// Writes a self-signed certificate for 127.0.0.1 and its key into `dir` (cert.pem, key.pem).
void make_self_signed_cert(const std::string& dir);

}  // namespace fakes
