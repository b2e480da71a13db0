#include "device/secret_fields.hpp"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/no_destructor.hpp"
#include "device/schemas.hpp"

namespace device {

namespace {

constexpr std::array<std::string_view, 6> secret_words = {"password", "passphrase", "psk",
                                                          "secret",   "token",      "credential"};

// Message types of a network's security whose members are the credential itself.
constexpr std::array<std::string_view, 5> credential_types = {"authwpa2", "authwpa3", "authwpa2wpa3", "authradius",
                                                              "authonboardradius"};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "client_key" and "clientKey" both give {"client", "key"}; "WPA_PSK" gives {"wpa", "psk"}.
std::vector<std::string> words_of(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool upper = c >= 'A' && c <= 'Z';
        const bool alnum = upper || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum) {
            flush();
            continue;
        }
        if (upper && i > 0 && name[i - 1] >= 'a' && name[i - 1] <= 'z') flush();
        word += lower(c);
    }
    flush();
    return words;
}

// Lower case without separators: "auth_wpa2_wpa3" and "authWpa2Wpa3" read alike.
std::string squashed(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '_' && c != '-') out += lower(c);
    return out;
}

bool credential_member_name(std::string_view name) {
    const auto s = squashed(name);
    for (auto type : credential_types)
        if (s == type) return true;
    return false;
}

}  // namespace

bool secret_field_name(std::string_view name, bool in_pair) {
    const auto words = words_of(name);
    if (words.empty()) return false;
    // A word may run into the next when the name is all one case ("adminpassword").
    const auto whole = squashed(name);
    for (auto w : secret_words)
        if (whole.find(w) != std::string::npos) return true;
    const auto& last = words.back();
    if (last != "key" && last != "keys") return false;
    if (words.size() >= 2 && words[words.size() - 2] == "public") return false;
    return !(words.size() == 1 && last == "key" && in_pair);
}

bool credential_message(const google::protobuf::Descriptor* type) {
    return type != nullptr && credential_member_name(type->name());
}

namespace {

bool judge_proto_field(const google::protobuf::FieldDescriptor* field) {
    const auto* owner = field->containing_type();
    if (credential_message(owner)) return true;
    return secret_field_name(field->name(), owner != nullptr && owner->FindFieldByName("value") != nullptr);
}

}  // namespace

bool secret_proto_field(const google::protobuf::FieldDescriptor* field) {
    // Every field of every answer is asked about at every poll. The bundled schemas last as long
    // as the process, so each of their fields is judged once; a schema a device serves may go
    // away (and another take its place in memory), so its fields are judged each time.
    const auto* pool = field->file()->pool();
    if (pool != &dish_descriptor_pool().pool && pool != &router_descriptor_pool().pool)
        return judge_proto_field(field);
    struct Judged {
        std::shared_mutex mutex;
        std::unordered_map<const google::protobuf::FieldDescriptor*, bool> secret;
    };
    static base::NoDestructor<Judged> judged;
    {
        std::shared_lock lock(judged->mutex);
        if (auto it = judged->secret.find(field); it != judged->secret.end()) return it->second;
    }
    const bool secret = judge_proto_field(field);
    std::unique_lock lock(judged->mutex);
    judged->secret.emplace(field, secret);
    return secret;
}

bool drop_secret_fields(nlohmann::json& value) {
    bool dropped = false;
    if (value.is_array()) {
        for (auto& item : value) dropped = drop_secret_fields(item) || dropped;
        return dropped;
    }
    if (!value.is_object()) return false;
    const bool pair = value.contains("value");
    for (auto it = value.begin(); it != value.end();) {
        if (secret_field_name(it.key(), pair)) {
            it = value.erase(it);
            dropped = true;
            continue;
        }
        if (credential_member_name(it.key())) {
            if (!it->is_object()) {
                it = value.erase(it);
                dropped = true;
                continue;
            }
            if (!it->empty()) {
                *it = nlohmann::json::object();
                dropped = true;
            }
        } else {
            dropped = drop_secret_fields(*it) || dropped;
        }
        ++it;
    }
    return dropped;
}

}  // namespace device
