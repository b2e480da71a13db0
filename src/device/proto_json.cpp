// The proto3 JSON form of a dynamic message, written straight from reflection, as text or as
// the value the JSON reader would make of that text.
//
// The divisions of this file, in order:
//   pieces            numbers, integers and bytes as JSON text; the members a message writes
//   printer           the JSON text of a message
//   read-back check   whether that text reads back as written (valid UTF-8, depth, no
//                     well-known types)
//   values            the JSON value of a message, member by member, as the reader would
//                     build it from the text
//   entry points      proto_to_json and proto_to_json_value, whole or picked; the check

#include "device/proto_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/json_util.h>

#include "base/json_text.hpp"
#include "device/secret_fields.hpp"

namespace device {

// ---- pieces -----------------------------------------------------------------------------

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Writes the shortest digits that read back to the same F, so a float 0.1 comes out as 0.1 and not
// with the extra digits it would gain as a double. NaN and the infinities have no JSON number form
// and become quoted strings.
template <class F>
void append_float(std::string& out, F value) {
    if (std::isnan(value)) {
        out += "\"NaN\"";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        return;
    }
    // The shortest form of a double takes at most 24 characters, so the conversion has room to
    // spare; on an error nothing would be appended.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

// Callers ask for quotes on 64-bit values, because a reader that keeps numbers as doubles loses
// digits above 2^53. The longest 64-bit value has 20 characters, sign included, so the buffer
// always suffices.
template <class I>
void append_integer(std::string& out, I value, bool quoted) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (quoted) out += '"';
    out.append(buffer, end);
    if (quoted) out += '"';
}

// Standard base64 with padding, written with its quotes. The alphabet holds nothing that JSON must
// escape, so the text goes straight into `out`.
void append_base64(std::string& out, const std::string& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out += '"';
    std::size_t i = 0;
    // Three bytes form 24 bits, read as four 6-bit indexes: the bytes of "Man" give 19, 22, 5 and
    // 46, which is TWFu. Writing the test as i + 2 < size avoids size - 2, which would wrap round
    // for an input shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    // One or two bytes are left over. The missing bits count as zero and = fills the group up to
    // four characters: "M" gives TQ== and "Ma" gives TWE=.
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += i + 1 < bytes.size() ? alphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    out += '"';
}

// Calls `visit(field, inside)` for each member a message writes (all but a singular one
// with presence that is unset), and with `picks` only for those it names. `inside` is the
// picks for a message member that keeps only some of its own members, else null. Stops at
// the first visit that fails.
template <class Visit>
bool for_each_picked_field(const Message& m, const std::vector<JsonPick>* picks, Visit&& visit) {
    const auto* descriptor = m.GetDescriptor();
    const Reflection* r = m.GetReflection();
    // Members are visited in the order the schema declares them, not the order of the picks, and a
    // name picked twice is still visited once per field.
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor* f = descriptor->field(i);
        // HasField may be asked only of singular fields, so the repeated test comes first. An
        // unset message or oneof member is skipped here, while a plain proto3 integer at 0 has no
        // presence and is still visited.
        if (!f->is_repeated() && f->has_presence() && !r->HasField(m, f)) continue;
        // Credentials never reach any JSON form of an answer, whatever the device's schema.
        if (secret_proto_field(f)) continue;
        const JsonPick* pick = nullptr;
        if (picks) {
            // The search does not stop at a match, so the last of several picks with the same name
            // decides. Two fields that share a JSON name both find the pick and both stay.
            for (const auto& p : *picks)
                if (p.name == f->json_name()) pick = &p;
            if (!pick) continue;
        }
        // This can also be set for a list or map of messages. The visitors test for maps and lists
        // before they look at `inside`, so those are written whole.
        const bool narrowed = pick && !pick->inside.empty() && f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE;
        if (!visit(f, narrowed ? &pick->inside : nullptr)) return false;
    }
    return true;
}

// ---- printer ----------------------------------------------------------------------------

class Printer {
public:
    // Filled before a method returns false. The text in `out` may then end halfway through an
    // object or list and has to be thrown away.
    std::string error;

    // With `picks`, only the members it names.
    bool message(std::string& out, const Message& m, const std::vector<JsonPick>* picks = nullptr) {
        const auto* descriptor = m.GetDescriptor();
        // Types of this package have JSON forms of their own, such as a Timestamp written as a
        // string, so they leave the member-by-member path here and any picks are ignored.
        if (descriptor->file()->package() == "google.protobuf") return well_known(out, m);
        out += '{';
        bool first = true;
        bool ok = for_each_picked_field(m, picks, [&](const FieldDescriptor* f, const std::vector<JsonPick>* inside) {
            if (!first) out += ',';
            first = false;
            base::append_json_string(out, f->json_name());
            out += ':';
            if (f->is_map()) return map(out, m, f);
            if (f->is_repeated()) return repeated(out, m, f);
            // Only a singular message member gets here with picks, and they narrow its own members
            // in turn. `single` passes no picks on, so whatever it reaches is written whole.
            if (inside) return message(out, m.GetReflection()->GetMessage(m, f), inside);
            return single(out, m, f, -1);
        });
        if (!ok) return false;
        out += '}';
        return true;
    }

    // Public because ValueBuilder needs the same text to parse. The library prints into a separate
    // string, so a failure leaves `out` as it was. The option writes fields at their default
    // value, in line with what this printer does for other messages.
    bool well_known(std::string& out, const Message& m) {
        std::string text;
        google::protobuf::util::JsonPrintOptions options;
        options.always_print_primitive_fields = true;
        auto status = google::protobuf::util::MessageToJsonString(m, &text, options);
        if (!status.ok()) {
            error = std::string(status.message());
            return false;
        }
        out += text;
        return true;
    }

private:
    // An empty list is written as [] and not left out, because repeated fields are visited whether
    // or not they hold elements.
    bool repeated(std::string& out, const Message& m, const FieldDescriptor* f) {
        const int n = m.GetReflection()->FieldSize(m, f);
        out += '[';
        for (int i = 0; i < n; ++i) {
            if (i > 0) out += ',';
            if (!single(out, m, f, i)) return false;
        }
        out += ']';
        return true;
    }

    // Reflection shows a map as a list of entry messages, each with a key and a value field. The
    // entries are first gathered as finished texts and written afterwards, since a replaced value
    // must not already be in `out`. A replaced entry keeps its place: a=1, b=2, a=3 gives a:3,
    // b:2.
    bool map(std::string& out, const Message& m, const FieldDescriptor* f) {
        const Reflection* r = m.GetReflection();
        const int n = r->FieldSize(m, f);
        const auto* key_field = f->message_type()->map_key();
        const auto* value_field = f->message_type()->map_value();
        // A later entry with the same key replaces an earlier one.
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 0; i < n; ++i) {
            const Message& entry = r->GetRepeatedMessage(m, f, i);
            std::string key;
            if (key_field->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
                base::append_json_string(key, entry.GetReflection()->GetString(entry, key_field));
            } else {
                std::string bare;
                if (!single(bare, entry, key_field, -1)) return false;
                // JSON keys must be strings. 64-bit keys come from `single` already quoted; the
                // others, such as 7 or true, come bare and get their quotes here.
                if (bare.front() != '"') bare = '"' + bare + '"';
                key = std::move(bare);
            }
            std::string value;
            if (!single(value, entry, value_field, -1)) return false;
            bool replaced = false;
            for (auto& e : entries)
                if (e.first == key) {
                    e.second = std::move(value);
                    replaced = true;
                    break;
                }
            if (!replaced) entries.emplace_back(std::move(key), std::move(value));
        }
        out += '{';
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i > 0) out += ',';
            out += entries[i].first;
            out += ':';
            out += entries[i].second;
        }
        out += '}';
        return true;
    }

public:
    // One value of `f`: the singular value when index < 0, else element `index`.
    bool single(std::string& out, const Message& m, const FieldDescriptor* f, int index) {
        const Reflection* r = m.GetReflection();
        const bool rep = index >= 0;
        // Each case returns, so the error after the switch is reached only by a type that no case
        // names. ValueBuilder::single has the same cases and must change together with this one,
        // or the built value no longer matches the text.
        switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            append_integer(out, rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f), false);
            return true;
        case FieldDescriptor::CPPTYPE_UINT32:
            append_integer(out, rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f), false);
            return true;
        case FieldDescriptor::CPPTYPE_INT64:
            append_integer(out, rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f), true);
            return true;
        case FieldDescriptor::CPPTYPE_UINT64:
            append_integer(out, rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f), true);
            return true;
        case FieldDescriptor::CPPTYPE_FLOAT:
            append_float(out, rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f));
            return true;
        case FieldDescriptor::CPPTYPE_DOUBLE:
            append_float(out, rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f));
            return true;
        case FieldDescriptor::CPPTYPE_BOOL:
            out += (rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f)) ? "true" : "false";
            return true;
        case FieldDescriptor::CPPTYPE_ENUM: {
            // Read as a number, so that a value the schema's enum does not know can still be
            // written. NullValue is tested before the name lookup because its JSON form is null
            // and not its name.
            const int number = rep ? r->GetRepeatedEnumValue(m, f, index) : r->GetEnumValue(m, f);
            if (f->enum_type()->full_name() == "google.protobuf.NullValue") {
                out += "null";
                return true;
            }
            if (const auto* value = f->enum_type()->FindValueByNumber(number))
                base::append_json_string(out, value->name());
            else
                append_integer(out, number, false);
            return true;
        }
        case FieldDescriptor::CPPTYPE_STRING: {
            // The reference getter returns either the stored string or `scratch` after filling it,
            // so `scratch` must live as long as `text` is used.
            std::string scratch;
            const std::string& text =
                rep ? r->GetRepeatedStringReference(m, f, index, &scratch) : r->GetStringReference(m, f, &scratch);
            // Text and bytes share one C++ type and only type() tells them apart. Bytes need
            // base64 because they can hold sequences that are not valid UTF-8.
            if (f->type() == FieldDescriptor::TYPE_BYTES)
                append_base64(out, text);
            else
                base::append_json_string(out, text);
            return true;
        }
        case FieldDescriptor::CPPTYPE_MESSAGE:
            return message(out, rep ? r->GetRepeatedMessage(m, f, index) : r->GetMessage(m, f));
        }
        error = "unsupported field type in " + f->full_name();
        return false;
    }
};

// ---- read-back check --------------------------------------------------------------------

// Well-formed UTF-8 as the JSON reader checks it: no overlong forms, no surrogates, nothing
// above U+10FFFF.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more;
        unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
        // A lead byte of 80..BF is a continuation out of place, and C0 or C1 could only start an
        // overlong form of an ASCII character, so the two-byte range begins at C2.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            // After E0, a second byte below A0 would be an overlong form of a code under U+0800.
            // After ED, one above 9F would be a surrogate, U+D800 to U+DFFF.
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            // After F0, a second byte below 90 would be an overlong form of a code under U+10000.
            // After F4, one above 8F would pass U+10FFFF.
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // The lead byte and its `more` followers must all fit: with two bytes left and two
        // followers due, 2 <= 2 reports a cut-off character. The reads below rely on this test.
        if (n - i <= static_cast<std::size_t>(more)) return false;
        auto b = static_cast<unsigned char>(s[i + 1]);
        if (b < lo || b > hi) return false;
        for (int k = 2; k <= more; ++k) {
            b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if (b < 0x80 || b > 0xBF) return false;
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// Walks what proto_to_json would write, without writing it.
class ReadBackCheck {
public:
    // `depth`: how many arrays and objects are open once this message's object is.
    bool message(const Message& m, int depth) {
        // The outermost object counts as 1. A message held directly by it is at 2, and a message
        // in one of its lists is at 3, as the list is a level too. The test comes before any
        // member is read, which also bounds the recursion.
        if (depth > base::kMaxJsonDepth) return false;
        const auto* descriptor = m.GetDescriptor();
        // The text of these types comes from the library and is not walked here, so the answer is
        // false even where that text would parse.
        if (descriptor->file()->package() == "google.protobuf") return false;
        const Reflection* r = m.GetReflection();
        for (int i = 0; i < descriptor->field_count(); ++i) {
            const FieldDescriptor* f = descriptor->field(i);
            // These two skips have to match those in for_each_picked_field. Otherwise the check
            // would judge members that are not written, or miss some that are.
            if (!f->is_repeated() && f->has_presence() && !r->HasField(m, f)) continue;
            if (secret_proto_field(f)) continue;  // never written
            // JSON names become object keys in the text, so they must be valid UTF-8 just like the
            // values.
            if (!valid_utf8(f->json_name())) return false;
            if (!f->is_repeated()) {
                if (!value(m, f, -1, depth)) return false;
                continue;
            }
            // An empty list or map still writes its brackets and so opens a level. That is why
            // this test stands before the element count is looked at.
            if (depth + 1 > base::kMaxJsonDepth) return false;
            const int n = r->FieldSize(m, f);
            if (f->is_map()) {
                const auto* key_field = f->message_type()->map_key();
                const auto* value_field = f->message_type()->map_value();
                for (int k = 0; k < n; ++k) {
                    const Message& entry = r->GetRepeatedMessage(m, f, k);
                    // Entries that a later duplicate key would replace are checked as well, which
                    // can only make the answer stricter.
                    if (!value(entry, key_field, -1, depth + 1) || !value(entry, value_field, -1, depth + 1))
                        return false;
                }
                continue;
            }
            // Elements of the other types cannot fail, so a long list of numbers is passed over
            // without visiting each one.
            if (f->cpp_type() != FieldDescriptor::CPPTYPE_STRING && f->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
                continue;
            for (int k = 0; k < n; ++k)
                if (!value(m, f, k, depth + 1)) return false;
        }
        return true;
    }

private:
    // A value written inside a container `depth` deep; only texts and messages can fail.
    bool value(const Message& m, const FieldDescriptor* f, int index, int depth) {
        const Reflection* r = m.GetReflection();
        const bool rep = index >= 0;
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE)
            return message(rep ? r->GetRepeatedMessage(m, f, index) : r->GetMessage(m, f), depth + 1);
        // Bytes are written as base64, which is plain ASCII whatever they contain, so only real
        // text goes on to the UTF-8 check.
        if (f->cpp_type() != FieldDescriptor::CPPTYPE_STRING || f->type() == FieldDescriptor::TYPE_BYTES) return true;
        std::string scratch;
        const std::string& text =
            rep ? r->GetRepeatedStringReference(m, f, index, &scratch) : r->GetStringReference(m, f, &scratch);
        return valid_utf8(text);
    }
};

// ---- values -----------------------------------------------------------------------------

using nlohmann::json;

// A number as the JSON reader reads its text: digits alone make an integer (unsigned unless
// negative) while they fit, anything else a double.
json number_from_text(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The text decides the type and not the C++ type it came from: a double 5.0 prints as 5 and
    // becomes an unsigned integer, -3.0 becomes a signed one, and 0.5 or 1e+05 stays a double. The
    // text must not be empty, as front() is read below.
    if (text.find_first_of(".eE") == std::string_view::npos) {
        if (text.front() == '-') {
            std::int64_t v = 0;
            if (auto [p, ec] = std::from_chars(begin, end, v); ec == std::errc() && p == end) return json(v);
        } else {
            std::uint64_t v = 0;
            if (auto [p, ec] = std::from_chars(begin, end, v); ec == std::errc() && p == end) return json(v);
        }
    }
    // Also reached by bare digits too large for 64 bits, where from_chars reports a range error
    // and the integer branch does not return.
    double v = 0;
    std::from_chars(begin, end, v);
    return json(v);
}

// Goes through the printed digits on purpose. A float 0.1 must become the double nearest to 0.1,
// as a reader of the text would get, while a direct conversion would give about 0.10000000149.
template <class F>
json float_value(F value) {
    if (std::isnan(value)) return json("NaN");
    if (std::isinf(value)) return json(value > 0 ? "Infinity" : "-Infinity");
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return number_from_text(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

// Follows the rule of number_from_text without making the text: 7 is stored as unsigned even when
// it comes from a signed field, and -7 as signed. Storing 7 as signed would give the value another
// JSON number type than the parsed one has.
template <class I>
json integer_value(I value) {
    if constexpr (std::is_signed_v<I>)
        if (value < 0) return json(static_cast<std::int64_t>(value));
    return json(static_cast<std::uint64_t>(value));
}

// Builds what the JSON reader makes of Printer's text, member by member.
class ValueBuilder {
public:
    std::string error;

    // Takes the same path as Printer::message, with the same visitor and the same order of tests,
    // but fills a value in place of text. When it returns false, `out` may be partly filled.
    bool message(json& out, const Message& m, const std::vector<JsonPick>* picks) {
        const auto* descriptor = m.GetDescriptor();
        if (descriptor->file()->package() == "google.protobuf") return well_known(out, m);
        // The object starts out empty even when `out` held something before, so a slot filled
        // twice keeps nothing of its first value. Its members are held sorted by name, while the
        // text has them in schema order.
        out = json::object();
        return for_each_picked_field(m, picks, [&](const FieldDescriptor* f, const std::vector<JsonPick>* inside) {
            // A later member with the same name replaces an earlier one, as in the reader.
            json& slot = out[f->json_name()];
            if (f->is_map()) return map(slot, m, f);
            if (f->is_repeated()) return repeated(slot, m, f);
            if (inside) return message(slot, m.GetReflection()->GetMessage(m, f), inside);
            return single(slot, m, f, -1);
        });
    }

private:
    // Only the library knows the JSON form of these types, so here the text is really written and
    // parsed back. The local printer's error must be copied before the printer goes away.
    bool well_known(json& out, const Message& m) {
        Printer printer;
        std::string text;
        if (!printer.well_known(text, m)) {
            error = printer.error;
            return false;
        }
        out = base::parse_json(text);
        return true;
    }

    bool repeated(json& out, const Message& m, const FieldDescriptor* f) {
        const int n = m.GetReflection()->FieldSize(m, f);
        out = json::array();
        // The array gets its full size first and each element is then built in its final place.
        // With no elements it stays [] and does not become null.
        auto& items = out.get_ref<json::array_t&>();
        items.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            if (!single(items[static_cast<std::size_t>(i)], m, f, i)) return false;
        return true;
    }

    bool map(json& out, const Message& m, const FieldDescriptor* f) {
        const Reflection* r = m.GetReflection();
        const int n = r->FieldSize(m, f);
        const auto* key_field = f->message_type()->map_key();
        const auto* value_field = f->message_type()->map_value();
        out = json::object();
        for (int i = 0; i < n; ++i) {
            const Message& entry = r->GetRepeatedMessage(m, f, i);
            std::string key;
            if (key_field->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
                // The key goes in unescaped, because a JSON value holds plain text and escapes
                // belong only to the written form.
                key = entry.GetReflection()->GetString(entry, key_field);
            } else {
                Printer printer;
                if (!printer.single(key, entry, key_field, -1)) {
                    error = printer.error;
                    return false;
                }
                // Integer and bool keys use the printer's form so both outputs agree. The quotes
                // it puts round 64-bit keys are taken off, as they would otherwise become part of
                // the key.
                if (key.front() == '"') key = key.substr(1, key.size() - 2);
            }
            // A repeated key finds the slot of the earlier entry, and `single` assigns over it, so
            // the later entry wins as it does in the printed map.
            if (!single(out[key], entry, value_field, -1)) return false;
        }
        return true;
    }

    bool single(json& out, const Message& m, const FieldDescriptor* f, int index) {
        const Reflection* r = m.GetReflection();
        const bool rep = index >= 0;
        switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            out = integer_value(rep ? r->GetRepeatedInt32(m, f, index) : r->GetInt32(m, f));
            return true;
        case FieldDescriptor::CPPTYPE_UINT32:
            out = integer_value(rep ? r->GetRepeatedUInt32(m, f, index) : r->GetUInt32(m, f));
            return true;
        case FieldDescriptor::CPPTYPE_INT64:
            // The text has 64-bit integers in quotes, so a reader gets strings: 42 becomes the
            // string "42" and not a number.
            out = std::to_string(rep ? r->GetRepeatedInt64(m, f, index) : r->GetInt64(m, f));
            return true;
        case FieldDescriptor::CPPTYPE_UINT64:
            out = std::to_string(rep ? r->GetRepeatedUInt64(m, f, index) : r->GetUInt64(m, f));
            return true;
        case FieldDescriptor::CPPTYPE_FLOAT:
            out = float_value(rep ? r->GetRepeatedFloat(m, f, index) : r->GetFloat(m, f));
            return true;
        case FieldDescriptor::CPPTYPE_DOUBLE:
            out = float_value(rep ? r->GetRepeatedDouble(m, f, index) : r->GetDouble(m, f));
            return true;
        case FieldDescriptor::CPPTYPE_BOOL:
            out = rep ? r->GetRepeatedBool(m, f, index) : r->GetBool(m, f);
            return true;
        case FieldDescriptor::CPPTYPE_ENUM: {
            const int number = rep ? r->GetRepeatedEnumValue(m, f, index) : r->GetEnumValue(m, f);
            // As in the printer, NullValue must be tested before the name lookup, or the value
            // would become the enum's name as a string.
            if (f->enum_type()->full_name() == "google.protobuf.NullValue")
                out = nullptr;
            else if (const auto* value = f->enum_type()->FindValueByNumber(number))
                out = value->name();
            else
                out = integer_value(number);
            return true;
        }
        case FieldDescriptor::CPPTYPE_STRING: {
            std::string scratch;
            const std::string& text =
                rep ? r->GetRepeatedStringReference(m, f, index, &scratch) : r->GetStringReference(m, f, &scratch);
            if (f->type() == FieldDescriptor::TYPE_BYTES) {
                std::string quoted;
                append_base64(quoted, text);
                // append_base64 adds quotes for the text form, and the value must not contain
                // them. Even empty bytes give two quote characters, so the subtraction cannot wrap
                // round.
                out = quoted.substr(1, quoted.size() - 2);
            } else {
                out = text;
            }
            return true;
        }
        case FieldDescriptor::CPPTYPE_MESSAGE:
            return message(out, rep ? r->GetRepeatedMessage(m, f, index) : r->GetMessage(m, f), nullptr);
        }
        error = "unsupported field type in " + f->full_name();
        return false;
    }
};

}  // namespace

// ---- entry points -----------------------------------------------------------------------

Result<nlohmann::json> proto_to_json_value(const Message& message) {
    // Neither the UTF-8 nor the depth condition is tested here. A caller who needs the value to
    // equal the parsed text has to ask json_text_reads_back first.
    ValueBuilder builder;
    json out;
    if (!builder.message(out, message, nullptr)) return fail(builder.error);
    return out;
}

Result<nlohmann::json> proto_to_json_value_picked(const Message& message, const std::vector<JsonPick>& picks) {
    ValueBuilder builder;
    json out;
    if (!builder.message(out, message, &picks)) return fail(builder.error);
    return out;
}

Result<std::string> proto_to_json(const Message& message) {
    Printer printer;
    std::string out;
    // Only a starting capacity that saves early reallocations; longer texts grow as usual. The
    // picked form starts with less.
    out.reserve(4096);
    if (!printer.message(out, message)) return fail(printer.error);
    return out;
}

Result<std::string> proto_to_json_picked(const Message& message, const std::vector<JsonPick>& picks) {
    Printer printer;
    std::string out;
    out.reserve(512);
    if (!printer.message(out, message, &picks)) return fail(printer.error);
    return out;
}

// Starts at 1 because the message's own object is already open when its members are walked. The
// whole message is judged, so a bad string in a member that no pick names also gives false.
bool json_text_reads_back(const Message& message) { return ReadBackCheck{}.message(message, 1); }

}  // namespace device
