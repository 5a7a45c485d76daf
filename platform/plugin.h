// The plugin interface of our desktop-framework layer.
//
// A plugin is a group of page-callable commands. Its `name()` is the group
// in the command names the page uses: a plugin named "global-shortcut" that
// offers a command "register" answers "plugin:global-shortcut|register".
// The builder initialises plugins in registration order (`init`), after
// the framework's own groups (window, webview, app) and before the event
// loop starts; an init error stops the build.
//
// Every call is checked against the permission table before a command
// runs, so a command never sees a call its window may not make. A command
// gets a `CommandCall` and returns a JSON value (null when it has nothing
// to say) or an Error whose message the page's promise is rejected with.
//
// Threads. `CommandThread::Main` commands run on the GTK main thread while
// the call is received: they must not block. `CommandThread::Worker`
// commands (HTTP, files, anything that can wait) run on one of a few shared
// worker threads; their result is posted back to the main loop, where the
// page's promise settles. A command that waits on another program which may
// never answer holds no worker: it uses `start` and answers when that
// program does, or when its own timeout runs out. From a worker, only these are safe: the call's
// args and labels, `Channel::send`, and the `App` members marked "any thread" in app.h.
//
// Shell-to-page messages. A page may pass a function as an argument
// (`invoke("plugin:global-shortcut|register", {shortcuts, handler: fn})`);
// the command turns it into a `Channel` with `call.channel("handler")` and
// may keep it and `send` values to it for as long as the window lives.
// Events that are not tied to one call go through `App::emit` / `emit_to`
// and reach the page's `niralShell.listen(event, fn)` listeners.
//
// `page_script()` is JavaScript run at document start in every page after
// the bridge object exists, for plugins that give the page a browser-style
// interface of their own.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace niral::platform {

class App;
class ChannelSink;

enum class CommandThread { Main, Worker };

// A stream of messages from the shell to one function of one page load.
// Cheap to copy; `send` may be called from any thread and is dropped
// silently once the window is gone, and by the page once it was reloaded.
class Channel {
 public:
  Channel(std::shared_ptr<ChannelSink> sink, std::string window_label, std::string page,
          long long id);
  void send(const nlohmann::json& message) const;
  const std::string& window_label() const { return window_label_; }
  const std::string& page() const { return page_; }
  long long id() const { return id_; }

 private:
  std::shared_ptr<ChannelSink> sink_;
  std::string window_label_;
  std::string page_;
  long long id_;
};

struct CommandCall {
  std::string command;       // the full name, "plugin:window|set_focus"
  std::string window_label;  // the calling window; known from the sender, never from the page
  std::string page;          // the page load that called (new on every load and reload)
  nlohmann::json args;       // always an object
  App& app;

  // The channel the page passed as the argument `name`, or an error saying
  // that the argument is missing or not a function.
  Result<Channel> channel(std::string_view name) const;
};

using CommandResult = Result<nlohmann::json>;

// The answer to one call that a command gives later (see `Command::start`).
// Cheap to copy; the first answer counts and later ones are ignored; once
// every copy is gone unanswered, the call is rejected. Main thread only.
class Answer {
 public:
  explicit Answer(std::function<void(const CommandResult&)> settle);
  void operator()(const CommandResult& result) const;

 private:
  std::shared_ptr<std::function<void(const CommandResult&)>> settle_;
};

struct Command {
  std::string name;  // without the group: "register"
  CommandThread thread = CommandThread::Main;
  std::function<CommandResult(const CommandCall&)> run = {};
  // Instead of `run`, for a command that waits on another program without
  // holding a thread (an asynchronous D-Bus call, say): runs on the main
  // thread while the call is received and answers later, from the main loop.
  std::function<void(const CommandCall&, Answer)> start = {};
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  virtual std::vector<Command> commands() = 0;
  // Runs on the main thread once the application is built, before the
  // event loop; the App outlives every plugin.
  virtual Result<void> init(App& app) {
    (void)app;
    return {};
  }
  virtual std::string page_script() const { return {}; }
};

// Reads a required argument of a given JSON type, with an error naming the
// command and the argument when it is missing or of another type.
Result<std::string> string_arg(const CommandCall& call, std::string_view name);
Result<bool> bool_arg(const CommandCall& call, std::string_view name);

}  // namespace niral::platform
