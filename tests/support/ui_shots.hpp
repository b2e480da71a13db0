#pragma once
// Screenshots of the real window for a person to look at, only when QUILM_SHOT_DIR names a
// directory: at 1280 x 720, in the dark and the light theme (<name>-dark.png, <name>-light.png).
#include <string>

#include "support/ui_app.hpp"

namespace testsupport {

// The window as it is, saved as <name>.png (only when QUILM_SHOT_DIR names a directory).
void keep_screenshot(UiApp& app, const std::string& name);
void keep_theme_screenshots(UiApp& app, const std::string& name);

}  // namespace testsupport
