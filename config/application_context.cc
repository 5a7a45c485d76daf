/*
 * Builds the program's fixed start-up context from constants in this file and from build-generated
 * tables. app_config and package_info supply the window, build, bundle and updater settings.
 * load_default_window_icon decodes one embedded PNG into packed RGBA rows.
 * build_application_context fills a platform::ApplicationContext from these, from the resolved
 * permission sets and from the asset store it is given. No state is kept between calls: each call
 * builds fresh values, and the GObjectPtr wrapper releases the GdkPixbuf objects used in decoding
 * on every return path.
 */
#include "config/application_context.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>

#include "config/generated_assets.h"
#include "config/permission_sets.h"

namespace niral::config {
namespace {

constexpr const char* kProductName = "NIRAL by Velkop";
constexpr const char* kVersion = "0.2.1";
constexpr const char* kIdentifier = "do.com.velkop.niral";

// The base64 text of the minisign public-key file whose secret half signs
// our updates (made with niral_update_keygen).
constexpr const char* kUpdaterPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRUVEOTY1NTYzMDA4MTQyNApS"
    "V1FrRkFnd1ZtWFo3aDV4djJiYUlYTVBqQTZobHZWclJPTzEzdU1TbUJsRXdTNUhTUld2TGFPeQo=";

// Deleter that lets std::unique_ptr drop one GObject reference, so the pixbuf loader and the alpha
// copy are released even on the early returns below.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// The only window the configuration lists. Its 1440 x 900 default size is the same size the
// bare-window benchmark opens with.
platform::WindowConfig main_window() {
  platform::WindowConfig window;
  window.label = "main";
  window.url = "index.html";
  window.create = true;
  window.title = kProductName;
  window.width = 1440;
  window.height = 900;
  window.min_width = 960;
  window.min_height = 640;
  window.center = true;
  window.resizable = true;
  window.maximizable = true;
  window.minimizable = true;
  window.closable = true;
  window.focus = true;
  window.visible = true;
  window.decorations = true;
  window.fullscreen = false;
  window.maximized = false;
  window.always_on_top = false;
  window.skip_taskbar = false;
  window.incognito = false;
  window.zoom_hotkeys_enabled = false;
  window.drag_drop_enabled = true;
  window.javascript_enabled = true;
  return window;
}

platform::AppConfig app_config() {
  platform::AppConfig config;
  config.product_name = kProductName;
  config.version = kVersion;
  config.identifier = kIdentifier;
  config.windows = {main_window()};
  config.build = {.dev_url = "http://127.0.0.1:5173/", .frontend_dist = "../dist"};
  config.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  // No policy is set, so the golden description records "csp" as null and the store's script
  // hashes are not applied as a policy.
  config.content_security_policy = std::nullopt;
  // The test reads endpoints[0] and pubkey from this tree. pubkey must stay the 152-character
  // base64 text of a whole minisign public-key file.
  config.plugins = {
      {"updater",
       {{"endpoints", {"https://updates.velkop.com/niral/updates/latest.json"}},
        {"pubkey", kUpdaterPublicKey},
        {"windows", {{"installMode", "passive"}}}}},
  };
  return config;
}

platform::PackageInfo package_info() {
  // The fixed version text always parses.
  auto version = platform::SemanticVersion::parse(kVersion);
  // value() throws std::bad_optional_access if kVersion stops parsing, so an unparsable version
  // text fails when the context is built.
  return {.name = kProductName,
          .version = version.value(),
          .authors = "Velkop Interactive",
          .description = "NIRAL by Velkop: tu empresa de agentes de IA, en un calvorna",
          .package_name = "calvorna"};
}

}  // namespace

// Picks the first generated icon whose size equals the request exactly. Nothing is scaled, so a
// size missing from the table, such as 33, gives nothing.
std::optional<platform::RgbaIcon> load_default_window_icon(int size) {
  for (const auto& icon : generated::window_icons()) {
    if (icon.size != size) continue;
    const GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    // The image is complete only once close succeeds. The && skips close when write already
    // failed, and either failure leaves decoded false.
    const bool decoded =
        gdk_pixbuf_loader_write(loader.get(), icon.png.data(), icon.png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* image = decoded ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (image == nullptr) return std::nullopt;
    // add_alpha returns a four-channel copy, adding opaque alpha when the PNG has none. With
    // FALSE, no colour is made transparent, so every pixel below is 4 bytes.
    const GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0));
    if (!rgba) return std::nullopt;
    platform::RgbaIcon out{gdk_pixbuf_get_width(rgba.get()), gdk_pixbuf_get_height(rgba.get()), {}};
    // Rows may be padded past width * 4, so each row is copied on its own and the padding dropped.
    // A 32-pixel row copies 128 bytes whatever the stride, 4096 bytes in all.
    const int stride = gdk_pixbuf_get_rowstride(rgba.get());
    const guint8* pixels = gdk_pixbuf_read_pixels(rgba.get());
    for (int row = 0; row < out.height; ++row) {
      const guint8* line = pixels + static_cast<std::ptrdiff_t>(row) * stride;
      out.rgba.insert(out.rgba.end(), line, line + out.width * 4);
    }
    return out;
  }
  return std::nullopt;
}

// The icon comes at the default size 32. The given store is moved into a unique_ptr, so the
// context owns it from here on.
platform::ApplicationContext build_application_context(EmbeddedAssets assets) {
  platform::ApplicationContext context;
  context.config = app_config();
  context.package_info = package_info();
  context.default_window_icon = load_default_window_icon();
  context.permissions = resolve_permission_sets(permission_sets());
  context.assets = std::make_unique<EmbeddedAssets>(std::move(assets));
  return context;
}

}  // namespace niral::config
