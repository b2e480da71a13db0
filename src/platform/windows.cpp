// Windows: one GTK window per label, each holding one WebKit web view, and everything the page
// and the shell ask of them. Main thread only.
//
// The divisions of this file, in order:
//   records          the registry of windows by label, its lookup, monitor descriptions
//   signals          close requests, focus, destruction, navigation policy, the page's
//                    notifications, a crashed web process and the message that stands in
//                    for a page that keeps crashing
//   background       the window's own colour under the page; GTK's light and dark themes
//   frame drawing    how the web view composes and paints its frames
//   creation         the web view lookup for the rest of platform/, create_window
//   geometry         scale factor, X11 id, sizes, positions, size limits, title
//   snapshots        a picture of the page as drawn
//   monitors         the window's monitor, the primary one, all of them
//   state            showing, hiding, focus, minimised and full-screen state
//   closing          close and destroy, the close and focus handlers
//   theme            the theme a window follows, and changing it

#include "platform/windows.hpp"

#include <chrono>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/utf8.hpp"
#include "platform/app.hpp"
#include "platform/detail.hpp"
#include "platform/plugins/notification.hpp"

namespace platform {

// ---- records ----------------------------------------------------------------------------

namespace {

struct WindowRecord {
    std::string label;
    GtkWindow* window = nullptr;  // owned by GTK until destroyed
    WebKitWebView* view = nullptr;
    std::function<bool()> close_handler;
    std::function<void(bool)> focus_handler;
    std::optional<Theme> theme;
    // When the page was reloaded after its web process ended, most recent last.
    std::vector<std::chrono::steady_clock::time_point> reloads;
    // The message shown in the view's place once the page is no longer reloaded; the record
    // holds a reference to the view meanwhile.
    GtkWidget* stopped = nullptr;
    GtkCssProvider* background = nullptr;  // the window's own colour, under the page
    std::string dark_background;
    std::string light_background;
    std::string painted;  // the colour in use
};

// Main thread only. Records live until their window is destroyed.
std::map<std::string, std::unique_ptr<WindowRecord>, std::less<>>& registry() {
    static std::map<std::string, std::unique_ptr<WindowRecord>, std::less<>> windows;
    return windows;
}

Result<WindowRecord*> find(std::string_view label) {
    auto& windows = registry();
    auto it = windows.find(label);
    if (it == windows.end()) return fail("Window " + std::string(label) + " not found.");
    return it->second.get();
}

int gdk_scale(const WindowRecord& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }

Monitor describe(GdkMonitor* monitor) {
    Monitor m;
    if (const char* model = gdk_monitor_get_model(monitor)) m.name = model;
    double s = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{}, work{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    m.scale_factor = s;
    m.position = {geometry.x * s, geometry.y * s};
    m.size = {geometry.width * s, geometry.height * s};
    m.work_position = {work.x * s, work.y * s};
    m.work_size = {work.width * s, work.height * s};
    return m;
}

// ---- signals ----------------------------------------------------------------------------

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    if (record->close_handler) {
        // Copy: the handler may replace itself.
        auto handler = record->close_handler;
        if (handler()) return TRUE;
    }
    return FALSE;
}

gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    if (record->focus_handler) {
        auto handler = record->focus_handler;
        handler(event->in != 0);
    }
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    if (record->background) g_object_unref(record->background);
    if (record->stopped) g_object_unref(record->view);  // out of the window, not destroyed with it
    auto& windows = registry();
    auto it = windows.find(record->label);
    if (it != windows.end() && it->second.get() == record) windows.erase(it);
    // Like any desktop application: the last window gone ends the program.
    if (windows.empty()) exit_app(0);
}

// The page asked to close its window (window.close(), or a WebDriver session ending).
void on_view_close(WebKitWebView*, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    gtk_widget_destroy(GTK_WIDGET(record->window));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    std::string uri = webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
    bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // The page's own files (blob: addresses it made) are offered as downloads: session exports.
    if (uri.starts_with("blob:") && detail::is_app_uri(std::string_view(uri).substr(5))) {
        webkit_policy_decision_download(decision);
        return TRUE;
    }
    if (!new_window && (detail::is_app_uri(uri) || uri == "about:blank")) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    // Outside links belong in the desktop's browser, never inside the application window.
    if (uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("mailto:")) {
        if (auto opened = open_with_desktop(uri); !opened) std::fprintf(stderr, "[Window] %s\n", base::log_text(opened.error()).c_str());
    }
    return TRUE;
}

// The page's standard notification object shows desktop notifications through the
// notification service, like the notification plugin.
gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer) {
    const char* title = webkit_notification_get_title(notification);
    const char* body = webkit_notification_get_body(notification);
    plugins::send_notification_later(title ? title : "", body ? body : "");
    return TRUE;
}

std::function<StoppedPageTexts()>& stopped_page_texts() {
    static std::function<StoppedPageTexts()> texts;
    return texts;
}

void on_try_again(GtkButton*, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    if (!record->stopped) return;
    gtk_container_remove(GTK_CONTAINER(record->window), record->stopped);
    record->stopped = nullptr;
    gtk_container_add(GTK_CONTAINER(record->window), GTK_WIDGET(record->view));
    g_object_unref(record->view);
    gtk_widget_grab_focus(GTK_WIDGET(record->view));
    std::fprintf(stderr, "[Window] Loading the page of window %s again\n", base::log_text(record->label).c_str());
    webkit_web_view_reload(record->view);
}

// A dead web process leaves its last frame on screen, figures and "live" marks included, as if
// nothing had happened: once the page is no longer reloaded the window says so in plain words
// instead, with a button that loads the page again.
void show_stopped_page(WindowRecord& record) {
    if (record.stopped) return;
    const StoppedPageTexts texts = stopped_page_texts() ? stopped_page_texts()() : StoppedPageTexts{};
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_start(box, 32);
    gtk_widget_set_margin_end(box, 32);
    GtkWidget* heading = gtk_label_new(nullptr);
    char* markup = g_markup_printf_escaped("<span size=\"x-large\" weight=\"bold\">%s</span>", texts.heading.c_str());
    gtk_label_set_markup(GTK_LABEL(heading), markup);
    g_free(markup);
    GtkWidget* detail = gtk_label_new(texts.detail.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(detail), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(detail), 60);
    gtk_label_set_justify(GTK_LABEL(detail), GTK_JUSTIFY_CENTER);
    GtkWidget* retry = gtk_button_new_with_label(texts.retry.c_str());
    gtk_widget_set_halign(retry, GTK_ALIGN_CENTER);
    gtk_widget_set_margin_top(retry, 8);
    g_signal_connect(retry, "clicked", G_CALLBACK(on_try_again), &record);
    gtk_box_pack_start(GTK_BOX(box), heading, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), detail, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), retry, FALSE, FALSE, 0);

    g_object_ref(record.view);
    gtk_container_remove(GTK_CONTAINER(record.window), GTK_WIDGET(record.view));
    gtk_container_add(GTK_CONTAINER(record.window), box);
    gtk_widget_show_all(box);
    gtk_widget_grab_focus(retry);
    record.stopped = box;
}

// A web process that crashed leaves a blank window while the backend (and the collector) run
// on: log it and load the page again. A page that keeps crashing is reloaded at most five
// times in ten minutes, so a crash at start-up cannot loop for ever; after that the window
// shows why its page is gone until the user asks for it again.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed";
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(record->reloads, [&](auto t) { return now - t > std::chrono::minutes(10); });
    if (record->reloads.size() >= 5) {
        std::fprintf(stderr, "[Window] The page of window %s %s again; not reloading it\n", base::log_text(record->label).c_str(),
                     why);
        show_stopped_page(*record);
        return;
    }
    record->reloads.push_back(now);
    std::fprintf(stderr, "[Window] The page of window %s %s; reloading it\n", base::log_text(record->label).c_str(), why);
    webkit_web_view_reload(view);
}

// ---- background -------------------------------------------------------------------------

// Where the page has not painted (before its first frame, and in what a resize uncovers until
// the page catches up) GTK shows the window's own theme colour: white in the default theme.
// Both the window and the web view take the page's background instead.
void paint_background(WindowRecord& record, const std::string& colour) {
    record.painted = colour;
    GdkRGBA rgba{};
    if (!gdk_rgba_parse(&rgba, colour.c_str())) gdk_rgba_parse(&rgba, "#05080c");
    rgba.alpha = 1;
    webkit_web_view_set_background_color(record.view, &rgba);
    if (!record.background) {
        record.background = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(record.window)),
                                       GTK_STYLE_PROVIDER(record.background), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // And the X window itself, for the moment between being mapped and GTK's first draw.
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(record.window))) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_set_background_rgba(gdk, &rgba);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    char* text = gdk_rgba_to_string(&rgba);
    const std::string rule = std::string("window { background-color: ") + text + "; }";
    g_free(text);
    gtk_css_provider_load_from_data(record.background, rule.c_str(), -1, nullptr);
}

void on_realize(GtkWidget*, gpointer data) {
    auto* record = static_cast<WindowRecord*>(data);
    paint_background(*record, record->painted);
}

bool name_is_dark(const char* name) {
    if (!name) return false;
    std::string lower(name);
    for (auto& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("dark") != std::string::npos;
}

bool gtk_theme_is_dark() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return true;
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
    bool dark = prefer_dark || name_is_dark(name);
    g_free(name);
    return dark;
}

// GTK 3 has one theme per process; the web view's prefers-color-scheme follows it. The
// desktop's own preference is kept so that "follow the desktop" can restore it. Answers
// whether the theme is now dark.
Result<bool> switch_gtk_theme(std::optional<Theme> theme) {
    static std::optional<gboolean> desktop_prefers_dark;
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return fail("Setting the theme failed: no GTK settings.");
    if (!desktop_prefers_dark) {
        gboolean current = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
        desktop_prefers_dark = current;
    }
    gboolean dark = theme ? (*theme == Theme::dark ? TRUE : FALSE) : *desktop_prefers_dark;
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
    return gtk_theme_is_dark();
}

// ---- frame drawing ----------------------------------------------------------------------

// Each frame the compositor draws again only what changed since the last one. Without it every
// change, however small (a value in the strip), composes the whole window, which under software
// rendering (no GPU: Mesa's llvmpipe) costs about as much as the page's drawing itself.
void compose_damage_only(WebKitSettings* settings) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::string_view(webkit_feature_get_identifier(feature)) == "UseDamagingInformationForCompositing")
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
    webkit_feature_list_unref(features);
}

// The page is painted straight into the window, with no compositing stage: without a GPU
// (software GL, as on many laptops) composing the page's layers for each frame of the streaming
// charts cost nearly as much as drawing them. The globe's WebGL still draws this way.
void draw_without_compositing(WebKitSettings* settings) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace

// ---- creation ---------------------------------------------------------------------------

namespace detail {

// A window whose page has stopped has no page to reach.
WebKitWebView* find_view(std::string_view label) {
    auto& windows = registry();
    auto it = windows.find(label);
    return it == windows.end() || it->second->stopped ? nullptr : it->second->view;
}

}  // namespace detail

void set_stopped_page_texts(std::function<StoppedPageTexts()> texts) { stopped_page_texts() = std::move(texts); }

Result<void> create_window(const WindowConfig& config) {
    WebKitWebContext* context = detail::web_context();
    if (!context) return fail("Creating window " + config.label + " failed: the application is not initialised.");
    if (config.label.empty()) return fail("Creating a window failed: the label is empty.");
    if (window_exists(config.label)) return fail("Creating window " + config.label + " failed: the label is taken.");

    auto record = std::make_unique<WindowRecord>();
    record->label = config.label;

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    detail::install_bridge(manager, config.label);
    bool automation = app_options().automation;
    record->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                                manager, "is-controlled-by-automation", automation ? TRUE : FALSE,
                                                nullptr));
    g_object_unref(manager);
    WebKitSettings* settings = webkit_web_view_get_settings(record->view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // Outside services the page calls (place search asks for it) see which program is calling.
    webkit_settings_set_user_agent_with_application_details(settings, "QuilmTelemetryPro",
                                                             app_options().version.c_str());
    compose_damage_only(settings);
    draw_without_compositing(settings);

    record->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(record->window, config.title.c_str());
    gtk_window_set_default_size(record->window, int(config.width), int(config.height));
    if (config.min_width || config.min_height) {
        GdkGeometry hints{};
        hints.min_width = int(config.min_width.value_or(0));
        hints.min_height = int(config.min_height.value_or(0));
        gtk_window_set_geometry_hints(record->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(record->window, config.resizable);
    gtk_window_set_decorated(record->window, config.decorations);
    gtk_window_set_skip_taskbar_hint(record->window, config.skip_taskbar);
    gtk_window_set_keep_above(record->window, config.always_on_top);
    gtk_window_set_accept_focus(record->window, config.focus);
    record->dark_background = config.dark_background;
    record->light_background = config.light_background;
    bool dark = gtk_theme_is_dark();
    if (config.theme) {
        auto switched = switch_gtk_theme(config.theme);
        if (!switched) return fail("Creating window " + config.label + " failed: " + switched.error());
        dark = *switched;
        record->theme = config.theme;
    }
    paint_background(*record, dark ? config.dark_background : config.light_background);
    gtk_container_add(GTK_CONTAINER(record->window), GTK_WIDGET(record->view));
    gtk_widget_show(GTK_WIDGET(record->view));

    WindowRecord* raw = record.get();
    g_signal_connect(raw->window, "delete-event", G_CALLBACK(on_delete), raw);
    g_signal_connect(raw->window, "destroy", G_CALLBACK(on_destroy), raw);
    g_signal_connect_after(raw->window, "realize", G_CALLBACK(on_realize), raw);
    g_signal_connect(raw->window, "focus-in-event", G_CALLBACK(on_focus), raw);
    g_signal_connect(raw->window, "focus-out-event", G_CALLBACK(on_focus), raw);
    g_signal_connect(raw->view, "close", G_CALLBACK(on_view_close), raw);
    g_signal_connect(raw->view, "decide-policy", G_CALLBACK(on_decide_policy), raw);
    g_signal_connect(raw->view, "show-notification", G_CALLBACK(on_show_notification), raw);
    g_signal_connect(raw->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), raw);
    registry().emplace(config.label, std::move(record));

    std::string uri = std::string(detail::app_origin) + "/" + config.page;
    webkit_web_view_load_uri(raw->view, uri.c_str());
    if (config.visible) gtk_widget_show(GTK_WIDGET(raw->window));
    return {};
}

// ---- geometry ---------------------------------------------------------------------------

bool window_exists(std::string_view label) { return registry().contains(label); }

std::vector<std::string> window_labels() {
    std::vector<std::string> labels;
    for (const auto& [label, record] : registry()) labels.push_back(label);
    return labels;
}

Result<double> scale_factor(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    return double(gdk_scale(**w));
}

Result<std::uint32_t> x11_window_id(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET((*w)->window));
    if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return fail("Window " + std::string(label) + " has no X11 window.");
    return static_cast<std::uint32_t>(gdk_x11_window_get_xid(gdk));
}

Result<PhysicalSize> inner_size(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    int width = 0, height = 0;
    gtk_window_get_size((*w)->window, &width, &height);
    double s = gdk_scale(**w);
    return PhysicalSize{width * s, height * s};
}

Result<PhysicalSize> outer_size(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    double s = gdk_scale(**w);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET((*w)->window));
    if (!gdk) return inner_size(label);  // not realised yet: no frame
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    return PhysicalSize{frame.width * s, frame.height * s};
}

Result<PhysicalPosition> inner_position(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    double s = gdk_scale(**w);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET((*w)->window));
    int x = 0, y = 0;
    if (gdk) {
        gdk_window_get_origin(gdk, &x, &y);
    } else {
        gtk_window_get_position((*w)->window, &x, &y);
    }
    return PhysicalPosition{x * s, y * s};
}

Result<PhysicalPosition> outer_position(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    double s = gdk_scale(**w);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET((*w)->window));
    if (!gdk) {
        int x = 0, y = 0;
        gtk_window_get_position((*w)->window, &x, &y);
        return PhysicalPosition{x * s, y * s};
    }
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    return PhysicalPosition{frame.x * s, frame.y * s};
}

Result<void> set_size(std::string_view label, double logical_width, double logical_height) {
    auto w = find(label);
    if (!w) return fail(w.error());
    if (!(logical_width >= 1) || !(logical_height >= 1)) return fail("Resizing window " + std::string(label) + " failed: invalid size.");
    gtk_window_resize((*w)->window, int(logical_width + 0.5), int(logical_height + 0.5));
    return {};
}

Result<void> set_min_size(std::string_view label, std::optional<double> logical_width,
                          std::optional<double> logical_height) {
    auto w = find(label);
    if (!w) return fail(w.error());
    GdkGeometry hints{};
    hints.min_width = int(logical_width.value_or(0));
    hints.min_height = int(logical_height.value_or(0));
    bool any = logical_width || logical_height;
    gtk_window_set_geometry_hints((*w)->window, nullptr, any ? &hints : nullptr, any ? GDK_HINT_MIN_SIZE : GdkWindowHints(0));
    return {};
}

Result<void> set_position(std::string_view label, double logical_x, double logical_y) {
    auto w = find(label);
    if (!w) return fail(w.error());
    gtk_window_move((*w)->window, int(logical_x + (logical_x < 0 ? -0.5 : 0.5)), int(logical_y + (logical_y < 0 ? -0.5 : 0.5)));
    return {};
}

Result<void> set_title(std::string_view label, std::string_view title) {
    auto w = find(label);
    if (!w) return fail(w.error());
    gtk_window_set_title((*w)->window, std::string(title).c_str());
    return {};
}

// ---- snapshots --------------------------------------------------------------------------

namespace {

Result<RgbaImage> image_from_surface(cairo_surface_t* surface) {
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return fail("the page snapshot is not a 32-bit image");
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0) return fail("the page snapshot is empty");
    RgbaImage out;
    out.width = static_cast<std::uint32_t>(width);
    out.height = static_cast<std::uint32_t>(height);
    out.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        std::uint8_t* dst = &out.pixels[static_cast<std::size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            // Native-endian premultiplied ARGB.
            const std::uint32_t px = row[x];
            const std::uint32_t a = px >> 24;
            auto channel = [&](int shift) -> std::uint8_t {
                const std::uint32_t c = (px >> shift) & 0xff;
                if (a == 255 || a == 0) return static_cast<std::uint8_t>(c);
                return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
            };
            dst[x * 4 + 0] = channel(16);
            dst[x * 4 + 1] = channel(8);
            dst[x * 4 + 2] = channel(0);
            dst[x * 4 + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

struct SnapshotRequest {
    std::function<void(Result<RgbaImage>)> done;
};

void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SnapshotRequest> request(static_cast<SnapshotRequest*>(data));
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (!surface) {
        std::string why = error && error->message ? error->message : "the web view gave no picture";
        if (error) g_error_free(error);
        request->done(fail(why));
        return;
    }
    auto image = image_from_surface(surface);
    cairo_surface_destroy(surface);
    request->done(std::move(image));
}

}  // namespace

void snapshot_page(std::string_view label, std::function<void(Result<RgbaImage>)> done) {
    auto w = find(label);
    if (!w) {
        done(fail(w.error()));
        return;
    }
    auto* request = new SnapshotRequest{std::move(done)};
    webkit_web_view_get_snapshot((*w)->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 on_snapshot, request);
}

// ---- monitors ---------------------------------------------------------------------------

Result<std::optional<Monitor>> current_monitor(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET((*w)->window));
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET((*w)->window));
    GdkMonitor* monitor = nullptr;
    if (gdk) {
        monitor = gdk_display_get_monitor_at_window(display, gdk);
    } else {
        int x = 0, y = 0;
        gtk_window_get_position((*w)->window, &x, &y);
        monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
    if (!monitor) return std::optional<Monitor>{};
    return std::optional<Monitor>{describe(monitor)};
}

Result<std::optional<Monitor>> primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return fail("Reading the primary monitor failed: no display.");
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) return std::optional<Monitor>{};
    return std::optional<Monitor>{describe(monitor)};
}

std::vector<Monitor> available_monitors() {
    std::vector<Monitor> monitors;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return monitors;
    int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
        if (GdkMonitor* m = gdk_display_get_monitor(display, i)) monitors.push_back(describe(m));
    }
    return monitors;
}

// ---- state ------------------------------------------------------------------------------

Result<void> show(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    gtk_widget_show(GTK_WIDGET((*w)->window));
    return {};
}

Result<void> hide(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    gtk_widget_hide(GTK_WIDGET((*w)->window));
    return {};
}

Result<void> set_focus(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    gtk_window_present((*w)->window);
    return {};
}

Result<void> unminimize(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    gtk_window_deiconify((*w)->window);
    return {};
}

Result<bool> is_visible(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    return bool(gtk_widget_get_visible(GTK_WIDGET((*w)->window)));
}

Result<bool> is_minimized(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET((*w)->window));
    return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

Result<bool> is_focused(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    return bool(gtk_window_has_toplevel_focus((*w)->window));
}

Result<bool> is_fullscreen(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET((*w)->window));
    return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

// ---- closing ----------------------------------------------------------------------------

Result<void> close(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    gtk_window_close((*w)->window);
    return {};
}

Result<void> destroy(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    gtk_widget_destroy(GTK_WIDGET((*w)->window));
    return {};
}

Result<void> on_close_requested(std::string_view label, std::function<bool()> handler) {
    auto w = find(label);
    if (!w) return fail(w.error());
    (*w)->close_handler = std::move(handler);
    return {};
}

Result<void> on_focus_changed(std::string_view label, std::function<void(bool)> handler) {
    auto w = find(label);
    if (!w) return fail(w.error());
    (*w)->focus_handler = std::move(handler);
    return {};
}

// ---- theme ------------------------------------------------------------------------------

Result<Theme> theme(std::string_view label) {
    auto w = find(label);
    if (!w) return fail(w.error());
    if ((*w)->theme) return *(*w)->theme;
    if (!gtk_settings_get_default()) return fail("Reading the theme failed: no GTK settings.");
    return gtk_theme_is_dark() ? Theme::dark : Theme::light;
}

Result<void> set_theme(std::string_view label, std::optional<Theme> theme) {
    auto w = find(label);
    if (!w) return fail(w.error());
    auto dark = switch_gtk_theme(theme);
    if (!dark) return fail(dark.error());
    (*w)->theme = theme;
    paint_background(**w, *dark ? (*w)->dark_background : (*w)->light_background);
    return {};
}

}  // namespace platform
