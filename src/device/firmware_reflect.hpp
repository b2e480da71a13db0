#pragma once
// The schema a device runs, fetched by gRPC server reflection (v1alpha), fingerprinted and
// cached per target and firmware version, with the embedded schema as the fallback.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/descriptor.pb.h>

#include "device/endpoints.hpp"

namespace device {

enum class ReportTarget { Dish, Router };

std::string report_target_name(ReportTarget target);
DeviceEndpoint& report_target_endpoint(ReportTarget target);

struct ReportSchema {
    std::string fingerprint;                    // 12 lowercase hex characters
    std::shared_ptr<const DeviceSchema> pool;
    bool reflected = false;
};

// First 12 hex digits of the SHA-256 of `bytes`.
std::string schema_fingerprint(std::string_view bytes);

// The answer variant of a ServerReflectionResponse.
struct ReflectionAnswer {
    enum class Variant { none, files, error };
    Variant variant = Variant::none;
    std::vector<std::string> files;  // FileDescriptorProto encodings
    int error_code = 0;
    std::string error_message;
};
Result<ReflectionAnswer> decode_reflection_response(std::string_view bytes);

// One request on the reflection stream: kind 3 by file name, 4 containing symbol. Bounded by
// `limit` (10 s per exchange); failures are the texts the report's fallback line shows.
Result<ReflectionAnswer> reflection_exchange(std::shared_ptr<DeviceChannel> channel, int kind, const std::string& name,
                                             std::chrono::milliseconds limit);

using DescriptorFiles = std::map<std::string, google::protobuf::FileDescriptorProto>;

// Walks the device's files from the Device service through every dependency. No exchange runs
// past `deadline` when one is given.
Result<DescriptorFiles> reflect_descriptor_files(
    ReportTarget target, std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

// A FileDescriptorSet of the files in name order, each in its canonical encoding.
std::string encode_descriptor_files(const DescriptorFiles& files);

ReportSchema embedded_report_schema(ReportTarget target);

// Never fails: the cached or reflected schema, or the embedded one after a line on stderr.
std::shared_ptr<const ReportSchema> resolve_report_schema(
    ReportTarget target, const std::optional<std::string>& version,
    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

}  // namespace device
