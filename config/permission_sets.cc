/*
 * Holds the fixed permission sets, each of which grants some shell commands to a list of window
 * labels, and flattens them into the `platform::PermissionTable` that each page call is checked
 * against. `permission_sets` returns a span over a function-local static vector. That vector is
 * built once on first use and lives until the process ends, so the `string_view`s in it stay
 * valid. `resolve_permission_sets` walks the sets in the order given. For each command of each set
 * it appends one Local grant under the name "plugin:<group>|<command>", so a command listed in
 * both sets gets two grants, "all-windows" first. The resolved table's denied list is never
 * filled.
 */
#include "config/permission_sets.h"

#include <algorithm>
#include <string>

namespace niral::config {

// The static is initialised once, on the first call, even if several threads call at once. Later
// calls return a view of the same vector without building it again.
std::span<const PermissionSet> permission_sets() {
  // The two sets as prescribed for the program's windows, kept whole: 96 of
  // the names they grant have no command behind them in this shell (menus,
  // tray, images, paths, most window queries…), and a call of one is allowed
  // and then answered "Command … is not implemented". The page's own
  // commands are checked against this table and the plugins by a unit test.
  static const std::vector<PermissionSet> sets = {
      {"all-windows",
       {"main", "compacto"},
       {
           {"app",
            {"bundle_type", "framework_version", "identifier", "name", "register_listener",
             "remove_listener", "supports_multiple_windows", "version"}},
           // Whether the shell started the backend and whether it still runs,
           // so the page knows how long to wait before it falls back.
           {"backend", {"status"}},
           {"event", {"emit", "emit_to", "listen", "unlisten"}},
           {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
           {"menu",
            {"append",
             "create_default",
             "get",
             "insert",
             "is_checked",
             "is_enabled",
             "items",
             "new",
             "popup",
             "prepend",
             "remove",
             "remove_at",
             "set_accelerator",
             "set_as_app_menu",
             "set_as_help_menu_for_nsapp",
             "set_as_window_menu",
             "set_as_windows_menu_for_nsapp",
             "set_checked",
             "set_enabled",
             "set_icon",
             "set_text",
             "text"}},
           {"notification",
            {"app_in_front", "batch", "cancel", "check_permissions", "create_channel",
             "delete_channel", "get_active", "get_pending", "is_permission_granted",
             "list_channels", "notify", "permission_state", "register_action_types",
             "register_listener", "remove_active", "remove_listener", "request_permission",
             "show"}},
           {"path",
            {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
             "resolve_directory"}},
           {"resources", {"close"}},
           {"tray",
            {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
             "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
             "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
           {"webview",
            {"create_webview_window", "get_all_webviews", "internal_toggle_devtools",
             "webview_position", "webview_size"}},
           {"window", {"activity_name",
                       "available_monitors",
                       "current_monitor",
                       "cursor_position",
                       "get_all_windows",
                       "inner_position",
                       "inner_size",
                       "internal_toggle_maximize",
                       "is_always_on_top",
                       "is_closable",
                       "is_decorated",
                       "is_enabled",
                       "is_focused",
                       "is_fullscreen",
                       "is_maximizable",
                       "is_maximized",
                       "is_minimizable",
                       "is_minimized",
                       "is_resizable",
                       "is_visible",
                       "monitor_from_point",
                       "outer_position",
                       "outer_size",
                       "primary_monitor",
                       "scale_factor",
                       "scene_identifier",
                       "theme",
                       "title",
                       "set_always_on_top",
                       "set_focus",
                       "unminimize"}},
       }},
      {"main-window",
       {"main"},
       {
           {"autostart", {"disable", "enable", "is_enabled"}},
           {"global-shortcut", {"is_registered", "register", "unregister"}},
           {"process", {"restart"}},
           {"updater", {"check", "download", "download_and_install", "install"}},
           {"window", {"set_focus", "show", "unminimize"}},
       }},
  };
  // The vector converts implicitly to a read-only span. The span stays valid for the rest of the
  // program because it views a static.
  return sets;
}

// Each grant copies its set's name and window patterns. The table it returns owns all its strings
// and does not depend on the `string_view`s in `sets`.
platform::PermissionTable resolve_permission_sets(std::span<const PermissionSet> sets) {
  platform::PermissionTable table;
  for (const auto& set : sets) {
    // The labels are copied and sorted so the patterns come out in label order, whatever order the
    // set lists them in. For example, {"main", "compacto"} becomes compacto, main, which the test
    // checks through `glob()`.
    std::vector<std::string_view> labels = set.windows;
    std::sort(labels.begin(), labels.end());
    std::vector<platform::WindowPattern> patterns;
    // Builds one pattern per label from the label text itself; a set with no windows gives grants
    // that no window matches.
    for (const auto label : labels) patterns.emplace_back(std::string(label));
    for (const auto& group : set.allows) {
      for (const auto command : group.commands) {
        // For example, group "window" and command "set_focus" give "plugin:window|set_focus". This
        // is the same shape `Builder::build` uses when it registers plugin commands, so a granted
        // name can meet a registered one.
        const std::string name = "plugin:" + std::string(group.group) + "|" + std::string(command);
        // `operator[]` creates the entry on its first use. Later sets append to it, so the grants
        // of a name follow the order of the sets. The context is Local and the webview list is
        // empty, so only the window label and a local sender decide whether a grant applies.
        table.allowed[name].push_back(platform::CommandGrant{
            std::string(set.name), platform::ExecutionContext::Local, patterns, {}});
      }
    }
  }
  // A set that lists the same command twice would give two grants from that set; the test expects
  // at most one per set.
  return table;
}

}  // namespace niral::config
