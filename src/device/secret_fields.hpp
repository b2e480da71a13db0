#pragma once
// Which device answer members are secrets, judged by what a field is rather than by one spelling:
// every member of a message type that carries a Wi-Fi or RADIUS credential, and every member
// whose name, split into its words, speaks of a password, passphrase, PSK, secret, token or
// credential, or ends in "key"/"keys" (but not a public key, nor the key of a {key, value} pair).
#include <string_view>

#include <google/protobuf/descriptor.h>
#include <nlohmann/json.hpp>

namespace device {

// `name` in snake_case, lowerCamelCase or any mix; `in_pair` when its message also has a
// member named "value".
bool secret_field_name(std::string_view name, bool in_pair = false);

// A message type whose every member is a credential (Auth* of a Wi-Fi network's security).
bool credential_message(const google::protobuf::Descriptor* type);

// Left out of every JSON form of a device answer.
bool secret_proto_field(const google::protobuf::FieldDescriptor* field);

// The same rules on JSON already written: drops secret-named members at any depth and empties
// the members that hold a credential message (the key stays: it shows the security type).
// True if anything went.
bool drop_secret_fields(nlohmann::json& value);

}  // namespace device
