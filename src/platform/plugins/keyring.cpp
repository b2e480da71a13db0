// Keyring plugin: passwords in the desktop's Secret Service under (service, user), the same
// entries the application's own secret store uses.
#include <libsecret/secret.h>

#include <memory>

#include "platform/plugins/modules.hpp"
#include "platform/runtime.hpp"
#include "platform/secret_schema.hpp"

namespace platform::plugins {

namespace {

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};

std::string message(GError* error, const char* fallback) { return error ? error->message : fallback; }

// As long as the application's own secret values may be: every lookup in the keyring grows
// with the entries it holds.
constexpr std::size_t kMaxEntryText = 64 * 1024;

Result<std::string> entry_text(const Call& call, std::string_view name) {
    auto text = text_arg(call, call.args, name);
    if (text && text->size() > kMaxEntryText)
        return fail(arg_error(call, name, "too long (" + std::to_string(text->size()) + " bytes, at most " +
                                              std::to_string(kMaxEntryText) + ")"));
    return text;
}

// The Secret Service answers over D-Bus: the calls run off the main thread.
void with_entry(Call&& call, bool need_password,
                std::function<Result<nlohmann::json>(const std::string&, const std::string&, const std::string&)> body) {
    auto service = text_arg(call, call.args, "service");
    if (!service) return call.answer(fail(service.error()));
    // Other programs' secrets live in the same keyring: only this program's service is reachable.
    if (const std::string own = own_keyring_service(); own.empty() || *service != own)
        return call.answer(fail("Keyring access refused: the service is not this application's"));
    auto user = entry_text(call, "user");
    if (!user) return call.answer(fail(user.error()));
    if (user->find('\0') != std::string::npos)
        return call.answer(fail("Keyring access refused: the user name holds a NUL character"));
    std::string password;
    if (need_password) {
        auto given = entry_text(call, "password");
        if (!given) return call.answer(fail(given.error()));
        // Stored as a C string, the password would end at the NUL: refused rather than cut.
        if (given->find('\0') != std::string::npos)
            return call.answer(fail("Storing the password failed: the password holds a NUL character"));
        password = std::move(*given);
    }
    spawn_blocking([call = std::move(call), service = *service, user = *user, password = std::move(password),
                    body = std::move(body)] { call.answer(body(service, user, password)); });
}

Result<nlohmann::json> get_password(const std::string& service, const std::string& user, const std::string&) {
    GError* raw = nullptr;
    gchar* value = secret_password_lookup_sync(platform::secret_schema(), nullptr, &raw, "service", service.c_str(), "username",
                                               user.c_str(), nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (error) return fail("Reading the password failed: " + message(error.get(), "unknown error"));
    if (!value) return nlohmann::json(nullptr);
    std::string text = value;
    secret_password_free(value);
    return nlohmann::json(std::move(text));
}

Result<nlohmann::json> set_password(const std::string& service, const std::string& user, const std::string& password) {
    GError* raw = nullptr;
    const std::string label = service + " " + user;
    gboolean ok = secret_password_store_sync(platform::secret_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
                                             nullptr, &raw, "service", service.c_str(), "username", user.c_str(),
                                             nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (!ok) return fail("Storing the password failed: " + message(error.get(), "the value was not stored"));
    return nlohmann::json(nullptr);
}

Result<nlohmann::json> delete_password(const std::string& service, const std::string& user, const std::string&) {
    GError* raw = nullptr;
    secret_password_clear_sync(platform::secret_schema(), nullptr, &raw, "service", service.c_str(), "username", user.c_str(), nullptr);
    std::unique_ptr<GError, ErrorFree> error(raw);
    if (error) return fail("Deleting the password failed: " + message(error.get(), "unknown error"));
    return nlohmann::json(nullptr);
}

}  // namespace

Commands keyring_commands() {
    return {
        {"plugin:keyring|get_password", [](Call&& call) { with_entry(std::move(call), false, get_password); }},
        {"plugin:keyring|set_password", [](Call&& call) { with_entry(std::move(call), true, set_password); }},
        {"plugin:keyring|delete_password", [](Call&& call) { with_entry(std::move(call), false, delete_password); }},
    };
}

}  // namespace platform::plugins
