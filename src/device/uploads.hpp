#pragma once
// Uploads of interface-built documents (analytics, firmware snapshots, diagnostics bundles)
// to the account server.
#include <chrono>
#include <cstddef>
#include <string>

namespace device {

enum class UploadKind { analytics, firmware_snapshot, diagnostics };

// Checks, posts and maps the outcome to the answer object's JSON text. Never fails:
// every problem becomes `success` false with a text for the user. `device_id` is sent as
// X-Device-Id for diagnostics only.
std::string post_upload(UploadKind kind, const std::string& payload, const std::string& device_id = {});

}  // namespace device
