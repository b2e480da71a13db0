#include "reports/layout/fonts.hpp"

#include <cerrno>
#include <string>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/files.hpp"

extern "C" {
#define QUILM_FONT(name) extern const unsigned char quilm_font_##name##_start[], quilm_font_##name##_end[];
QUILM_FONT(inter_regular)
QUILM_FONT(inter_medium)
QUILM_FONT(inter_bold)
QUILM_FONT(inter_italic)
QUILM_FONT(jetbrains_mono)
QUILM_FONT(noto_thai)
QUILM_FONT(noto_thai_bold)
QUILM_FONT(noto_cjk)
#undef QUILM_FONT
}

namespace reports::layout {

namespace {

struct FontBlob {
    const char* name;
    const unsigned char* start;
    const unsigned char* end;
};

// Fontconfig and FreeType read fonts from files: each built-in font is handed to them as an
// anonymous in-memory file, so nothing is written to disk and no stale copy can be picked up.
Result<std::string> memory_file(const FontBlob& blob) {
    int fd = memfd_create(blob.name, MFD_CLOEXEC);
    if (fd < 0) return fail("memfd_create failed: " + base::os_error_text(errno));
    if (auto written = base::write_all(fd, blob.start, static_cast<std::size_t>(blob.end - blob.start)); !written) {
        ::close(fd);
        return fail("font write failed: " + written.error());
    }
    // The descriptor stays open for the life of the process: the path below names it.
    return "/proc/self/fd/" + std::to_string(fd);
}

// Bold from a regular face is drawn for the fall-back faces that have no bold of their own;
// the monospace face is set in its regular weight only, as designed, never smeared.
constexpr const char* kConfig = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="family" compare="eq"><string>Noto Sans CJK JP</string></test>
    <test target="pattern" name="weight" compare="more_eq"><const>semibold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
  </match>
  <match target="font">
    <test name="family" compare="eq"><string>Noto Sans CJK KR</string></test>
    <test target="pattern" name="weight" compare="more_eq"><const>semibold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
  </match>
  <match target="font">
    <test name="family" compare="eq"><string>JetBrains Mono</string></test>
    <edit name="embolden" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
)";

struct FontState {
    PangoFontMap* map = nullptr;
    std::string error;
};

FontState make_font_map() {
    FontState state;
    const FontBlob blobs[] = {
        {"Inter-Regular", quilm_font_inter_regular_start, quilm_font_inter_regular_end},
        {"Inter-Medium", quilm_font_inter_medium_start, quilm_font_inter_medium_end},
        {"Inter-Bold", quilm_font_inter_bold_start, quilm_font_inter_bold_end},
        {"Inter-Italic", quilm_font_inter_italic_start, quilm_font_inter_italic_end},
        {"JetBrainsMono-Regular", quilm_font_jetbrains_mono_start, quilm_font_jetbrains_mono_end},
        {"NotoSansThai-Regular", quilm_font_noto_thai_start, quilm_font_noto_thai_end},
        {"NotoSansThai-Bold", quilm_font_noto_thai_bold_start, quilm_font_noto_thai_bold_end},
        {"NotoSansCJK-Regular", quilm_font_noto_cjk_start, quilm_font_noto_cjk_end},
    };
    // The system's configuration and fonts, for the scripts the built-in fonts lack.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        state.error = "fontconfig could not load its configuration";
        return state;
    }
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kConfig), FcTrue)) {
        FcConfigDestroy(config);
        state.error = "fontconfig refused the report font rules";
        return state;
    }
    for (const auto& blob : blobs) {
        auto path = memory_file(blob);
        if (!path) {
            FcConfigDestroy(config);
            state.error = path.error();
            return state;
        }
        if (!FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path->c_str()))) {
            FcConfigDestroy(config);
            state.error = std::string("fontconfig could not read the built-in font ") + blob.name;
            return state;
        }
    }
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (!map) {
        FcConfigDestroy(config);
        state.error = "Pango has no FreeType font map";
        return state;
    }
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);  // the font map holds its own reference
    state.map = map;          // kept for the life of the process
    return state;
}

}  // namespace

std::mutex& report_font_lock() {
    static std::mutex lock;
    return lock;
}

Result<PangoFontMap*> report_font_map() {
    static const FontState state = make_font_map();
    if (!state.map) return fail(state.error);
    return state.map;
}

}  // namespace reports::layout
