#include "shell/secrets.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <libsecret/secret.h>

#include "base/utf8.hpp"
#include "platform/secret_schema.hpp"

namespace shell {

namespace {

std::mutex service_mutex;
std::optional<std::string> keyring_service;

struct ErrorDeleter {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

struct SecretDeleter {
    void operator()(gchar* p) const { secret_password_free(p); }
};

// An entry names (service, user); opening it only needs the service name to be known.
Result<std::string> secret_store_entry(const std::string& key) {
    std::lock_guard lock(service_mutex);
    if (!keyring_service) {
        std::fputs("secret service used before initialisation\n", stderr);
        std::abort();
    }
    if (keyring_service->empty()) return fail("keyring_init_failed: the service name is empty");
    // The keyring takes C strings: a NUL would cut the key and name another entry.
    if (key.find('\0') != std::string::npos) return fail("keyring_init_failed: the key holds a NUL character");
    return *keyring_service;
}

Result<void> write_value(const std::string& service, const std::string& key, const std::string& value,
                         const char* failure_prefix) {
    GError* raw = nullptr;
    const std::string label = service + " " + key;
    const gboolean ok = secret_password_store_sync(platform::secret_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                                   nullptr, &raw, "service", service.c_str(), "username",
                                                   key.c_str(), nullptr);
    ErrorPtr error(raw);
    if (!ok) return fail(std::string(failure_prefix) + (error ? error->message : "the value was not stored"));
    return {};
}

}  // namespace

void set_keyring_service(std::string service) {
    std::lock_guard lock(service_mutex);
    platform::set_own_keyring_service(service);
    keyring_service = std::move(service);
}

Result<void> secret_store_set(const std::string& key, const std::string& value) {
    auto service = secret_store_entry(key);
    if (!service) return fail(service.error());
    // Stored as a C string, the value would end at the NUL: refused rather than cut.
    if (value.find('\0') != std::string::npos) return fail("keyring_write_failed: the value holds a NUL character");
    return write_value(*service, key, value, "keyring_write_failed: ");
}

Result<std::optional<std::string>> secret_store_get(const std::string& key) {
    auto service = secret_store_entry(key);
    if (!service) return fail(service.error());
    GError* raw = nullptr;
    std::unique_ptr<gchar, SecretDeleter> value(
        secret_password_lookup_sync(platform::secret_schema(), nullptr, &raw, "service", service->c_str(), "username", key.c_str(),
                                    nullptr));
    ErrorPtr error(raw);
    if (error) return fail(std::string("keyring_read_failed: ") + error->message);
    if (!value) return std::optional<std::string>();  // no such entry
    if (!g_utf8_validate(value.get(), -1, nullptr)) return fail("keyring_read_failed: the stored value is not UTF-8");
    std::string trimmed(base::trim_unicode_space(value.get()));
    if (trimmed.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(trimmed));
}

Result<void> secret_store_delete(const std::string& key) {
    auto service = secret_store_entry(key);
    if (!service) return fail(service.error());
    GError* raw = nullptr;
    secret_password_clear_sync(platform::secret_schema(), nullptr, &raw, "service", service->c_str(), "username", key.c_str(), nullptr);
    ErrorPtr error(raw);
    if (!error) return {};  // removed, or there was nothing to remove
    // The store refused the delete: blank the value so later reads report it absent.
    return write_value(*service, key, "", "keyring_delete_failed: ");
}

}  // namespace shell
