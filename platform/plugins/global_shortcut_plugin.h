// System-wide shortcuts on X11 through the key grabber: "register",
// "unregister", "is_registered", "register_all", "unregister_all". Each press
// reaches the page's handler as {shortcut, state: "Pressed"}; the grabber
// reports no releases. Without an X11 display (Wayland), registering fails
// with a clear error.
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

  bool supported_ = false;
  // Keyed by the grabber's form, so two spellings of one shortcut are one entry.
  std::map<std::string, std::unique_ptr<Registration>> registrations_;
};

}  // namespace niral::plugins
