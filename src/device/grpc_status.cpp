/*
 * Turns a gRPC status into one line of display text, from the code's name, the quoted message and,
 * when there are any, the byte count of the binary details.
 */
#include "device/grpc_status.hpp"

#include <array>

namespace device {

std::string status_code_name(int code) {
    // Indexed by the code's number, so the order must not change: 5 gives NotFound, 14 gives
    // Unavailable.
    static constexpr std::array<const char*, 17> names = {
        "Ok",       "Cancelled",          "Unknown",           "InvalidArgument",
        "DeadlineExceeded", "NotFound",   "AlreadyExists",     "PermissionDenied",
        "ResourceExhausted", "FailedPrecondition", "Aborted",  "OutOfRange",
        "Unimplemented", "Internal",      "Unavailable",       "DataLoss",
        "Unauthenticated"};
    if (code >= 0 && code < static_cast<int>(names.size())) return names[static_cast<std::size_t>(code)];
    return std::to_string(code);
}

std::string status_text(const grpc::Status& status) {
    std::string text = "status: " + status_code_name(static_cast<int>(status.error_code()));
    text += ", message: \"" + status.error_message() + "\"";
    if (!status.error_details().empty()) text += ", details: " + std::to_string(status.error_details().size()) + " bytes";
    return text;
}

}  // namespace device
