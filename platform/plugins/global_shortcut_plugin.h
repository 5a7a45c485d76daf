// System-wide shortcuts on X11 through the key grabber: "register",
// "unregister", "is_registered", "register_all", "unregister_all". Each press
// reaches the page's handler as {shortcut, state: "Pressed"}; the grabber
// reports no releases. Without an X11 display (Wayland), registering fails
// with a clear error.
//
// A registration belongs to the page load that made it. Once that window has
// loaded another page (a reload), the old registration no longer counts as
// registered for it, and a registration from the new page replaces it, so
// each press reaches the current page's handler exactly once.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/plugin.h"
#include "platform/plugins/accelerator.h"

namespace niral::plugins {

class GlobalShortcutPlugin final : public platform::Plugin {
 public:
  ~GlobalShortcutPlugin() override;
  std::string name() const override { return "global-shortcut"; }
  std::vector<platform::Command> commands() override;
  platform::Result<void> init(platform::App& app) override;

 private:
  struct Registration {
    std::string text;  // as the page wrote it
    platform::Channel channel;
  };
  static void on_pressed(const char* keystring, void* data);

  platform::CommandResult register_shortcuts(const platform::CommandCall& call);
  platform::CommandResult unregister_shortcuts(const platform::CommandCall& call);
  platform::CommandResult is_registered(const platform::CommandCall& call);
  void unbind(const std::string& keystring);
  // True when `registration` was made by an earlier page load of the window
  // that is calling now.
  static bool left_behind(const Registration& registration, const platform::CommandCall& call);

  bool supported_ = false;
  // Keyed by the grabber's form, so two spellings of one shortcut are one entry.
  std::map<std::string, std::unique_ptr<Registration>> registrations_;
};

}  // namespace niral::plugins
