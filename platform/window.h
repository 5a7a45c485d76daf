// A top-level window with its webview. Main thread only. The App owns every
// Window; a window closed by the user is removed from the App when GTK
// destroys it, so a Window* from App::window() is valid until then.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/context.h"
#include "platform/result.h"

namespace niral::platform {

class Window {
 public:
  struct Impl;
  explicit Window(std::unique_ptr<Impl> impl);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& label() const;
  const WindowConfig& config() const;

  void show();
  void hide();
  void unminimize();
  void set_focus();
  void set_always_on_top(bool on_top);
  std::string title() const;
  bool is_visible() const;
  bool is_minimized() const;
  bool is_focused() const;
  // As the window manager reports it.
  bool is_always_on_top() const;

  // The address the webview shows now, and whether it is one of ours.
  std::string page_uri() const;
  bool page_is_local() const;
  bool is_loading() const;

  // Runs `script` in the page; its result is dropped.
  void evaluate_script(const std::string& script);
  // Runs `async_body` as the body of an async function in the page and
  // hands its awaited result (as JSON) or its error to `done`.
  void evaluate_async(const std::string& async_body,
                      std::function<void(Result<nlohmann::json>)> done);

  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace niral::platform
