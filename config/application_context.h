// The configuration built into the program. Nothing is read from disk,
// the environment or anywhere else: every value is a constant here or in
// the tables the build generated.
#pragma once

#include "config/embedded_assets.h"
#include "platform/context.h"

namespace niral::config {

platform::ApplicationContext build_application_context(EmbeddedAssets assets);

// The window icon at the size windows use by default (32 x 32 here, where
// the desktop reports no preferred icon size), decoded to RGBA. Nothing if
// the embedded image cannot be decoded.
std::optional<platform::RgbaIcon> load_default_window_icon(int size = 32);

}  // namespace niral::config
