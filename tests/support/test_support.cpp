#include "support/test_support.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quilm-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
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
    std::ofstream(root / ".config/user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
}

}  // namespace testsupport
