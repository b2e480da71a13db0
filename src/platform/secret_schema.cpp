/*
 * Holds the layout of the keyring entries and, behind a mutex, the service name, which is empty
 * until it is set.
 */
#include "platform/secret_schema.hpp"

#include <mutex>

namespace platform {

namespace {

std::mutex own_service_mutex;
std::string own_service;

}  // namespace

void set_own_keyring_service(std::string service) {
    std::lock_guard lock(own_service_mutex);
    own_service = std::move(service);
}

std::string own_keyring_service() {
    std::lock_guard lock(own_service_mutex);
    return own_service;
}

const SecretSchema* secret_schema() {
    // DONT_MATCH_NAME makes lookups compare attributes alone, so entries saved under another
    // schema name match too; the null name ends the list.
    static const SecretSchema s = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

}  // namespace platform
