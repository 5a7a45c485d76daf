#include "platform/web_context.h"

namespace niral::platform {
namespace {

// The footprint the web process should stay under, in MB. The busy building
// holds about 300 MB of its own; past half of the limit the process starts
// releasing what it can rebuild, past three quarters it does so at once. It is
// never killed for its size: a killed page would lose the user's view.
constexpr guint kWebProcessMemoryLimitMb = 640;
constexpr double kConservativeShare = 0.5;
constexpr double kStrictShare = 0.75;
constexpr double kPollSeconds = 5;

}  // namespace

WebKitWebContext* make_web_context(WebKitWebsiteDataManager* data_manager) {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kWebProcessMemoryLimitMb);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, kConservativeShare);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, kStrictShare);
  webkit_memory_pressure_settings_set_kill_threshold(pressure, 0);
  webkit_memory_pressure_settings_set_poll_interval(pressure, kPollSeconds);
  auto* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager,
                                      "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  // The page comes from the program itself and is never left: keeping
  // documents or their resources in memory for a return buys nothing.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

}  // namespace niral::platform
