#pragma once
// The Secret Service entries of this program: (service, username) pairs. The shell's
// secret store and the page's keyring facility read and write the same entries.
#include <libsecret/secret.h>

namespace platform {

const SecretSchema* secret_schema();

}  // namespace platform
