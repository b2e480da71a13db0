// Batches of samples handed over by the interface as JSON text, decoded strictly, then stored.
//
// The divisions of this file, in order:
//   fields                   the members of a telemetry and a ping record, in declared order
//   tokens                   a JSON token as the decoder sees it, and its naming in failures
//   decoder                  the array of records (objects or arrays), one record, one field,
//                            any value, numbers, strings; each failure with its line and column
//   decoding and inserting   decode_telemetry_samples, decode_ping_samples and the two batch
//                            inserts

#include "store/batch.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

namespace store {

// ---- fields -----------------------------------------------------------------------------

namespace {

// The req kinds must be present and not null. The opt kinds take null or absence, and both end as
// an empty Scalar. Integer kinds refuse a number written with a fraction or exponent, while
// opt_f64 takes integers too.
enum class Kind { req_i64, opt_i64, opt_f64, req_text, opt_text, req_bool };

// The index of a spec in its table is also the index of its value in a decoded row. The two decode
// functions read rows by number, so moving or adding a field means changing them as well.
struct FieldSpec {
    std::string_view key;
    Kind kind;
};

// Field order is the record's declared order (also the order of the array form).
constexpr std::array<FieldSpec, 12> telemetry_fields{{
    {"timestamp", Kind::req_i64},
    {"sessionId", Kind::opt_text},
    {"download", Kind::opt_f64},
    {"upload", Kind::opt_f64},
    {"latency", Kind::opt_f64},
    {"dropRate", Kind::opt_f64},
    {"power", Kind::opt_f64},
    {"satellites", Kind::opt_i64},
    {"obstruction", Kind::opt_f64},
    {"gpsLat", Kind::opt_f64},
    {"gpsLon", Kind::opt_f64},
    {"gpsAlt", Kind::opt_f64},
}};

// A ping is refused without timestamp, address, targetKey or success. The other four members may
// be null, or left out in the object form.
constexpr std::array<FieldSpec, 8> ping_fields{{
    {"timestamp", Kind::req_i64},
    {"sessionId", Kind::opt_text},
    {"address", Kind::req_text},
    {"targetKey", Kind::req_text},
    {"service", Kind::opt_text},
    {"location", Kind::opt_text},
    {"latencyMs", Kind::opt_f64},
    {"success", Kind::req_bool},
}};

using Scalar = std::variant<std::monostate, std::int64_t, double, std::string, bool>;

// ---- tokens -----------------------------------------------------------------------------

// A decoded JSON token as the record decoder sees it; arrays and objects inside a field are
// only checked for syntax and named.
struct Token {
    // The type tells which member below holds the value. Zero is a pos_int even when written as
    // -0, so neg_int is strictly below zero. A sequence or map carries no contents.
    enum Type { null, boolean, pos_int, neg_int, floating, string, sequence, map } type = null;
    bool b = false;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
    std::string s;
};

// Fixed notation of a double can run to over 300 characters, hence the large buffer.
std::string float_text(double v) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string out = ec == std::errc() ? std::string(buf, end) : std::string("?");
    // A whole number gets ".0" so that a message shows it as a float: 3 becomes "3.0". The search
    // for n or i leaves "nan" and "inf" without that ending.
    if (out.find('.') == std::string::npos && out.find_first_of("ni") == std::string::npos) out += ".0";
    return out;
}

// Names the token for the "invalid type" and "invalid value" messages, with its value where the
// token keeps one.
std::string describe(const Token& t) {
    switch (t.type) {
        case Token::null: return "null";
        case Token::boolean: return std::string("boolean `") + (t.b ? "true" : "false") + "`";
        case Token::pos_int: return "integer `" + std::to_string(t.u) + "`";
        case Token::neg_int: return "integer `" + std::to_string(t.i) + "`";
        case Token::floating: return "floating point `" + float_text(t.f) + "`";
        case Token::string: return "string \"" + t.s + "\"";
        case Token::sequence: return "sequence";
        case Token::map: return "map";
    }
    return "value";
}

// ---- decoder ----------------------------------------------------------------------------

class Decoder {
public:
    // Keeps a view and no copy, so the text must outlive the decoder. The position only moves
    // forward, which makes a decoder good for one pass.
    explicit Decoder(std::string_view text) : s_(text) {}

    // Decodes the whole text as one list and returns a row of N values per record, in table order.
    // Each level reads from the shared position and leaves it behind what it consumed: records()
    // calls record(), which calls field(), which calls value(). The first failure ends the
    // decoding, and the rows read so far are dropped.
    template <std::size_t N>
    Result<std::vector<std::vector<Scalar>>> records(const std::array<FieldSpec, N>& fields,
                                                     std::string_view struct_name) {
        std::vector<std::vector<Scalar>> out;
        skip_ws();
        if (at_end()) return err("EOF while parsing a value");
        if (peek() != '[') {
            auto t = value(0);
            if (!t) return fail(t.error());
            return err("invalid type: " + describe(*t) + ", expected a sequence");
        }
        ++pos_;
        bool first = true;
        for (;;) {
            skip_ws();
            if (at_end()) return err("EOF while parsing a list");
            // An empty list ends here and gives no rows, which is not a failure. After a record,
            // the closing bracket is taken at the foot of the loop instead.
            if (peek() == ']') {
                if (!first) return err("trailing comma");
                ++pos_;
                break;
            }
            if (!first) {
                if (peek() != ',') return err("expected `,` or `]`");
                ++pos_;
                skip_ws();
                if (!at_end() && peek() == ']') return err("trailing comma");
            }
            first = false;
            auto rec = record(fields, struct_name);
            if (!rec) return fail(rec.error());
            out.push_back(std::move(*rec));
            skip_ws();
            if (at_end()) return err("EOF while parsing a list");
            if (peek() == ']') {
                ++pos_;
                break;
            }
        }
        skip_ws();
        // Only whitespace may follow the list. For "[] x" the failure names column 4, the place of
        // the x.
        if (!at_end()) return err_next("trailing characters");
        return out;
    }

private:
    // Bounds the recursion of value(), so deeply nested input ends in an error and not in an
    // exhausted stack. The starting depth passed in stands for the levels already open around the
    // value; depth 128 is still read, 129 is refused.
    static constexpr int max_depth = 128;

    bool at_end() const { return pos_ >= s_.size(); }
    // There is no bounds check here; at_end() must be false before a call.
    char peek() const { return s_[pos_]; }
    void skip_ws() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
    }

    // Position of the last character read (1-based line and column; column 0 before any).
    std::string where(std::size_t p) const {
        std::size_t line = 1, line_start = 0;
        for (std::size_t k = 0; k < p && k < s_.size(); ++k)
            if (s_[k] == '\n') {
                ++line;
                line_start = k + 1;
            }
        return " at line " + std::to_string(line) + " column " + std::to_string(p - line_start);
    }
    std::unexpected<std::string> err(const std::string& msg) const { return fail(msg + where(pos_)); }
    // For errors found at a character not yet consumed.
    std::unexpected<std::string> err_next(const std::string& msg) const {
        // The cap keeps a failure at the end of the text from naming a column past the last byte.
        return fail(msg + where(std::min(pos_ + 1, s_.size())));
    }

    // Accepts a record as an object, with its members in any order, or as an array in table order.
    // Both forms yield the same row, so callers cannot tell them apart.
    template <std::size_t N>
    Result<std::vector<Scalar>> record(const std::array<FieldSpec, N>& fields, std::string_view struct_name) {
        // Each value starts empty, so an optional member that is left out reads the same as one
        // given as null.
        std::vector<Scalar> vals(N);
        if (peek() == '{') {
            ++pos_;
            // Needed beside the values, because a null member leaves its value empty and would
            // look as if its key had not come yet.
            std::array<bool, N> seen{};
            bool first = true;
            for (;;) {
                skip_ws();
                if (at_end()) return err("EOF while parsing an object");
                if (peek() == '}') {
                    if (!first) return err_next("trailing comma");
                    ++pos_;
                    break;
                }
                if (!first) {
                    if (peek() != ',') return err_next("expected `,` or `}`");
                    ++pos_;
                    skip_ws();
                    if (at_end()) return err("EOF while parsing an object");
                    if (peek() == '}') return err_next("trailing comma");
                }
                first = false;
                if (peek() != '"') return err_next("key must be a string");
                ++pos_;
                auto key = string_body();
                if (!key) return fail(key.error());
                skip_ws();
                if (at_end()) return err("EOF while parsing an object");
                if (peek() != ':') return err_next("expected `:`");
                ++pos_;
                skip_ws();
                // N stands for no match. Keys are compared after their escapes are decoded, and
                // case counts.
                std::size_t idx = N;
                for (std::size_t k = 0; k < N; ++k)
                    if (fields[k].key == *key) idx = k;
                // The value of an unknown key must still be valid JSON, but it is then dropped.
                // Unknown keys may therefore appear, even twice, without failing the record.
                if (idx == N) {
                    if (auto t = value(1); !t) return fail(t.error());
                } else {
                    // A repeated known key is refused, so neither its first nor its last value
                    // wins silently.
                    if (seen[idx]) return err("duplicate field `" + *key + "`");
                    seen[idx] = true;
                    auto v = field(fields[idx].kind);
                    if (!v) return fail(v.error());
                    vals[idx] = std::move(*v);
                }
                skip_ws();
                if (at_end()) return err("EOF while parsing an object");
                if (peek() == '}') {
                    ++pos_;
                    break;
                }
            }
            // Runs only once the object is closed, since members come in any order. The first gap
            // in table order is reported: an empty telemetry object gives "missing field
            // `timestamp`".
            for (std::size_t k = 0; k < N; ++k) {
                bool required = fields[k].kind == Kind::req_i64 || fields[k].kind == Kind::req_text ||
                                fields[k].kind == Kind::req_bool;
                if (required && !seen[k]) return err("missing field `" + std::string(fields[k].key) + "`");
            }
            return vals;
        }
        if (peek() == '[') {
            ++pos_;
            // The array form has no names, so all N elements must be there and an optional one is
            // skipped by writing null. A telemetry record [1,null] stops at k = 2 with "invalid
            // length 2, expected struct TelemetrySample with 12 elements".
            std::string expected = "struct " + std::string(struct_name) + " with " + std::to_string(N) + " elements";
            for (std::size_t k = 0; k < N; ++k) {
                skip_ws();
                if (at_end()) return err("EOF while parsing a list");
                if (k > 0) {
                    if (peek() == ']') {
                        ++pos_;
                        return err("invalid length " + std::to_string(k) + ", expected " + expected);
                    }
                    if (peek() != ',') return err_next("expected `,` or `]`");
                    ++pos_;
                    skip_ws();
                    if (at_end()) return err("EOF while parsing a list");
                } else if (peek() == ']') {
                    ++pos_;
                    return err("invalid length 0, expected " + expected);
                }
                auto v = field(fields[k].kind);
                if (!v) return fail(v.error());
                vals[k] = std::move(*v);
            }
            skip_ws();
            if (at_end()) return err("EOF while parsing a list");
            // Elements beyond the N-th are refused too, so a comma at this point is already a
            // failure.
            if (peek() != ']') return err_next("trailing characters");
            ++pos_;
            return vals;
        }
        auto t = value(1);
        if (!t) return fail(t.error());
        return err("invalid type: " + describe(*t) + ", expected struct " + std::string(struct_name));
    }

    // Reads the value first and checks its type after, so a syntax error takes precedence over a
    // type error.
    Result<Scalar> field(Kind kind) {
        auto t = value(2);
        if (!t) return fail(t.error());
        const Token& v = *t;
        const bool optional = kind == Kind::opt_i64 || kind == Kind::opt_f64 || kind == Kind::opt_text;
        // Null for a required kind is not caught here. It falls through to the type failures
        // below, as in "invalid type: null, expected i64".
        if (v.type == Token::null && optional) return Scalar{};
        switch (kind) {
            case Kind::req_i64:
            case Kind::opt_i64:
                if (v.type == Token::neg_int) return Scalar{v.i};
                if (v.type == Token::pos_int) {
                    // A pos_int can be as large as 2^64 - 1, about twice what the signed type
                    // holds. 9223372036854775807 passes and 9223372036854775808 fails here;
                    // without this check the cast would turn it negative.
                    if (v.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                        return err("invalid value: " + describe(v) + ", expected i64");
                    return Scalar{static_cast<std::int64_t>(v.u)};
                }
                return err("invalid type: " + describe(v) + ", expected i64");
            case Kind::opt_f64:
                if (v.type == Token::floating) return Scalar{v.f};
                // Integers are widened, so 20 and 20.0 store the same value. Above 2^53 the
                // conversion may round.
                if (v.type == Token::pos_int) return Scalar{static_cast<double>(v.u)};
                if (v.type == Token::neg_int) return Scalar{static_cast<double>(v.i)};
                return err("invalid type: " + describe(v) + ", expected f64");
            case Kind::req_text:
            case Kind::opt_text:
                if (v.type == Token::string) return Scalar{v.s};
                return err("invalid type: " + describe(v) + ", expected a string");
            case Kind::req_bool:
                if (v.type == Token::boolean) return Scalar{v.b};
                return err("invalid type: " + describe(v) + ", expected a boolean");
        }
        return Scalar{};
    }

    // One JSON value; arrays and objects are checked and skipped.
    Result<Token> value(int depth) {
        skip_ws();
        if (at_end()) return err("EOF while parsing a value");
        if (depth > max_depth) return err("recursion limit exceeded");
        Token t;
        char c = peek();
        if (c == '"') {
            ++pos_;
            auto s = string_body();
            if (!s) return fail(s.error());
            t.type = Token::string;
            t.s = std::move(*s);
            return t;
        }
        if (c == '[' || c == '{') {
            const char close = c == '[' ? ']' : '}';
            ++pos_;
            t.type = c == '[' ? Token::sequence : Token::map;
            const char* eof = c == '[' ? "EOF while parsing a list" : "EOF while parsing an object";
            bool first = true;
            for (;;) {
                skip_ws();
                if (at_end()) return err(eof);
                if (peek() == close) {
                    if (!first) return err_next("trailing comma");
                    ++pos_;
                    return t;
                }
                if (!first) {
                    if (peek() != ',') return err_next(c == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
                    ++pos_;
                    skip_ws();
                    if (at_end()) return err(eof);
                    if (peek() == close) return err_next("trailing comma");
                }
                first = false;
                // Keys inside a skipped object are checked for syntax only, so duplicates pass
                // here, unlike in the record itself.
                if (c == '{') {
                    if (peek() != '"') return err_next("key must be a string");
                    ++pos_;
                    if (auto k = string_body(); !k) return fail(k.error());
                    skip_ws();
                    if (at_end()) return err(eof);
                    if (peek() != ':') return err_next("expected `:`");
                    ++pos_;
                }
                if (auto inner = value(depth + 1); !inner) return fail(inner.error());
                skip_ws();
                if (at_end()) return err(eof);
                if (peek() == close) {
                    ++pos_;
                    return t;
                }
            }
        }
        // The first letter fixes the word, and the rest must match letter by letter. Text that
        // goes on after the word, as in truex, is left for the caller, which finds the x where it
        // expects a separator or the end.
        if (c == 't' || c == 'f' || c == 'n') {
            std::string_view word = c == 't' ? "true" : c == 'f' ? "false" : "null";
            for (char w : word) {
                if (at_end()) return err("EOF while parsing a value");
                if (peek() != w) return err_next("expected ident");
                ++pos_;
            }
            if (c == 'n') {
                t.type = Token::null;
            } else {
                t.type = Token::boolean;
                t.b = c == 't';
            }
            return t;
        }
        if (c == '-' || (c >= '0' && c <= '9')) return number();
        return err_next("expected value");
    }

    // Walks the JSON number grammar by hand and then converts exactly the text it accepted. The
    // conversion alone would be too lenient, since from_chars also takes forms such as 01.
    Result<Token> number() {
        const std::size_t start = pos_;
        bool neg = false;
        if (peek() == '-') {
            neg = true;
            ++pos_;
        }
        auto digit = [&] { return !at_end() && peek() >= '0' && peek() <= '9'; };
        if (!digit()) return at_end() ? err("EOF while parsing a value") : err_next("invalid number");
        // A leading zero must stand alone before the fraction or exponent: 0 and 0.5 pass, 01 does
        // not.
        if (peek() == '0') {
            ++pos_;
            if (digit()) return err_next("invalid number");
        } else {
            while (digit()) ++pos_;
        }
        // Decided by the notation and not by the value: 1.0 and 1e3 are floats, and an integer
        // field refuses them.
        bool integral = true;
        if (!at_end() && peek() == '.') {
            integral = false;
            ++pos_;
            if (!digit()) return at_end() ? err("EOF while parsing a value") : err_next("invalid number");
            while (digit()) ++pos_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            integral = false;
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (!digit()) return at_end() ? err("EOF while parsing a value") : err_next("invalid number");
            while (digit()) ++pos_;
        }
        std::string_view text = s_.substr(start, pos_ - start);
        Token t;
        if (integral) {
            // The sign is cut off because from_chars takes no minus for an unsigned type. Reading
            // the magnitude unsigned also makes room for the full 64 bits.
            std::string_view mag = neg ? text.substr(1) : text;
            std::uint64_t u = 0;
            auto [p, ec] = std::from_chars(mag.data(), mag.data() + mag.size(), u);
            if (ec == std::errc() && p == mag.data() + mag.size()) {
                if (!neg) {
                    t.type = Token::pos_int;
                    t.u = u;
                    return t;
                }
                // The negative range reaches one further than the positive, so a magnitude of 2^63
                // is allowed. The unsigned subtraction wraps: for 5 it gives 2^64 - 5, which the
                // cast turns into -5. This also yields the lowest value without a signed overflow.
                // A larger magnitude goes on to the float reading.
                if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
                    t.type = Token::neg_int;
                    t.i = u == 0 ? 0 : static_cast<std::int64_t>(0 - u);
                    if (u == 0) {
                        t.type = Token::pos_int;
                        t.u = 0;
                    }
                    return t;
                }
            }
            // Integers too large for 64 bits are read as floats.
        }
        double d = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
        // A number too large for a double, such as 1e400, is a failure and does not become
        // infinity.
        if (ec == std::errc::result_out_of_range) return err("number out of range");
        if (ec != std::errc() || p != text.data() + text.size()) return err("invalid number");
        t.type = Token::floating;
        t.f = d;
        return t;
    }

    // Encodes one code point in one to four bytes, six bits in each byte after the first. 0xE9
    // takes the second branch: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9. Surrogate halves must
    // be joined before the call, as string_body() does.
    static void append_utf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Reads exactly four hex digits after the u, in either case, shifting the earlier ones up by
    // 16 each time: 00e9 gives 233.
    Result<std::uint32_t> hex4() {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            if (at_end()) return err("EOF while parsing a string");
            char h = peek();
            int d = (h >= '0' && h <= '9') ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
            if (d < 0) return err_next("invalid escape");
            v = v * 16 + static_cast<std::uint32_t>(d);
            ++pos_;
        }
        return v;
    }

    // The rest of a string after its opening quote.
    Result<std::string> string_body() {
        std::string out;
        for (;;) {
            if (at_end()) return err("EOF while parsing a string");
            char c = peek();
            // The character is consumed before it is judged, so err() names its own column.
            ++pos_;
            if (c == '"') return out;
            // Where char is signed, the bytes of UTF-8 text beyond ASCII are negative. Without the
            // cast they would count as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return err("control character (\\u0000-\\u001F) found while parsing a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_end()) return err("EOF while parsing a string");
            char e = peek();
            ++pos_;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    auto cp = hex4();
                    if (!cp) return fail(cp.error());
                    std::uint32_t v = *cp;
                    if (v >= 0xDC00 && v <= 0xDFFF) return err("lone leading surrogate in hex escape");
                    if (v >= 0xD800 && v <= 0xDBFF) {
                        if (pos_ + 1 >= s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
                            return err("unexpected end of hex escape");
                        pos_ += 2;
                        auto lo = hex4();
                        if (!lo) return fail(lo.error());
                        if (*lo < 0xDC00 || *lo > 0xDFFF) return err("lone leading surrogate in hex escape");
                        // Each half carries ten bits, and the pair counts from 0x10000. For D83D
                        // and DE00 that is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                        v = 0x10000 + ((v - 0xD800) << 10) + (*lo - 0xDC00);
                    }
                    append_utf8(out, v);
                    break;
                }
                default: return err("invalid escape");
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// An empty Scalar gives nullopt, but so does one of another type, without any failure. T must
// therefore be the type that field() stores for the kind: opt<double> on an opt_i64 field would
// lose every value.
template <class T>
std::optional<T> opt(const Scalar& v) {
    if (const T* p = std::get_if<T>(&v)) return *p;
    return std::nullopt;
}

}  // namespace

// ---- decoding and inserting -------------------------------------------------------------

Result<std::vector<TelemetrySample>> decode_telemetry_samples(std::string_view text) {
    auto rows = Decoder(text).records(telemetry_fields, "TelemetrySample");
    if (!rows) return fail(rows.error());
    std::vector<TelemetrySample> out;
    out.reserve(rows->size());
    for (const auto& v : *rows) {
        TelemetrySample s;
        // The get cannot throw, because a row exists only if its required fields were present with
        // the right type. Optional fields go through opt(), since their Scalar may be empty.
        s.timestamp = std::get<std::int64_t>(v[0]);
        s.session_id = opt<std::string>(v[1]);
        s.download = opt<double>(v[2]);
        s.upload = opt<double>(v[3]);
        s.latency = opt<double>(v[4]);
        s.drop_rate = opt<double>(v[5]);
        s.power = opt<double>(v[6]);
        s.satellites = opt<std::int64_t>(v[7]);
        s.obstruction = opt<double>(v[8]);
        s.gps_lat = opt<double>(v[9]);
        s.gps_lon = opt<double>(v[10]);
        s.gps_alt = opt<double>(v[11]);
        out.push_back(std::move(s));
    }
    return out;
}

Result<std::vector<PingSample>> decode_ping_samples(std::string_view text) {
    // The name passed here appears only in failure messages; the table decides what is read.
    auto rows = Decoder(text).records(ping_fields, "PingSample");
    if (!rows) return fail(rows.error());
    std::vector<PingSample> out;
    out.reserve(rows->size());
    for (const auto& v : *rows) {
        PingSample s;
        s.timestamp = std::get<std::int64_t>(v[0]);
        s.session_id = opt<std::string>(v[1]);
        s.address = std::get<std::string>(v[2]);
        s.target_key = std::get<std::string>(v[3]);
        s.service = opt<std::string>(v[4]);
        s.location = opt<std::string>(v[5]);
        s.latency_ms = opt<double>(v[6]);
        // Only a JSON true or false gets this far; field() has already refused 1 or "true".
        s.success = std::get<bool>(v[7]);
        out.push_back(std::move(s));
    }
    return out;
}

Result<std::size_t> insert_telemetry_batch(Database& db, const std::string& device_id, std::string_view samples_json) {
    // The whole text is decoded before the database is touched, so one bad record keeps the entire
    // batch from being stored. An empty list is passed on as zero samples.
    auto samples = decode_telemetry_samples(samples_json);
    if (!samples) return fail("Invalid samples JSON: " + samples.error());
    return insert_telemetry_samples(db, device_id, *samples);
}

Result<std::size_t> insert_ping_batch(Database& db, const std::string& device_id, std::string_view samples_json) {
    auto samples = decode_ping_samples(samples_json);
    // The prefix differs from the telemetry one, so a message shows which kind of batch was
    // refused. Failures of the insert itself are returned without it.
    if (!samples) return fail("Invalid ping samples JSON: " + samples.error());
    return insert_ping_samples(db, device_id, *samples);
}

}  // namespace store
