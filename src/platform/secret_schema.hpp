#pragma once
// The Secret Service entries of this program: (service, username) pairs. The shell's
// secret store and the page's keyring facility read and write the same entries.
#include <libsecret/secret.h>

#include <string>

namespace platform {

const SecretSchema* secret_schema();

// The service name of this program's own entries; the page's keyring facility reaches no other.
void set_own_keyring_service(std::string service);
std::string own_keyring_service();

}  // namespace platform
