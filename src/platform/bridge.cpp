#include "platform/bridge.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <utility>

#include <glib.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include "platform/detail.hpp"
#include "platform/plugins/router.hpp"
#include "platform/runtime.hpp"

namespace platform {

namespace {

std::mutex g_handler_lock;
InvokeHandler g_handler;
std::string g_invoke_key;

constexpr const char* kHandlerName = "quilm";

// The page side of the channel. The key is spliced in as a JSON string literal; the page
// never sees it elsewhere. Answers travel as JSON text and are parsed here.
constexpr std::string_view kBridgeScript = R"JS((function () {
  if (window.__QUILM__) return;
  const key = __KEY__;
  const channel = window.webkit.messageHandlers.quilm;
  const listeners = new Map();
  let nextId = 1;
  function invoke(cmd, args) {
    let text;
    try {
      text = JSON.stringify({ key: key, cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message !== undefined ? e.message : e));
    }
    return channel.postMessage(text).then(
      (answer) => JSON.parse(answer),
      (error) => { throw (error && error.message !== undefined) ? error.message : String(error); });
  }
  function listen(event, handler) {
    const name = String(event);
    const id = nextId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return Promise.resolve(function unlisten() {
      const set = listeners.get(name);
      if (set) set.delete(id);
    });
  }
  function dispatch(name, payloadText) {
    const set = listeners.get(name);
    if (!set) return;
    let payload = null;
    try { payload = JSON.parse(payloadText); } catch (e) { payload = payloadText; }
    for (const handler of Array.from(set.values())) {
      try { handler({ event: name, payload: payload }); } catch (e) { console.error(e); }
    }
  }
  const event = { listen: listen };
  Object.defineProperty(event, '__dispatch', { value: dispatch });
  Object.defineProperty(window, '__QUILM__', {
    value: { core: { invoke: invoke }, event: event },
    writable: false, configurable: false, enumerable: false
  });
})();)JS";

// Owns one reference to the page's reply object; WebKit objects are released on the main
// thread only (after the loop has stopped the process is ending, so it is left alone).
struct ReplyRef {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    ReplyRef(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
    ReplyRef(const ReplyRef&) = delete;
    ReplyRef& operator=(const ReplyRef&) = delete;
    ~ReplyRef() {
        if (!on_main_thread()) return;
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
};

// The one answer of one call. The first resolve/reject wins; dropped unanswered, it rejects.
class ReplyResponder final : public Responder {
public:
    ReplyResponder(std::string command, std::shared_ptr<ReplyRef> reply)
        : command_(std::move(command)), reply_(std::move(reply)) {}
    ~ReplyResponder() override { reject("Command " + command_ + " ended without an answer"); }

    void resolve(nlohmann::json value) override {
        if (answered_.exchange(true)) return;
        std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        deliver([text = std::move(text)](ReplyRef& r) {
            JSCValue* v = jsc_value_new_string(r.context, text.c_str());
            webkit_script_message_reply_return_value(r.reply, v);
            g_object_unref(v);
        });
    }

    void reject(std::string sentence) override {
        if (answered_.exchange(true)) return;
        deliver([sentence = std::move(sentence)](ReplyRef& r) {
            webkit_script_message_reply_return_error_message(r.reply, sentence.c_str());
        });
    }

private:
    template <class F>
    void deliver(F f) {
        auto reply = std::move(reply_);
        if (on_main_thread()) {
            f(*reply);
            return;
        }
        run_on_main_thread([reply = std::move(reply), f = std::move(f)] { f(*reply); });
    }

    std::string command_;
    std::shared_ptr<ReplyRef> reply_;
    std::atomic<bool> answered_{false};
};

// Compares without an early exit so the time taken says nothing about the key.
bool same_key(std::string_view a, std::string_view b) {
    unsigned diff = unsigned(a.size() ^ b.size());
    for (std::size_t i = 0; i < a.size(); ++i) diff |= unsigned(a[i]) ^ unsigned(i < b.size() ? b[i] : 0);
    return diff == 0;
}

void refuse(WebKitScriptMessageReply* reply, const char* why) {
    std::fprintf(stderr, "[Bridge] refused a command call: %s\n", why);
    webkit_script_message_reply_return_error_message(reply, "Command call refused: invalid invoke key");
}

gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    const char* label = static_cast<const char*>(g_object_get_data(G_OBJECT(manager), "quilm-label"));
    WebKitWebView* view = detail::find_view(label ? label : "");
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    if (!uri || !detail::is_app_uri(uri)) {
        refuse(reply, "the page is not the application's own");
        return TRUE;
    }
    if (!jsc_value_is_string(value)) {
        refuse(reply, "malformed message");
        return TRUE;
    }
    char* raw = jsc_value_to_string(value);
    nlohmann::json message = nlohmann::json::parse(raw ? raw : "", nullptr, false);
    g_free(raw);
    if (!message.is_object() || !message.contains("key") || !message["key"].is_string()) {
        refuse(reply, "missing invoke key");
        return TRUE;
    }
    if (!same_key(message["key"].get_ref<const std::string&>(), g_invoke_key)) {
        refuse(reply, "wrong invoke key");
        return TRUE;
    }
    if (!message.contains("cmd") || !message["cmd"].is_string()) {
        webkit_script_message_reply_return_error_message(reply, "Command call refused: no command name");
        return TRUE;
    }

    std::string command = message["cmd"].get<std::string>();
    auto ref = std::make_shared<ReplyRef>(reply, jsc_value_get_context(value));
    auto responder = std::make_shared<ReplyResponder>(command, std::move(ref));

    InvokeRequest request;
    request.command = command;
    request.payload = message.contains("args") ? std::move(message["args"]) : nlohmann::json::object();
    request.window_label = label;
    request.responder = responder;

    // Plugin commands are checked against the calling window's grants before they run.
    if (plugins::is_plugin_command(command)) {
        plugins::dispatch(std::move(request));
        return TRUE;
    }

    InvokeHandler handler;
    {
        std::lock_guard lock(g_handler_lock);
        handler = g_handler;
    }
    bool handled = false;
    try {
        handled = handler && handler(std::move(request));
    } catch (const std::exception& e) {
        responder->reject(std::string("Command ") + command + " failed: " + e.what());
        return TRUE;
    }
    if (!handled) responder->reject("Command " + command + " not found");
    return TRUE;
}

std::string json_string_literal(std::string_view text) {
    return nlohmann::json(std::string(text)).dump();
}

}  // namespace

void set_invoke_handler(InvokeHandler handler) {
    std::lock_guard lock(g_handler_lock);
    g_handler = std::move(handler);
}

namespace detail {

void set_invoke_key(std::string key) { g_invoke_key = std::move(key); }

void install_bridge(WebKitUserContentManager* manager, std::string_view label) {
    g_object_set_data_full(G_OBJECT(manager), "quilm-label", g_strndup(label.data(), label.size()), g_free);
    std::string source(kBridgeScript);
    auto at = source.find("__KEY__");
    source.replace(at, 7, json_string_literal(g_invoke_key));
    // Only the application's own pages get the script (and with it the key).
    const char* allow[] = {"quilm://localhost/*", nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    g_signal_connect(manager, "script-message-with-reply-received::quilm", G_CALLBACK(on_message), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
}

}  // namespace detail

}  // namespace platform
