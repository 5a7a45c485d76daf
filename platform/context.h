// The application context: everything the program is configured with,
// built once before the event loop starts and read-only afterwards. The
// application configuration fills it in; the builder, the windows, the
// bridge and the plugins read it.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/asset_store.h"
#include "platform/permissions.h"
#include "platform/result.h"

namespace niral::platform {

// A window and its webview, as configured or as asked for at run time.
// Sizes are logical pixels.
struct WindowConfig {
  std::string label = "main";
  // A page of the asset store ("index.html", "/?compact") or an absolute
  // address ("https://…"), which is loaded as it is and never trusted.
  std::string url = "index.html";
  bool create = true;
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width, min_height, max_width, max_height;
  std::optional<int> x, y;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool visible = true;
  bool decorations = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool incognito = false;
  bool zoom_hotkeys_enabled = false;
  bool drag_drop_enabled = true;
  bool javascript_enabled = true;
};

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
  std::string pre_release, build_metadata;

  static Result<SemanticVersion> parse(std::string_view text);
  std::string to_string() const;
  bool operator==(const SemanticVersion&) const = default;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct BuildSettings {
  std::string dev_url;        // used only by development builds
  std::string frontend_dist;  // the built page, relative to the shell's sources
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;  // also names the application data folder
  std::vector<WindowConfig> windows;
  BuildSettings build;
  std::vector<std::string> bundle_icons;
  std::optional<std::string> content_security_policy;
  // Per-plugin settings by plugin name, e.g. plugins["updater"]["endpoints"].
  nlohmann::json plugins = nlohmann::json::object();
};

struct RgbaIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

struct ApplicationContext {
  AppConfig config;
  PackageInfo package_info;
  std::optional<RgbaIcon> default_window_icon;
  PermissionTable permissions;
  std::unique_ptr<AssetStore> assets;
};

}  // namespace niral::platform
