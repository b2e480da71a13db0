#include "support/test_support.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <png.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "fakes/loopback_ports.hpp"

namespace testsupport {

namespace {

// Every program a test starts inherits this: the services the page calls itself (map tiles,
// raster tiles, place search) point at loopback unless the test names its own, so no page ever
// reaches the real ones.
const bool page_services_on_loopback = [] {
    const std::string nowhere = "https://127.0.0.1:" + std::to_string(fakes::closed_loopback_port());
    // The final 0 keeps a value that is already set. This runs during static initialization, so a
    // test's own later setenv also wins.
    for (const char* name : {"QUILM_TILES_URL", "QUILM_RASTER_TILES_URL", "QUILM_PLACE_SEARCH_URL"})
        setenv(name, nowhere.c_str(), 0);
    return true;
}();

}  // namespace

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quilm-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's, so tmpl holds the real path afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // With an error code, a failed removal leaves files behind instead of throwing from the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void isolate_home(const std::filesystem::path& root) {
    auto make = [&](const char* var, const std::filesystem::path& p) {
        std::filesystem::create_directories(p);
        setenv(var, p.c_str(), 1);
    };
    make("HOME", root);
    make("XDG_DATA_HOME", root / ".local/share");
    make("XDG_CONFIG_HOME", root / ".config");
    make("XDG_CACHE_HOME", root / ".cache");
    std::filesystem::create_directories(root / "Downloads");
    // An ofstream creates no directories, so .config must have been made above. $HOME is written
    // literally, for the reader of the file to expand.
    std::ofstream(root / ".config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
}

void stub_image_viewer(const std::filesystem::path& root) {
    std::filesystem::create_directories(root / ".local/share/applications");
    std::filesystem::create_directories(root / ".config");
    // The viewer runs `true`, so opening a PNG succeeds without showing a window.
    std::ofstream(root / ".local/share/applications/stub-viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Stub viewer\nExec=true %f\nMimeType=image/png;\n";
    std::ofstream(root / ".config/mimeapps.list") << "[Default Applications]\nimage/png=stub-viewer.desktop\n";
}

reports::RgbaImage read_png(const std::filesystem::path& path) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
    img.format = PNG_FORMAT_RGBA;
    reports::RgbaImage image;
    // The size depends on the format, which must be set first: in RGBA, 2 by 3 pixels take 24
    // bytes.
    image.pixels.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, image.pixels.data(), 0, nullptr)) return {};
    image.width = img.width;
    image.height = img.height;
    return image;
}

bool set_immutable(const std::filesystem::path& path, bool on) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The flags are read first so that the others survive the change. Setting this one needs a
    // privilege ordinary users lack, hence the false result. While it is on, the file cannot be
    // deleted, so clear it before its TempDir goes away.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

}  // namespace testsupport
