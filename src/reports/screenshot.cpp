/*
 * Captures one X11 window as RGBA pixels, puts the picture on the clipboard, saves it as PNG and
 * opens the file. The window must appear in the window manager's client list before anything is
 * captured. Each X query opens a connection of its own and closes it on return, so no X state is
 * shared between calls. The stages run in a fixed order, and the first failure ends the run with
 * its sentence.
 */
#include "reports/screenshot.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <gtk/gtk.h>
#include <png.h>
#include <xcb/xcb.h>

#include "reports/file_names.hpp"

namespace reports {

namespace {

// Also runs for a connection in an error state, which xcb_connect still allocates and which has to
// be disconnected like a working one.
struct ConnectionCloser {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

template <class T>
struct Freed {
    // XCB allocates replies with malloc, so they are released with free and not with delete.
    void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Freed<T>>;

Result<Connection> connect() {
    Connection c(xcb_connect(nullptr, nullptr));
    // xcb_connect reports failure through the connection's error state rather than a null pointer,
    // so the second test is the one that matters.
    if (!c || xcb_connection_has_error(c.get())) return fail("cannot connect to the X server");
    return c;
}

// Accepts null for a request that brought neither a reply nor an error; the text is then "X error
// 0".
std::string x_error(const xcb_generic_error_t* e) {
    return "X error " + std::to_string(e ? e->error_code : 0);
}

}  // namespace

Result<std::vector<std::uint32_t>> list_client_windows() {
    auto conn = connect();
    if (!conn) return fail(conn.error());
    xcb_connection_t* c = conn->get();
    const char* name = "_NET_CLIENT_LIST_STACKING";
    // The argument 1 asks only for an existing atom. If nobody has registered the name, the answer
    // is XCB_ATOM_NONE and no new atom is created on the server.
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return fail("no window manager publishes the window list");
    std::vector<std::uint32_t> out;
    bool any = false;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        xcb_generic_error_t* err = nullptr;
        // The length is counted in 4-byte units, so 1 << 20 allows for 1048576 window ids per
        // screen.
        Reply<xcb_get_property_reply_t> prop(xcb_get_property_reply(
            c, xcb_get_property(c, 0, it.data->root, atom->atom, XCB_ATOM_WINDOW, 0, 1 << 20), &err));
        if (err) {
            std::string text = x_error(err);
            std::free(err);
            return fail(text);
        }
        // A root window without a proper list is skipped, since another screen may have one. Only
        // when no screen has one does the call fail; a list that is present but empty gives an
        // empty result.
        if (!prop || prop->type != XCB_ATOM_WINDOW || prop->format != 32) continue;
        any = true;
        const auto* ids = static_cast<const std::uint32_t*>(xcb_get_property_value(prop.get()));
        // The length comes in bytes and an id takes four: 12 bytes are 3 ids. Each screen's list
        // is reversed by itself and appended after those of the earlier screens.
        const int n = xcb_get_property_value_length(prop.get()) / 4;
        for (int i = n - 1; i >= 0; --i) out.push_back(ids[i]);  // bottom-first list, reversed
    }
    if (!any) return fail("no window manager publishes the window list");
    return out;
}

Result<RgbaImage> capture_window(std::uint32_t window) {
    auto conn = connect();
    if (!conn) return fail(conn.error());
    xcb_connection_t* c = conn->get();
    xcb_generic_error_t* err = nullptr;
    Reply<xcb_get_geometry_reply_t> geo(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), &err));
    // err is still null after a success, so the same variable can serve the next request; free
    // accepts null when only the reply is missing.
    if (err || !geo) {
        std::string text = x_error(err);
        std::free(err);
        return fail(text);
    }
    // Asks for the whole window from its own corner, with ~0u selecting all bit planes. The server
    // can refuse: an unmapped window, for instance, ends as "X error 8" (BadMatch).
    Reply<xcb_get_image_reply_t> img(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geo->width, geo->height, ~0u), &err));
    if (err || !img) {
        std::string text = x_error(err);
        std::free(err);
        return fail(text);
    }
    const std::size_t count = static_cast<std::size_t>(geo->width) * geo->height;
    const auto len = static_cast<std::size_t>(xcb_get_image_data_length(img.get()));
    // The loop below reads four bytes per pixel, so shorter data must be refused. A 100 x 50
    // window needs 20000 bytes; at 16 bits per pixel only 10000 arrive.
    if (len < count * 4) return fail("unsupported pixel format (depth " + std::to_string(img->depth) + ")");
    const std::uint8_t* src = xcb_get_image_data(img.get());
    RgbaImage out;
    out.width = geo->width;
    out.height = geo->height;
    out.pixels.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {  // 32-bit little-endian pixels: B G R X
        out.pixels[i * 4 + 0] = src[i * 4 + 2];
        out.pixels[i * 4 + 1] = src[i * 4 + 1];
        out.pixels[i * 4 + 2] = src[i * 4 + 0];
        // The fourth source byte is padding, not opacity, so the result is made fully opaque.
        out.pixels[i * 4 + 3] = 255;
    }
    return out;
}

Result<void> write_png(const std::filesystem::path& path, const RgbaImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = image.width;
    png.height = image.height;
    png.format = PNG_FORMAT_RGBA;
    // The zero row stride means rows packed without gaps. No buffer length is passed, so the
    // caller must supply at least width * height * 4 bytes.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        std::string text = png.message[0] ? png.message : "PNG encoder failed";
        png_image_free(&png);
        return fail(text);
    }
    return {};
}

Result<void> copy_image_to_clipboard(const RgbaImage& image) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return fail("Clipboard access failed: no clipboard on this display");
    // g_bytes_new copies the pixels, so the clipboard does not depend on the caller's image. The
    // pixbuf keeps its own reference to the copy, which is why ours can be dropped right after.
    GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                  static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(bytes);
    if (!pixbuf) return fail("Failed to copy to clipboard: the image could not be prepared");
    gtk_clipboard_set_image(clipboard, pixbuf);
    g_object_unref(pixbuf);
    // Keep the image pasteable after we let go: hand it to the clipboard manager, if any.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    gtk_clipboard_store(clipboard);
    return {};
}

// The check against the client list applies even when `capture` supplies the picture. Clipboard
// comes before file: if the copy fails, no file is created. Unlike the PDF report, a file that was
// saved but could not be opened is answered as a failure.
Result<std::string> capture_screenshot_blocking(std::uint32_t main_window, const std::filesystem::path& downloads,
                                                const ClipboardCopy& clipboard, const FileOpener& opener,
                                                const WindowCapture& capture) {
    auto windows = list_client_windows();
    if (!windows) return fail("Failed to list windows: " + windows.error());
    bool found = false;
    for (auto w : *windows) found = found || w == main_window;
    if (!found || main_window == 0) return fail("Could not find application window");
    auto image = capture ? capture() : capture_window(main_window);
    if (!image) return fail("Screenshot capture failed: " + image.error());
    if (auto ok = clipboard(*image); !ok) return fail(ok.error());
    // write_png cannot check the buffer itself. The cast makes the product 64-bit where size_t is:
    // 1920 x 1080 needs 8294400 bytes.
    if (image->pixels.size() < static_cast<std::size_t>(image->width) * image->height * 4)
        return fail("Failed to create image buffer");
    auto path = create_unique_file(downloads, "quilm-screenshot", "-" + local_timestamp(std::chrono::system_clock::now()),
                                   ".png");
    if (!path) return fail("Failed to save screenshot: " + path.error());
    if (auto ok = write_png(*path, *image); !ok) return fail("Failed to save screenshot: " + ok.error());
    if (auto ok = opener(*path); !ok) return fail("Failed to open screenshot: " + ok.error());
    return path->filename().string();
}

}  // namespace reports
