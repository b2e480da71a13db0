#include "platform/bridge.hpp"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>

#include <gio/gunixfdlist.h>
#include <glib.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include "base/column_frame.hpp"
#include "base/files.hpp"
#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "platform/app.hpp"
#include "platform/detail.hpp"
#include "platform/page_extension/protocol.hpp"
#include "platform/plugins/router.hpp"
#include "platform/runtime.hpp"

namespace platform {

namespace {

std::mutex g_handler_lock;
InvokeHandler g_handler;
std::string g_invoke_key;

constexpr const char* kHandlerName = "quilm";

// Answers from this size on go through the page extension when it is there: the reply costs
// tens of nanoseconds a byte, the extension's way a fixed fraction of a millisecond.
constexpr std::size_t kBigAnswerBytes = 256 * 1024;
std::atomic<bool> g_big_answers_by_extension{false};
std::atomic<std::uint64_t> g_next_big_answer{1};
std::atomic<bool> g_big_answer_failure_told{false};

// The page side of the channel. The key is spliced in as a JSON string literal; the page
// never sees it elsewhere. Answers travel as JSON text and are parsed here, except a string
// answer, which comes as it is inside a one-element array; a big answer waits in the page
// extension and the reply carries its token. A frame of binary columns comes from there as
// its JSON and typed arrays, and by the reply as its JSON text. `testing` holds the settings a test run gave the
// page (see page_testing_settings).
constexpr std::string_view kBridgeScript = R"JS((function () {
  if (window.__QUILM__) return;
  const key = __KEY__;
  const testing = Object.freeze(__TESTING__);
  const channel = window.webkit.messageHandlers.quilm;
  const takeBig = window.__TAKE__;
  delete window.__TAKE__;
  const listeners = new Map();
  let nextId = 1;
  // A frame's JSON names each binary column by its index where an array of the column form
  // would stand ({columns: [names], name: index}), in order; in goes the typed array.
  function withColumns(value, columns) {
    let next = 0;
    const fill = (object) => {
      const named = Array.isArray(object.columns) ? object.columns : null;
      for (const key of Object.keys(object)) {
        const member = object[key];
        if (member === next && next < columns.length && named && named.includes(key)) {
          object[key] = columns[next];
          next += 1;
        } else if (member && typeof member === 'object' && !Array.isArray(member)) {
          fill(member);
        }
      }
    };
    if (value && typeof value === 'object' && !Array.isArray(value)) fill(value);
    if (next !== columns.length) throw 'A column of the answer is missing';
    return value;
  }
  function invoke(cmd, args) {
    let text;
    try {
      text = JSON.stringify({ key: key, cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(String(e && e.message !== undefined ? e.message : e));
    }
    return channel.postMessage(text).then(
      (answer) => {
        if (typeof answer === 'string') return JSON.parse(answer);
        if (Array.isArray(answer)) return answer[0];
        // A big answer waits in the page's extension.
        let big = null;
        try {
          big = typeof takeBig === 'function' ? takeBig(answer.token) : null;
        } catch (e) {
          throw String(e && e.message !== undefined ? e.message : e);
        }
        if (typeof big === 'string') return answer.parse ? JSON.parse(big) : big;
        if (big && typeof big.text === 'string' && Array.isArray(big.columns)) return withColumns(JSON.parse(big.text), big.columns);
        throw 'The answer of ' + String(cmd) + ' was lost on its way to the page';
      },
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
    value: { core: { invoke: invoke }, event: event, testing: testing },
    writable: false, configurable: false, enumerable: false
  });
})();)JS";

// Owns one reference to the page's reply object; WebKit objects are released on the main
// thread only (after the loop has stopped the process is ending, so it is left alone).
struct ReplyRef {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    WebKitWebView* view;
    ReplyRef(WebKitScriptMessageReply* r, JSCContext* c, WebKitWebView* v)
        : reply(webkit_script_message_reply_ref(r)),
          context(JSC_CONTEXT(g_object_ref(c))),
          view(WEBKIT_WEB_VIEW(g_object_ref(v))) {}
    ReplyRef(const ReplyRef&) = delete;
    ReplyRef& operator=(const ReplyRef&) = delete;
    ~ReplyRef() {
        if (!on_main_thread()) return;
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
        g_object_unref(view);
    }
};

// The answer as the reply carries it: JSON text for the page to parse, or a string as it is.
void return_text(ReplyRef& r, const base::PageAnswer& answer) {
    GBytes* bytes = g_bytes_new_static(answer.text.data(), answer.text.size());
    JSCValue* text = jsc_value_new_string_from_bytes(r.context, bytes);
    g_bytes_unref(bytes);
    if (!answer.as_is) {
        webkit_script_message_reply_return_value(r.reply, text);
        g_object_unref(text);
        return;
    }
    // A string answer travels in an array, which tells the page not to parse it.
    JSCValue* wrapped = jsc_value_new_array(r.context, G_TYPE_NONE);
    jsc_value_object_set_property_at_index(wrapped, 0, text);
    g_object_unref(text);
    webkit_script_message_reply_return_value(r.reply, wrapped);
    g_object_unref(wrapped);
}

// A frame (see base/column_frame.hpp) for the reply, which carries text: its JSON, as a
// string the caller parses, as the store's other answers.
std::optional<base::PageAnswer> reply_form(base::PageAnswer answer) {
    if (!answer.frame) return answer;
    auto text = base::frame_json_text(answer.text);
    if (!text) return std::nullopt;
    return base::PageAnswer{std::move(*text), true, false};
}

// A reply_form answer: its text, or the error a malformed frame is.
void return_form(ReplyRef& r, const std::optional<base::PageAnswer>& text) {
    if (text)
        return_text(r, *text);
    else
        webkit_script_message_reply_return_error_message(r.reply, "The answer's columns are malformed");
}

void reply_with(ReplyRef& r, base::PageAnswer answer) { return_form(r, reply_form(std::move(answer))); }

// `text` in a memory file sealed against any change, for the page extension to map.
std::optional<base::UniqueFd> sealed_memory_file(std::string_view text) {
    base::UniqueFd fd(memfd_create("quilm-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (fd.get() < 0 || !base::write_all(fd.get(), text)) return std::nullopt;
    if (fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) return std::nullopt;
    return fd;
}

// A big answer on its way through the page extension; the reply names it by its token.
struct BigAnswer {
    std::shared_ptr<ReplyRef> reply;
    base::PageAnswer answer;
    std::uint64_t token;
};

void on_big_answer_sent(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<BigAnswer> big(static_cast<BigAnswer*>(data));
    ReplyRef& r = *big->reply;
    GError* error = nullptr;
    WebKitUserMessage* ack = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!ack) {
        // An extension of another release, or a page gone: the ordinary way still answers.
        if (!g_big_answer_failure_told.exchange(true))
            std::fprintf(stderr, "[Bridge] the page extension did not take a big answer (%s); it goes by the reply\n",
                         error ? error->message : "no reason given");
        g_clear_error(&error);
        reply_with(r, std::move(big->answer));
        return;
    }
    if (g_object_is_floating(ack)) g_object_ref_sink(ack);
    g_object_unref(ack);
    JSCValue* token = jsc_value_new_number(r.context, static_cast<double>(big->token));
    JSCValue* parse = jsc_value_new_boolean(r.context, !big->answer.as_is);
    JSCValue* note = jsc_value_new_object(r.context, nullptr, nullptr);
    jsc_value_object_set_property(note, "token", token);
    jsc_value_object_set_property(note, "parse", parse);
    webkit_script_message_reply_return_value(r.reply, note);
    g_object_unref(note);
    g_object_unref(parse);
    g_object_unref(token);
}

// Main thread: hands the sealed answer to the page's extension, then replies with its token.
void send_big_answer(std::shared_ptr<ReplyRef> reply, base::PageAnswer answer, const base::UniqueFd& fd) {
    GUnixFDList* fds = g_unix_fd_list_new();
    const bool added = g_unix_fd_list_append(fds, fd.get(), nullptr) >= 0;  // a duplicate
    if (!added) {
        g_object_unref(fds);
        reply_with(*reply, std::move(answer));
        return;
    }
    const std::uint64_t token = g_next_big_answer.fetch_add(1);
    WebKitUserMessage* message =
        webkit_user_message_new_with_fd_list(pageanswers::kMessageName, g_variant_new("(t)", guint64(token)), fds);
    g_object_unref(fds);
    WebKitWebView* view = reply->view;
    auto* big = new BigAnswer{std::move(reply), std::move(answer), token};
    webkit_web_view_send_message_to_page(view, message, nullptr, on_big_answer_sent, big);
}

// The one answer of one call. The first resolve/reject wins; dropped unanswered, it rejects.
class ReplyResponder final : public Responder {
public:
    ReplyResponder(std::string command, std::shared_ptr<ReplyRef> reply)
        : command_(std::move(command)), reply_(std::move(reply)) {}
    ~ReplyResponder() override { reject("Command " + command_ + " ended without an answer"); }

    void resolve(nlohmann::json value) override {
        if (answered_.exchange(true)) return;
        base::PageAnswer answer = base::page_answer(std::move(value));
        if (answer.text.size() >= kBigAnswerBytes && g_big_answers_by_extension) {
            // Written here, on the answering thread, not on the window's.
            if (auto fd = sealed_memory_file(answer.text)) {
                auto file = std::make_shared<base::UniqueFd>(std::move(*fd));
                deliver([answer = std::move(answer), file](std::shared_ptr<ReplyRef>& r) mutable {
                    send_big_answer(std::move(r), std::move(answer), *file);
                });
                return;
            }
        }
        // A frame's JSON text is made here too.
        deliver([answer = reply_form(std::move(answer))](std::shared_ptr<ReplyRef>& r) { return_form(*r, answer); });
    }

    void reject(std::string sentence) override {
        if (answered_.exchange(true)) return;
        // WebKit turns a rejection that is not valid UTF-8 into a success without a value.
        deliver([sentence = base::utf8_lossy(sentence)](std::shared_ptr<ReplyRef>& r) {
            webkit_script_message_reply_return_error_message(r->reply, sentence.c_str());
        });
    }

private:
    template <class F>
    void deliver(F f) {
        auto reply = std::move(reply_);
        if (on_main_thread()) {
            f(reply);
            return;
        }
        run_on_main_thread([reply = std::move(reply), f = std::move(f)]() mutable { f(reply); });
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

bool is_hex4(std::string_view s, std::size_t at) {
    if (at + 4 > s.size()) return false;
    for (std::size_t i = at; i < at + 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

unsigned hex4(std::string_view s, std::size_t at) {
    unsigned v = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = s[i];
        v = v * 16 + unsigned(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return v;
}

// The page's JSON.stringify writes a half of a cut emoji as a lone "\ud83d" escape, which is
// not JSON the parser takes: each lone surrogate becomes U+FFFD, as a decoder would read it.
void replace_lone_surrogates(std::string& text) {
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!in_string) {
            if (c == '"') in_string = true;
            continue;
        }
        if (c == '"') {
            in_string = false;
            continue;
        }
        if (c != '\\' || i + 1 >= text.size()) continue;
        if (text[i + 1] != 'u' || !is_hex4(text, i + 2)) {
            ++i;  // some other escape: skip its second character
            continue;
        }
        const unsigned unit = hex4(text, i + 2);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' && is_hex4(text, i + 8)) {
            const unsigned next = hex4(text, i + 8);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                i += 11;  // a proper pair
                continue;
            }
        }
        if (high || low) text.replace(i + 2, 4, "fffd");
        i += 5;
    }
}

// Parses the page's message. Arguments nested deeper than any JSON the program reads are
// dropped while parsing (the parser itself does not recurse) and the argument is named.
nlohmann::json parse_message(std::string text, std::string& too_deep_key) {
    if (text.find("\\u") != std::string::npos) replace_lone_surrogates(text);
    // The message object and its "args" object add two levels.
    if (!base::json_too_deep(text, base::kMaxJsonDepth + 2)) return nlohmann::json::parse(text, nullptr, false);
    std::string last_key;
    auto cb = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        if (event == E::key && depth == 2) last_key = parsed.get<std::string>();
        if ((event == E::object_start || event == E::array_start) && depth > base::kMaxJsonDepth + 1) {
            if (too_deep_key.empty()) too_deep_key = last_key.empty() ? "args" : last_key;
            return false;
        }
        return true;
    };
    nlohmann::json message = nlohmann::json::parse(text, cb, false);
    if (too_deep_key.empty()) too_deep_key = "args";
    return message;
}

// Where a message that is not JSON text stops being JSON, without building any value.
struct SyntaxErrorAt : nlohmann::json_sax<nlohmann::json> {
    std::size_t byte = 0;
    std::string what;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override {
        byte = position;
        // "... syntax error while parsing value - invalid literal; last read: ..." names what
        // was found; the text read is left out (it is the page's).
        const std::string_view full = e.what();
        if (auto dash = full.find(" - "); dash != std::string_view::npos) {
            const std::string_view rest = full.substr(dash + 3);
            what = std::string(rest.substr(0, rest.find(';')));
        }
        return false;
    }
};

std::string not_json_reason(const std::string& text) {
    SyntaxErrorAt sax;
    nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, false);
    return "the message is not valid JSON text (" + (sax.what.empty() ? std::string("syntax error") : sax.what) +
           " at byte " + std::to_string(sax.byte) + ")";
}

// Calls without the right key learn nothing more; a call with a malformed message is told
// what is wrong with it.
void refuse(WebKitScriptMessageReply* reply, const std::string& why, bool key_problem = false) {
    std::fprintf(stderr, "[Bridge] refused a command call: %s\n", why.c_str());
    const std::string sentence = "Command call refused: " + (key_problem ? std::string("invalid invoke key") : why);
    webkit_script_message_reply_return_error_message(reply, sentence.c_str());
}

gboolean on_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    const char* label = static_cast<const char*>(g_object_get_data(G_OBJECT(manager), "quilm-label"));
    WebKitWebView* view = detail::find_view(label ? label : "");
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    if (!uri || !detail::is_app_uri(uri)) {
        refuse(reply, "the page is not the application's own", true);
        return TRUE;
    }
    if (!jsc_value_is_string(value)) {
        refuse(reply, "the message is not text");
        return TRUE;
    }
    char* raw = jsc_value_to_string(value);
    std::string text = raw ? raw : "";
    g_free(raw);
    std::string too_deep_key;
    nlohmann::json message = parse_message(text, too_deep_key);
    if (message.is_discarded()) {
        refuse(reply, not_json_reason(text));
        return TRUE;
    }
    if (!message.is_object()) {
        refuse(reply, "the message is not a JSON object");
        return TRUE;
    }
    if (!message.contains("key") || !message["key"].is_string()) {
        refuse(reply, "missing invoke key", true);
        return TRUE;
    }
    if (!same_key(message["key"].get_ref<const std::string&>(), g_invoke_key)) {
        refuse(reply, "wrong invoke key", true);
        return TRUE;
    }
    if (!message.contains("cmd") || !message["cmd"].is_string()) {
        webkit_script_message_reply_return_error_message(reply, "Command call refused: no command name");
        return TRUE;
    }

    std::string command = message["cmd"].get<std::string>();
    if (!too_deep_key.empty()) {
        const std::string sentence = "invalid args `" + too_deep_key + "` for command `" + command +
                                     "`: the JSON value is nested more than " +
                                     std::to_string(base::kMaxJsonDepth) + " levels deep";
        webkit_script_message_reply_return_error_message(reply, base::utf8_lossy(sentence).c_str());
        return TRUE;
    }
    auto ref = std::make_shared<ReplyRef>(reply, jsc_value_get_context(value), view);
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

// What a test run may shorten of what it does not examine, read from the environment, and
// only when automation drives the program: QUILM_TEST_SPLASH_PAUSES=0 takes out the
// start-up splash's pauses between its lines.
nlohmann::json page_testing_settings() {
    nlohmann::json settings = nlohmann::json::object();
    if (!app_options().automation) return settings;
    if (const char* pauses = std::getenv("QUILM_TEST_SPLASH_PAUSES"); pauses && std::string_view(pauses) == "0") {
        settings["splashPauses"] = false;
    }
    return settings;
}

}  // namespace

void set_invoke_handler(InvokeHandler handler) {
    std::lock_guard lock(g_handler_lock);
    g_handler = std::move(handler);
}

namespace detail {

void set_invoke_key(std::string key) { g_invoke_key = std::move(key); }

void set_big_answers_by_extension(bool on) { g_big_answers_by_extension = on; }

void install_bridge(WebKitUserContentManager* manager, std::string_view label) {
    g_object_set_data_full(G_OBJECT(manager), "quilm-label", g_strndup(label.data(), label.size()), g_free);
    std::string source(kBridgeScript);
    auto at = source.find("__KEY__");
    source.replace(at, 7, json_string_literal(g_invoke_key));
    for (at = source.find("__TAKE__"); at != std::string::npos; at = source.find("__TAKE__"))
        source.replace(at, 8, pageanswers::kTakeFunction);
    const std::string testing = page_testing_settings().dump();
    at = source.find("__TESTING__");
    source.replace(at, 11, testing);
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
