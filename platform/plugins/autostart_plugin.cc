/*
 * Implements the autostart plugin's three worker-thread commands on top of the entry helpers.
 * enable writes a desktop entry that runs this process's own executable, and disable deletes it.
 * is_enabled reads the entry back and asks whether it would start this executable. All three
 * locate the entry through entry_path, which combines the process environment with the app's
 * configured identifier. The executable path comes from the /proc/self/exe link, so it names the
 * running binary, and writes go through a temporary file renamed over the entry.
 */
#include "platform/plugins/autostart_plugin.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/app.h"
#include "platform/plugins/autostart_entry.h"

namespace niral::plugins {
namespace fs = std::filesystem;

namespace {

platform::Result<fs::path> entry_path(const platform::App& app) {
  const auto path =
      autostart_entry_path(app.context().config.identifier, [](std::string_view name) {
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
      });
  if (!path) return platform::make_error("cannot find the autostart folder (HOME is not set)");
  return *path;
}

platform::Result<fs::path> own_executable() {
  std::error_code error;
  // With an error_code, read_symlink reports a missing /proc or unreadable link through error
  // instead of throwing.
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return platform::make_error("cannot find the program's own path: " + error.message());
  return executable;
}

platform::Result<std::string> read_entry(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return platform::make_error("cannot read " + path.string());
  // Read by istream::read, which reports a failing read as a bad stream
  // where a stream-buffer iterator would throw.
  std::string text;
  char buffer[4096];
  // The last partial block fails the read yet leaves gcount bytes to append, so the loop runs
  // until a read yields nothing. End of file alone is not an error; only badbit below is.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return platform::make_error("cannot read " + path.string());
  return text;
}

// Written beside the entry and renamed over it, so a crash never leaves half an entry.
platform::Result<void> write_entry(const fs::path& path, const std::string& contents) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) {
    return platform::make_error("cannot create " + path.parent_path().string() + ": " +
                                error.message());
  }
  // The process id keeps two processes from sharing one temporary, and the same folder keeps the
  // rename within one file system.
  const fs::path temporary = path.string() + ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << contents;
    // Closing before the check makes a failed final flush show up in the stream state.
    out.close();
    if (!out) {
      fs::remove(temporary, error);
      return platform::make_error("cannot write " + temporary.string());
    }
  }
  // rename replaces an existing entry in one step, so a reader sees either the old or the new
  // file.
  fs::rename(temporary, path, error);
  if (error) {
    fs::remove(temporary, error);
    return platform::make_error("cannot write " + path.string() + ": " + error.message());
  }
  return {};
}

}  // namespace

std::vector<platform::Command> AutostartPlugin::commands() {
  // Each command returns JSON null on success, or the first error met along its steps.
  return {
      {.name = "enable",
       .thread = platform::CommandThread::Worker,
       .run = [](const platform::CommandCall& call) -> platform::CommandResult {
         auto path = entry_path(call.app);
         if (!path) return path.error();
         auto executable = own_executable();
         if (!executable) return executable.error();
         auto contents = autostart_entry(call.app.context().config.product_name, *executable);
         if (!contents) return contents.error();
         if (auto written = write_entry(*path, *contents); !written) return written.error();
         return nlohmann::json(nullptr);
       }},
      {.name = "disable",
       .thread = platform::CommandThread::Worker,
       .run = [](const platform::CommandCall& call) -> platform::CommandResult {
         auto path = entry_path(call.app);
         if (!path) return path.error();
         std::error_code error;
         // Removing a file that is not there sets no error, so disabling twice succeeds.
         fs::remove(*path, error);
         if (error)
           return platform::make_error("cannot remove " + path->string() + ": " + error.message());
         return nlohmann::json(nullptr);
       }},
      {.name = "is_enabled",
       .thread = platform::CommandThread::Worker,
       .run = [](const platform::CommandCall& call) -> platform::CommandResult {
         auto path = entry_path(call.app);
         if (!path) return path.error();
         std::error_code error;
         // A missing file or folder means off rather than a failure; any other status error, such
         // as a denied permission, is reported.
         const bool present = fs::is_regular_file(*path, error);
         if (error && error != std::errc::no_such_file_or_directory) {
           return platform::make_error("cannot read " + path->string() + ": " + error.message());
         }
         if (!present) return nlohmann::json(false);
         auto text = read_entry(*path);
         if (!text) return text.error();
         auto executable = own_executable();
         if (!executable) return executable.error();
         // What the entry means, not that it exists: a session manager skips
         // a hidden or switched-off entry, and one for another program does
         // not start this one.
         return nlohmann::json(autostart_entry_starts(*text, [&](const std::string& program) {
           std::error_code ignored;
           // An exact string match is tried first. Otherwise equivalent compares the files
           // themselves, so another link to the same binary still counts. Any comparison error
           // means no match.
           return program == executable->string() || fs::equivalent(program, *executable, ignored);
         }));
       }},
  };
}

}  // namespace niral::plugins
