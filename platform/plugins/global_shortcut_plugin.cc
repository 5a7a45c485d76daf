/*
 * Grabs system-wide key combinations through keybinder on X11 and forwards each press to a page's
 * channel. Pages send accelerator texts; each is parsed into the grabber's keystring, which keys
 * registrations_, so the map mirrors the combinations currently grabbed. Each map entry owns the
 * Registration whose address is handed to the grabber as callback data. Entries are therefore
 * ungrabbed before they are erased, which unbind, unregister_all and the destructor all rely on.
 * All commands run on the main thread.
 */
#include "platform/plugins/global_shortcut_plugin.h"

#include <gdk/gdk.h>
#include <keybinder.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <vector>

#include "platform/app.h"

namespace niral::plugins {
namespace {

// The shortcuts argument: a list of accelerators, or one as plain text.
platform::Result<std::vector<std::string>> shortcut_list(const platform::CommandCall& call) {
  // Takes shortcuts as a list of strings or a single string, and falls back to a single shortcut
  // argument only when shortcuts is absent entirely.
  const auto found = call.args.find("shortcuts");
  const auto single = call.args.find("shortcut");
  std::vector<std::string> texts;
  if (found != call.args.end() && found->is_array()) {
    for (const auto& item : *found) {
      // A non-string item stops the copy early, so the size check below fails and the whole call
      // is refused rather than partly used.
      if (!item.is_string()) break;
      texts.push_back(item.get<std::string>());
    }
    if (texts.size() == found->size()) return texts;
  } else if (found != call.args.end() && found->is_string()) {
    return std::vector<std::string>{found->get<std::string>()};
  } else if (found == call.args.end() && single != call.args.end() && single->is_string()) {
    return std::vector<std::string>{single->get<std::string>()};
  }
  return platform::make_error(call.command + ": the argument shortcuts must be a list of text");
}

}  // namespace

GlobalShortcutPlugin::~GlobalShortcutPlugin() {
  while (!registrations_.empty()) unbind(registrations_.begin()->first);
}

platform::Result<void> GlobalShortcutPlugin::init(platform::App&) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  // Only an X11 display can grab keys. On another backend, with no display, or in a build without
  // X11 support, supported_ stays false and registering fails later.
  supported_ = display != nullptr && GDK_IS_X11_DISPLAY(display);
#endif
  if (supported_) {
    keybinder_init();
    // The grabber grabs every combination of the lock modifiers (Caps, Num,
    // Scroll); matching by key code and modifiers then hears the press with
    // any of them on. Matching by translated key would not: with Caps Lock on
    // the key reads as another letter, and the grabbed press went nowhere.
    keybinder_set_use_cooked_accelerators(FALSE);
  }
  return {};
}

void GlobalShortcutPlugin::on_pressed(const char*, void* data) {
  // data is the Registration passed to keybinder_bind; the id is always 0 and the state always
  // Pressed.
  const auto* registration = static_cast<const Registration*>(data);
  registration->channel.send({{"shortcut", registration->text}, {"id", 0}, {"state", "Pressed"}});
}

bool GlobalShortcutPlugin::left_behind(const Registration& registration,
                                       const platform::CommandCall& call) {
  // A registration from another window is never left behind, so it keeps blocking this window's
  // register and counts in its is_registered.
  return registration.channel.window_label() == call.window_label &&
         registration.channel.page() != call.page;
}

void GlobalShortcutPlugin::unbind(const std::string& keystring) {
  // Ungrabbing first, then erasing, frees the Registration only after the grabber no longer holds
  // its address.
  keybinder_unbind(keystring.c_str(), &on_pressed);
  registrations_.erase(keystring);
}

platform::CommandResult GlobalShortcutPlugin::register_shortcuts(
    const platform::CommandCall& call) {
  auto texts = shortcut_list(call);
  if (!texts) return texts.error();
  auto handler = call.channel("handler");
  if (!handler) return handler.error();
  if (!supported_) {
    return platform::make_error(
        "global shortcuts need an X11 session; this desktop offers no global key grab");
  }

  // Every text is checked before anything changes. A parse failure, or a shortcut held by a live
  // registration from another window or this same page, refuses the whole call with the map
  // untouched.
  std::vector<std::pair<std::string, std::string>> wanted;  // keystring, text
  for (const auto& text : *texts) {
    auto accelerator = parse_accelerator(text);
    if (!accelerator) return accelerator.error();
    const std::string keystring = accelerator->to_keybinder();
    const auto found = registrations_.find(keystring);
    if (found != registrations_.end() && !left_behind(*found->second, call)) {
      return platform::make_error("the shortcut " + text + " is already registered");
    }
    wanted.emplace_back(keystring, text);
  }
  // The grab stays; only the handler changes to the new page's.
  std::vector<std::string> replaced;
  // Keystrings already grabbed by an earlier load of this window are taken over by swapping text
  // and channel in place, without ungrabbing, so the key is never free in between.
  for (const auto& [keystring, text] : wanted) {
    if (const auto found = registrations_.find(keystring); found != registrations_.end()) {
      found->second->text = text;
      found->second->channel = *handler;
      replaced.push_back(keystring);
    }
  }
  // Taken-over keystrings leave wanted, so only new combinations reach keybinder_bind.
  std::erase_if(wanted, [&](const auto& entry) {
    return std::find(replaced.begin(), replaced.end(), entry.first) != replaced.end();
  });
  std::vector<std::string> bound;
  for (const auto& [keystring, text] : wanted) {
    auto registration = std::make_unique<Registration>(Registration{text, *handler});
    // The grabber gets the heap object's address, which stays put while the unique_ptr moves into
    // the map. If a grab fails, keys newly bound in this call are unbound again and the unbound
    // registration is freed with its unique_ptr.
    if (!keybinder_bind(keystring.c_str(), &on_pressed, registration.get())) {
      for (const auto& done : bound) unbind(done);
      return platform::make_error("the shortcut " + text +
                                  " could not be registered: another program holds it");
    }
    registrations_.emplace(keystring, std::move(registration));
    bound.push_back(keystring);
  }
  return nlohmann::json(nullptr);
}

platform::CommandResult GlobalShortcutPlugin::unregister_shortcuts(
    const platform::CommandCall& call) {
  auto texts = shortcut_list(call);
  if (!texts) return texts.error();
  for (const auto& text : *texts) {
    auto accelerator = parse_accelerator(text);
    if (!accelerator) return accelerator.error();
    // Shortcuts that are not registered are skipped silently, and a registration is removed
    // whichever window or page made it.
    if (registrations_.contains(accelerator->to_keybinder())) unbind(accelerator->to_keybinder());
  }
  return nlohmann::json(nullptr);
}

platform::CommandResult GlobalShortcutPlugin::is_registered(const platform::CommandCall& call) {
  auto text = platform::string_arg(call, "shortcut");
  if (!text) return text.error();
  auto accelerator = parse_accelerator(*text);
  if (!accelerator) return accelerator.error();
  const auto found = registrations_.find(accelerator->to_keybinder());
  // A registration left behind by an earlier load of the calling window reads as not registered,
  // even though its key is still grabbed.
  return nlohmann::json(found != registrations_.end() && !left_behind(*found->second, call));
}

std::vector<platform::Command> GlobalShortcutPlugin::commands() {
  const auto main = platform::CommandThread::Main;
  const auto registering = [this](const platform::CommandCall& call) {
    return register_shortcuts(call);
  };
  const auto unregistering = [this](const platform::CommandCall& call) {
    return unregister_shortcuts(call);
  };
  // register_all and unregister_all share the list handling of register and unregister. The
  // unregister_all entry ignores its arguments and drops every grab.
  return {
      {.name = "register", .thread = main, .run = registering},
      {.name = "register_all", .thread = main, .run = registering},
      {.name = "unregister", .thread = main, .run = unregistering},
      {.name = "unregister_all",
       .thread = main,
       .run = [this](const platform::CommandCall&) -> platform::CommandResult {
         while (!registrations_.empty()) unbind(registrations_.begin()->first);
         return nlohmann::json(nullptr);
       }},
      {.name = "is_registered",
       .thread = main,
       .run = [this](const platform::CommandCall& call) { return is_registered(call); }},
  };
}

}  // namespace niral::plugins
