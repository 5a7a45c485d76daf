// The options of `plugin:webview|create_webview_window`, as the page sends
// them: `{ options: { label, url, title, width, height, minWidth,
// minHeight, maxWidth, maxHeight, x, y, center, resizable, alwaysOnTop,
// … } }`, with the same names as the configuration's window keys.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/context.h"
#include "platform/result.h"

namespace niral::platform {

// Unknown keys are ignored; a known key of the wrong type, a missing or
// empty label and sizes below 1 are errors.
Result<WindowConfig> window_config_from_options(const nlohmann::json& options);

}  // namespace niral::platform
