/*
 * Turns serialized descriptor sets into schemas that can create messages by type name. The two
 * embedded sets go through the same builder as any other set, but are built once, on first use,
 * and kept for the whole process; if one of them fails, the program aborts, whereas other callers
 * get the error text. The builder sorts the files by their imports first, because a pool accepts a
 * file only after the files it depends on.
 */
#include "device/schemas.hpp"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/stubs/logging.h>

#include "base/utf8.hpp"

extern "C" {
// Only the addresses of these symbols matter: the distance from begin to end is the size of the
// blob, which has no terminator to rely on.
extern const char quilm_dish_protoset_begin[];
extern const char quilm_dish_protoset_end[];
extern const char quilm_router_protoset_begin[];
extern const char quilm_router_protoset_end[];
}

namespace device {

namespace {

// Joins the errors of one file with "; ", so that a failed build reports them together, each as
// file, element and message.
class CollectErrors final : public google::protobuf::DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& filename, const std::string& element_name,
                  const google::protobuf::Message*, ErrorLocation,
                  const std::string& message) override {
        if (!text.empty()) text += "; ";
        text += filename + ": " + element_name + ": " + message;
    }
    std::string text;
};

const DeviceSchema& embedded_pool(std::string_view blob, const char* name) {
    auto built = build_schema(blob);
    if (!built) {
        std::fprintf(stderr, "bundled %s is invalid\n", name);
        std::abort();
    }
    // Never destroyed: collector and retention threads may still use it while exit() runs.
    return *built->release();
}

}  // namespace

// The factory owns the prototype and the caller owns the new message, which still refers to this
// schema's types and so must not outlive it.
std::unique_ptr<google::protobuf::Message> DeviceSchema::new_message(std::string_view full_name) const {
    const auto* type = pool.FindMessageTypeByName(std::string(full_name));
    if (type == nullptr) return nullptr;
    const auto* prototype = factory.GetPrototype(type);
    return std::unique_ptr<google::protobuf::Message>(prototype->New());
}

std::string_view dish_protoset() {
    return {quilm_dish_protoset_begin,
            static_cast<std::size_t>(quilm_dish_protoset_end - quilm_dish_protoset_begin)};
}

std::string_view router_protoset() {
    return {quilm_router_protoset_begin,
            static_cast<std::size_t>(quilm_router_protoset_end - quilm_router_protoset_begin)};
}

Result<std::unique_ptr<DeviceSchema>> build_schema(std::string_view descriptor_set) {
    quiet_protobuf_logging();
    google::protobuf::FileDescriptorSet set;
    if (!set.ParseFromArray(descriptor_set.data(), static_cast<int>(descriptor_set.size())))
        return fail("the descriptor set does not decode");
    // Build each file after the files it imports (reflected sets come in name order).
    std::map<std::string, int> index;
    for (int i = 0; i < set.file_size(); ++i) index[set.file(i).name()] = i;
    std::vector<int> order;
    std::vector<int> state(static_cast<std::size_t>(set.file_size()), 0);  // 0 new, 1 visiting, 2 done
    // Depth-first walk that appends a file after its imports: if file 0 imports file 1, the order
    // becomes 1, 0. State 1 stops a circular import from recursing forever; the pool then rejects
    // the cycle. The reference s stays valid during recursion because state never grows.
    std::function<void(int)> visit = [&](int i) {
        auto& s = state[static_cast<std::size_t>(i)];
        if (s != 0) return;
        s = 1;
        // An import that is not in the set is skipped here and left for the pool to report as an
        // error when the file is built.
        for (const auto& dep : set.file(i).dependency())
            if (auto it = index.find(dep); it != index.end()) visit(it->second);
        s = 2;
        order.push_back(i);
    };
    for (int i = 0; i < set.file_size(); ++i) visit(i);
    auto schema = std::make_unique<DeviceSchema>();
    for (int i : order) {
        const auto& file = set.file(i);
        CollectErrors errors;
        if (schema->pool.BuildFileCollectingErrors(file, &errors) == nullptr)
            return fail(errors.text.empty() ? "cannot build " + file.name() : errors.text);
    }
    return schema;
}

// The static local makes concurrent first calls build one pool. Its address never changes, which
// secret_proto_field relies on to recognise the bundled schemas.
const DeviceSchema& dish_descriptor_pool() {
    static const DeviceSchema& pool = embedded_pool(dish_protoset(), "dish.protoset");
    return pool;
}

const DeviceSchema& router_descriptor_pool() {
    static const DeviceSchema& pool = embedded_pool(router_protoset(), "router.protoset");
    return pool;
}

// The handler is process-wide, so it is installed once, and build_schema does so before decoding
// anything. Messages below fatal level are dropped.
void quiet_protobuf_logging() {
    static std::once_flag once;
    std::call_once(once, [] {
        google::protobuf::SetLogHandler([](google::protobuf::LogLevel level, const char*, int,
                                           const std::string& message) {
            if (level >= google::protobuf::LOGLEVEL_FATAL)
                std::fprintf(stderr, "[protobuf] %s\n", base::log_text(message).c_str());
        });
    });
}

}  // namespace device
