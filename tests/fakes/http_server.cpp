/*
 * Serves HTTP or HTTPS on loopback from a background thread. The constructors already bind the
 * port, so base_url is valid before start; handlers are added in between, and start then runs the
 * accept loop. Handlers that call record fill a mutex-guarded list, which requests copies out for
 * the test.
 */
#include "fakes/http_server.hpp"

#include <cstdlib>
#include <chrono>
#include <stdexcept>

namespace fakes {

HttpServer::HttpServer() : server_(std::make_unique<httplib::Server>()) {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("could not bind a loopback port");
}

HttpServer::HttpServer(const std::string& cert_file, const std::string& key_file)
    : server_(std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str())), tls_(true) {
    if (!server_->is_valid()) throw std::runtime_error("invalid TLS certificate for the test server");
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("could not bind a loopback port");
}

HttpServer::~HttpServer() {
    // Stopping makes listen_after_bind return so that the join can finish; without a call to start
    // there is no thread to join.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string HttpServer::base_url() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<RecordedRequest> HttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpServer::record(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    requests_.push_back({req.method, req.path, req.params, req.headers, req.body});
}

void HttpServer::start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void make_self_signed_cert(const std::string& dir) {
    // -nodes leaves the key unencrypted, so it loads without a passphrase, and the IP
    // subjectAltName lets clients that connect by address match the certificate.
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                            "-addext subjectAltName=IP:127.0.0.1 -keyout '" + dir + "/key.pem' -out '" + dir +
                            "/cert.pem' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl could not make a test certificate");
}

}  // namespace fakes
