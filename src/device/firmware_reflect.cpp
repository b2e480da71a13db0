/*
 * Obtains a device's schema by gRPC server reflection, encoding and decoding the reflection
 * messages by hand at wire-format level. resolve_report_schema looks in a process-wide cache
 * first; otherwise reflect_descriptor_files walks the files, opening a new Exchange for each
 * request, and the result is encoded, fingerprinted and built into a schema. If a step fails, the
 * embedded schema takes its place. The caller blocks on a future while gRPC threads run the
 * Exchange, which owns itself until its stream is done, because a caller that times out leaves
 * earlier. The cache's mutex is not held during network traffic.
 */
#include "device/firmware_reflect.hpp"

#include <cstdio>
#include <future>
#include <mutex>
#include <set>
#include <unordered_map>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/wire_format_lite.h>
#include <grpcpp/generic/generic_stub.h>
#include <openssl/sha.h>

#include "base/handoff.hpp"
#include "base/utf8.hpp"
#include "device/background.hpp"
#include "device/grpc_status.hpp"

namespace device {

namespace {

using google::protobuf::internal::WireFormatLite;
namespace pbio = google::protobuf::io;

constexpr const char* reflection_method = "/grpc.reflection.v1alpha.ServerReflection/ServerReflectionInfo";
constexpr const char* device_service_symbol = "SpaceX.API.Device.Device";
constexpr std::size_t max_files = 256;
constexpr auto exchange_limit = std::chrono::seconds(10);

// Writes a request with a single string field, where `kind` is the field number: kind 4 with the
// name "abc" gives the bytes 22 03 61 62 63, that is tag (4 << 3 | 2), length, text.
std::string encode_request(int kind, const std::string& name) {
    std::string out;
    {
        // The inner scope matters: the streams give back unused buffer space when destroyed, so
        // `out` has its final length only after the closing brace.
        pbio::StringOutputStream stream(&out);
        pbio::CodedOutputStream coded(&stream);
        coded.WriteTag(WireFormatLite::MakeTag(kind, WireFormatLite::WIRETYPE_LENGTH_DELIMITED));
        coded.WriteVarint32(static_cast<std::uint32_t>(name.size()));
        coded.WriteString(name);
    }
    return out;
}

bool read_length_delimited(pbio::CodedInputStream& in, std::string& out) {
    std::uint32_t length = 0;
    // A length beyond the int range turns negative in the cast, and ReadString rejects it, as it
    // does a length past the end of the input.
    return in.ReadVarint32(&length) && in.ReadString(&out, static_cast<int>(length));
}

// Reads a whole message, calling `field` for each tag; false on any wire-format fault.
template <class F>
bool read_message(std::string_view bytes, F&& field) {
    pbio::CodedInputStream in(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    while (true) {
        // ReadTag returns 0 at the end of the input but also for a tag it cannot read, so the
        // position check after the loop treats stopping short of the last byte as a fault. Empty
        // input counts as a valid message without fields.
        const auto tag = in.ReadTag();
        if (tag == 0) break;
        if (WireFormatLite::GetTagWireType(tag) > 5) return false;
        if (!field(in, tag)) return false;
    }
    return in.CurrentPosition() == static_cast<int>(bytes.size());
}

// The stream's one exchange, kept alive until gRPC is done with it.
class Exchange final : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer> {
public:
    // Keeps itself alive through `self` until gRPC reports the stream done.
    std::future<Result<std::string>> start(std::shared_ptr<Exchange> self, std::shared_ptr<DeviceChannel> channel,
                                           const std::string& request) {
        // This reference cycle keeps the reactor alive while gRPC holds a bare pointer to it;
        // OnDone breaks it.
        self_ = std::move(self);
        channel_ = std::move(channel);
        auto result = promise_.get_future();
        grpc::Slice slice(request);
        request_ = grpc::ByteBuffer(&slice, 1);
        channel_->stub->PrepareBidiStreamingCall(&context_, reflection_method, grpc::StubOptions(), this);
        // Operations started before StartCall are queued until it runs. StartWriteLast also closes
        // the sending side, so the stream carries one request. Both buffers are members because
        // gRPC uses them after this function has returned.
        StartWriteLast(&request_, grpc::WriteOptions());
        StartRead(&response_);
        base::handed_over(this);
        StartCall();
        return result;
    }

    // Only asks for cancellation: OnDone still follows later and fulfils a promise that the
    // timed-out caller no longer reads.
    void cancel() { context_.TryCancel(); }

    void OnReadDone(bool ok) override {
        base::taken_back(this);
        if (ok) {
            std::vector<grpc::Slice> slices;
            std::string bytes;
            if (response_.Dump(&slices).ok())
                for (const auto& s : slices) bytes.append(reinterpret_cast<const char*>(s.begin()), s.size());
            answer_ = std::move(bytes);
            base::handed_over(this);
            context_.TryCancel();  // later answers are not read
        }
    }

    void OnWriteDone(bool) override {}

    void OnDone(const grpc::Status& status) override {
        base::taken_back(this);
        // The answer is tested before the status, because OnReadDone cancels the stream once it
        // has one and the status may then be a cancellation although the exchange succeeded.
        if (answer_)
            promise_.set_value(std::move(*answer_));
        else if (!status.ok())
            promise_.set_value(fail(status_code_name(static_cast<int>(status.error_code()))));
        else
            promise_.set_value(fail("no reflection answer"));
        // The exchange, and with it maybe the last hold on a replaced channel, is let go off
        // the gRPC thread; nothing here touches it after this.
        release_in_background(std::move(self_));
    }

private:
    grpc::ClientContext context_;
    grpc::ByteBuffer request_;
    grpc::ByteBuffer response_;
    // Empty means no message arrived, which differs from a message of zero bytes; the latter
    // decodes to the variant `none`.
    std::optional<std::string> answer_;
    std::promise<Result<std::string>> promise_;
    // A timed-out exchange outlives its caller: it keeps the channel it started on until done.
    std::shared_ptr<DeviceChannel> channel_;
    std::shared_ptr<Exchange> self_;
};

std::shared_ptr<const DeviceSchema> endpoint_pool(ReportTarget target) {
    // The endpoint's pool lives for the whole process; the handle does not own it.
    const DeviceSchema& pool = force_descriptor_pool(report_target_endpoint(target));
    // The empty deleter lets embedded and reflected schemas share one pointer type in
    // ReportSchema.
    return std::shared_ptr<const DeviceSchema>(&pool, [](const DeviceSchema*) {});
}

struct CacheKeyHash {
    std::size_t operator()(const std::pair<ReportTarget, std::string>& key) const {
        // The target contributes 0 or 1, so the same version string on dish and router gives
        // hashes that differ in the lowest bit.
        return std::hash<std::string>()(key.second) ^ static_cast<std::size_t>(key.first);
    }
};

// `lock` guards `map`. Entries are not removed, so the map grows by one for each new pair of
// target and version; callers share the immutable schemas.
struct ReflectionCache {
    std::mutex lock;
    std::unordered_map<std::pair<ReportTarget, std::string>, std::shared_ptr<const ReportSchema>, CacheKeyHash> map;
};

ReflectionCache& reflection_pool_cache() {
    // Released from its owner on purpose: with no destructor run at exit, the cache stays usable
    // until the process ends.
    static ReflectionCache* cache = std::make_unique<ReflectionCache>().release();
    return *cache;
}

}  // namespace

std::string report_target_name(ReportTarget target) { return target == ReportTarget::Dish ? "Dish" : "Router"; }

DeviceEndpoint& report_target_endpoint(ReportTarget target) {
    return target == ReportTarget::Dish ? dish_endpoint : router_endpoint;
}

std::string schema_fingerprint(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 6; ++i) {
        // Each byte gives two digits, high half first: 0xa7 becomes "a7", so six bytes make twelve
        // characters.
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

Result<ReflectionAnswer> decode_reflection_response(std::string_view bytes) {
    ReflectionAnswer answer;
    bool ok = read_message(bytes, [&](pbio::CodedInputStream& in, std::uint32_t tag) {
        const int number = static_cast<int>(WireFormatLite::GetTagFieldNumber(tag));
        const bool delimited = WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED;
        if ((number != 4 && number != 7) || !delimited) return WireFormatLite::SkipField(&in, tag);
        std::string inner;
        if (!read_length_delimited(in, inner)) return false;
        if (number == 4) {
            // Fields 4 and 7 are alternatives, and the last kind seen wins: an error after files
            // discards the files. A repeat of the same kind merges instead, so two field 4 entries
            // add up their files.
            if (answer.variant != ReflectionAnswer::Variant::files) answer = ReflectionAnswer{};
            answer.variant = ReflectionAnswer::Variant::files;
            return read_message(inner, [&](pbio::CodedInputStream& f, std::uint32_t t) {
                if (WireFormatLite::GetTagFieldNumber(t) == 1 &&
                    WireFormatLite::GetTagWireType(t) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
                    std::string file;
                    if (!read_length_delimited(f, file)) return false;
                    answer.files.push_back(std::move(file));
                    return true;
                }
                return WireFormatLite::SkipField(&f, t);
            });
        }
        if (answer.variant != ReflectionAnswer::Variant::error) answer = ReflectionAnswer{};
        answer.variant = ReflectionAnswer::Variant::error;
        return read_message(inner, [&](pbio::CodedInputStream& e, std::uint32_t t) {
            const int n = static_cast<int>(WireFormatLite::GetTagFieldNumber(t));
            const auto wire = WireFormatLite::GetTagWireType(t);
            if (n == 1 && wire == WireFormatLite::WIRETYPE_VARINT) {
                std::uint64_t value = 0;
                if (!e.ReadVarint64(&value)) return false;
                // A negative int32 travels as a sign-extended 64-bit varint, so narrowing to 32
                // bits restores it: 2^64 - 1 becomes -1.
                answer.error_code = static_cast<int>(static_cast<std::int32_t>(value));
                return true;
            }
            if (n == 2 && wire == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
                std::string text;
                if (!read_length_delimited(e, text)) return false;
                if (!google::protobuf::internal::IsStructurallyValidUTF8(text.data(), static_cast<int>(text.size())))
                    return false;
                answer.error_message = std::move(text);
                return true;
            }
            return WireFormatLite::SkipField(&e, t);
        });
    });
    if (!ok) return fail("invalid ServerReflectionResponse");
    return answer;
}

Result<ReflectionAnswer> reflection_exchange(std::shared_ptr<DeviceChannel> channel, int kind, const std::string& name,
                                             std::chrono::milliseconds limit) {
    auto exchange = std::make_shared<Exchange>();
    auto future = exchange->start(exchange, std::move(channel), encode_request(kind, name));
    if (future.wait_for(limit) != std::future_status::ready) {
        // Dropping the local pointer does not destroy the exchange, which holds itself until
        // OnDone, so returning here leaves gRPC's buffers valid.
        exchange->cancel();
        return fail("reflection timed out");
    }
    auto bytes = future.get();
    if (!bytes) return fail(bytes.error());
    auto answer = decode_reflection_response(*bytes);
    // An answer that does not decode ends the stream with status Internal.
    if (!answer) return fail(status_code_name(static_cast<int>(grpc::StatusCode::INTERNAL)));
    return answer;
}

// Starts from the file that defines the device service, then requests by file name whatever
// dependency has not arrived. The first failure ends the walk and discards the files collected so
// far. One channel serves the whole walk, even if the endpoint's cached channel is reset
// meanwhile.
Result<DescriptorFiles> reflect_descriptor_files(ReportTarget target,
                                                 std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto channel = device_channel(report_target_endpoint(target));
    std::vector<std::pair<int, std::string>> pending{{4, device_service_symbol}};
    // Remembers each dependency ever queued, so one the device does not deliver under that name is
    // requested once and the loop still ends.
    std::set<std::string> requested;
    DescriptorFiles files;
    while (!pending.empty()) {
        auto [kind, name] = pending.back();
        pending.pop_back();
        auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(exchange_limit);
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            // Time is cut to whole milliseconds, so less than one left counts as none. With 3 s
            // left the exchange gets 3000 ms rather than the full 10 s.
            if (left.count() <= 0) return fail("reflection timed out");
            limit = std::min(limit, left);
        }
        auto answer = reflection_exchange(channel, kind, name, limit);
        if (!answer) return fail(answer.error());
        if (answer->variant == ReflectionAnswer::Variant::none) return fail("no reflection answer");
        if (answer->variant == ReflectionAnswer::Variant::error)
            return fail("reflection error " + std::to_string(answer->error_code));
        for (const auto& bytes : answer->files) {
            google::protobuf::FileDescriptorProto file;
            if (!file.ParseFromString(bytes)) return fail("failed to decode a FileDescriptorProto");
            files[file.name()] = std::move(file);
        }
        // Counted after the answer's files are added: 256 distinct files pass, 257 fail.
        if (files.size() > max_files) return fail("reflection: too many files");
        // Runs after the whole answer is stored, so dependencies delivered together are not
        // requested again: if a.proto arrives with b.proto, and b.proto needs c.proto, only
        // c.proto is queued.
        for (const auto& [file_name, file] : files)
            for (const auto& dep : file.dependency())
                if (!files.contains(dep) && requested.insert(dep).second) pending.emplace_back(3, dep);
    }
    return files;
}

// The map's name order makes the bytes independent of the order in which the files arrived. Both
// the embedded and the reflected schema are fingerprinted through this function, so equal file
// sets give equal fingerprints.
std::string encode_descriptor_files(const DescriptorFiles& files) {
    google::protobuf::FileDescriptorSet set;
    for (const auto& [name, file] : files) {
        auto* copy = set.add_file();
        *copy = file;
        copy->DiscardUnknownFields();
    }
    std::string bytes;
    set.SerializeToString(&bytes);
    return bytes;
}

// The blob is parsed here just to compute the fingerprint; the schema itself is the endpoint's
// existing pool.
ReportSchema embedded_report_schema(ReportTarget target) {
    const auto blob = target == ReportTarget::Dish ? dish_protoset() : router_protoset();
    google::protobuf::FileDescriptorSet set;
    set.ParseFromArray(blob.data(), static_cast<int>(blob.size()));
    DescriptorFiles files;
    for (const auto& file : set.file()) files[file.name()] = file;
    return ReportSchema{schema_fingerprint(encode_descriptor_files(files)), endpoint_pool(target), false};
}

std::shared_ptr<const ReportSchema> resolve_report_schema(ReportTarget target, const std::optional<std::string>& version,
                                                          std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto& cache = reflection_pool_cache();
    if (version) {
        // The lock covers the lookup alone, so a slow device does not block other reports. Two
        // reports may therefore reflect the same version at once, and the later one replaces the
        // cache entry.
        std::lock_guard guard(cache.lock);
        if (auto it = cache.map.find({target, *version}); it != cache.map.end()) return it->second;
    }
    std::string error;
    if (auto files = reflect_descriptor_files(target, deadline); !files) {
        error = files.error();
    } else {
        const auto bytes = encode_descriptor_files(*files);
        auto pool = build_schema(bytes);
        if (!pool) {
            error = pool.error();
        } else if ((*pool)->pool.FindMessageTypeByName("SpaceX.API.Device.Request") == nullptr) {
            // Without this message request_command_names would return nothing and the report would
            // be empty, so the embedded schema is preferred.
            error = "reflection: no Request message";
        } else {
            auto schema = std::make_shared<const ReportSchema>(
                ReportSchema{schema_fingerprint(bytes), std::shared_ptr<const DeviceSchema>(std::move(*pool)), true});
            if (version) {
                std::lock_guard guard(cache.lock);
                cache.map[{target, *version}] = schema;
            }
            return schema;
        }
    }
    std::fprintf(stderr, "[FirmwareReport] %s reflection failed (%s), using the bundled schema\n",
                 report_target_name(target).c_str(), base::log_text(error).c_str());
    // The fallback is not cached, so the next report tries reflection again even for the same
    // version.
    return std::make_shared<const ReportSchema>(embedded_report_schema(target));
}

}  // namespace device
