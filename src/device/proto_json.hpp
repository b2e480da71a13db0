#pragma once
// The proto3 JSON form of a dynamic message, written straight from reflection: lower-camel
// JSON names, enum names (unknown values as numbers), quoted 64-bit integers, defaults of
// fields without presence written, unset messages and oneof members left out, compact.
// Well-known google.protobuf types go through the protobuf library's own printer.
#include <string>

#include <google/protobuf/message.h>

#include "base/result.hpp"

namespace device {

Result<std::string> proto_to_json(const google::protobuf::Message& message);

}  // namespace device
