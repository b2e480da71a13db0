#pragma once
// The device API schemas: the two descriptor sets embedded at build time and the descriptor
// pools built from them (or from files a device serves by reflection).
#include <memory>
#include <string>
#include <string_view>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>

#include "base/result.hpp"

namespace device {

// One schema: its descriptor pool and the factory for dynamic messages of its types.
struct DeviceSchema {
    google::protobuf::DescriptorPool pool;
    mutable google::protobuf::DynamicMessageFactory factory{&pool};

    // A new empty message of the named type, or null when the pool lacks it.
    std::unique_ptr<google::protobuf::Message> new_message(std::string_view full_name) const;
};

// The serialized FileDescriptorSets compiled from resources/proto.
std::string_view dish_protoset();
std::string_view router_protoset();

// Builds a schema from a serialized FileDescriptorSet whose files come in dependency order.
// The failure text is the descriptor builder's.
Result<std::unique_ptr<DeviceSchema>> build_schema(std::string_view descriptor_set);

// Process-wide pools built from the embedded sets on first use; the program stops with
// "bundled dish.protoset is invalid" (or router) if a blob does not build.
const DeviceSchema& dish_descriptor_pool();
const DeviceSchema& router_descriptor_pool();

// Routes the protobuf library's own log lines (decode failures) away from standard error.
void quiet_protobuf_logging();

}  // namespace device
