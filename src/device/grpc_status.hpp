#pragma once
// Names of the gRPC status codes as the device client writes them in failure texts.
#include <string>

#include <grpcpp/support/status.h>

namespace device {

// "Ok", "Cancelled", ... "Unauthenticated" for codes 0..16; other codes as their number.
std::string status_code_name(int code);

// The display text of a failed status: "status: Unavailable, message: \"...\"".
std::string status_text(const grpc::Status& status);

}  // namespace device
