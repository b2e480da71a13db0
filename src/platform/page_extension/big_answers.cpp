// Loaded by WebKit into each web process of the program's pages (a module of its own, not part
// of the program). A command answer too big for the script-message reply, which costs far more
// per byte than the page's own parse, arrives here as a sealed memory file; the page's bridge
// takes it once, by the token the reply carries, as a string made from the mapping; or, for a
// frame of binary columns, as its JSON text and typed arrays.
//
// The page gets no way to name a file or a descriptor: it can only take, once, an answer the
// program sent to that very page.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include <gio/gunixfdlist.h>
#include <webkit2/webkit-web-extension.h>

#include "base/column_frame.hpp"
#include "platform/page_extension/protocol.hpp"

namespace {

// A sealed answer mapped into this process, unmapped once taken or dropped.
class Mapping {
public:
    Mapping(void* data, std::size_t size) : data_(data), size_(size) {}
    Mapping(Mapping&& o) noexcept : data_(std::exchange(o.data_, nullptr)), size_(o.size_) {}
    Mapping& operator=(Mapping&&) = delete;
    ~Mapping() {
        if (data_) munmap(data_, size_);
    }
    const char* data() const { return static_cast<const char*>(data_); }
    std::size_t size() const { return size_; }

private:
    void* data_;
    std::size_t size_;
};

// Answers waiting for their page, by page id and token. Web-process main thread only.
std::map<std::pair<std::uint64_t, std::uint64_t>, Mapping> g_waiting;

// Maps `fd` when it is a memory file sealed against writes and resizing: nothing can change
// or cut it under the page's feet.
bool map_sealed(int fd, void*& data, std::size_t& size) {
    constexpr int kNeeded = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
    const int seals = fcntl(fd, F_GET_SEALS);
    struct stat st {};
    if (seals < 0 || (seals & kNeeded) != kNeeded || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::size_t>(st.st_size);
    if (size == 0) {
        data = nullptr;
        return true;
    }
    data = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    return data != MAP_FAILED;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), pageanswers::kMessageName) != 0) return FALSE;
    GVariant* params = webkit_user_message_get_parameters(message);
    GUnixFDList* fds = webkit_user_message_get_fd_list(message);
    if (!params || !g_variant_is_of_type(params, G_VARIANT_TYPE("(t)")) || !fds || g_unix_fd_list_get_length(fds) != 1)
        return FALSE;
    guint64 token = 0;
    g_variant_get(params, "(t)", &token);
    const int fd = g_unix_fd_list_get(fds, 0, nullptr);
    if (fd < 0) return FALSE;
    void* data = nullptr;
    std::size_t size = 0;
    const bool mapped = map_sealed(fd, data, size);
    close(fd);
    if (!mapped) return FALSE;  // the program then sends the answer the ordinary way
    g_waiting.try_emplace({webkit_web_page_get_id(page), token}, data, size);
    webkit_user_message_send_reply(message, webkit_user_message_new(pageanswers::kMessageName, nullptr));
    return TRUE;
}

JSCValue* string_of(JSCContext* context, const char* data, std::size_t size) {
    GBytes* bytes = g_bytes_new_static(data, size);
    JSCValue* text = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    return text;
}

// A frame as {text, columns}: its JSON and a Float64Array per column, copied from the
// mapping (an array buffer over memory JavaScriptCore did not allocate brings the web process
// down). Every part is checked to lie inside the mapping first; a frame that does not is an
// error the page's call rejects with.
JSCValue* frame_value(JSCContext* context, const Mapping& answer) {
    const auto frame = base::read_frame(answer.data(), answer.size());
    if (!frame) {
        jsc_context_throw(context, "The answer's columns are malformed");
        return jsc_value_new_undefined(context);
    }
    JSCValue* result = jsc_value_new_object(context, nullptr, nullptr);
    JSCValue* text = string_of(context, frame->skeleton.data(), frame->skeleton.size());
    jsc_value_object_set_property(result, "text", text);
    g_object_unref(text);
    JSCValue* columns = jsc_value_new_array(context, G_TYPE_NONE);
    for (std::size_t i = 0; i < frame->columns.size(); ++i) {
        const base::FrameColumn& c = frame->columns[i];
        JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_FLOAT64, c.rows);
        void* to = jsc_value_typed_array_get_data(array, nullptr);
        const gsize bytes = jsc_value_typed_array_get_size(array);
        const bool whole = bytes == c.rows * 8;
        if (whole && bytes) std::memcpy(to, answer.data() + c.data, bytes);
        if (whole) jsc_value_object_set_property_at_index(columns, static_cast<guint>(i), array);
        g_object_unref(array);
        if (!whole) {
            g_object_unref(columns);
            g_object_unref(result);
            jsc_context_throw(context, "The answer's columns could not be made");
            return jsc_value_new_undefined(context);
        }
    }
    jsc_value_object_set_property(result, "columns", columns);
    g_object_unref(columns);
    return result;
}

// The page's take(token): the waiting answer as a string, once; null when there is none.
JSCValue* take_answer(double token, gpointer page_id) {
    JSCContext* context = jsc_context_get_current();
    if (!(token >= 0 && token < 18446744073709551616.0)) return jsc_value_new_null(context);
    auto it = g_waiting.find({GPOINTER_TO_SIZE(page_id), static_cast<std::uint64_t>(token)});
    if (it == g_waiting.end()) return jsc_value_new_null(context);
    Mapping answer(std::move(it->second));
    g_waiting.erase(it);
    if (base::is_frame(answer.data(), answer.size())) return frame_value(context, answer);
    return string_of(context, answer.data(), answer.size());
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame)) return;
    const std::uint64_t page_id = webkit_web_page_get_id(page);
    // A new document: answers for the one before will never be taken.
    std::erase_if(g_waiting, [page_id](const auto& entry) { return entry.first.first == page_id; });
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* take = jsc_value_new_function(context, "take", G_CALLBACK(take_answer),
                                            GSIZE_TO_POINTER(static_cast<gsize>(page_id)), nullptr, JSC_TYPE_VALUE,
                                            1, G_TYPE_DOUBLE);
    JSCValue* global = jsc_context_get_global_object(context);
    // The bridge script takes it from here and deletes it before any page script runs.
    jsc_value_object_define_property_data(global, pageanswers::kTakeFunction, JSC_VALUE_PROPERTY_CONFIGURABLE, take);
    g_object_unref(global);
    g_object_unref(take);
    g_object_unref(context);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
