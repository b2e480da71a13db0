#pragma once
// The proto3 JSON form of a dynamic message, written straight from reflection: lower-camel
// JSON names, enum names (unknown values as numbers), quoted 64-bit integers, defaults of
// fields without presence written, unset messages and oneof members left out, compact.
// Well-known google.protobuf types go through the protobuf library's own printer.
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/message.h>
#include <nlohmann/json.hpp>

#include "base/result.hpp"

namespace device {

Result<std::string> proto_to_json(const google::protobuf::Message& message);

// A member to keep, by JSON name: written whole, or, when `inside` names members, as an
// object of those alone (a value that is not a message is then written whole).
struct JsonPick {
    std::string_view name;
    std::vector<JsonPick> inside;
};

// proto_to_json's text of the message with only the picked members, each written exactly as
// in the whole text; members with the same JSON name all stay.
Result<std::string> proto_to_json_picked(const google::protobuf::Message& message,
                                         const std::vector<JsonPick>& picks);

// What base::parse_json reads from proto_to_json's (or proto_to_json_picked's) text of a
// message whose text reads back (json_text_reads_back), built without writing the text.
Result<nlohmann::json> proto_to_json_value(const google::protobuf::Message& message);
Result<nlohmann::json> proto_to_json_value_picked(const google::protobuf::Message& message,
                                                  const std::vector<JsonPick>& picks);

// True when proto_to_json's text of the message reads back as JSON (every string is valid
// UTF-8, nesting stays within base::kMaxJsonDepth) and no well-known type is written, so
// its members are the ones the picked text holds.
bool json_text_reads_back(const google::protobuf::Message& message);

}  // namespace device
