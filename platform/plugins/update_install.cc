/*
 * Puts a downloaded update in place in two stages. unpack_update makes a hidden staging folder
 * beside the installation, runs the system tar on the archive through run_tool, and checks that
 * the program is there; it removes the folder on any failure. swap_installation later exchanges
 * the staging folder with the installation. It does this atomically where the system allows, and
 * otherwise with two renames. sibling names both helper folders under the installation's own
 * parent, which keeps them on its file system so renames work. Every failure carries the install
 * failure word.
 */
#include "platform/plugins/update_install.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/plugins/update_failure.h"

// posix_spawnp takes this process's environment from here, so the tool sees the same PATH and
// locale.
extern char** environ;

namespace niral::plugins {
namespace fs = std::filesystem;

namespace {

std::string error_text(int error) { return std::generic_category().message(error); }

// Runs `arguments` (found on PATH) and gives its standard error on failure.
platform::Result<void> run_tool(std::vector<std::string> arguments) {
  int pipe_ends[2];
  // O_CLOEXEC keeps both pipe ends from leaking into the child under their own numbers. The dup2
  // action still gives the child a copy of the write end as its standard error.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return platform::make_error(error_text(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (spawned != 0) {
    ::close(pipe_ends[0]);
    return platform::make_error("cannot run " + arguments[0] + ": " + error_text(spawned));
  }
  std::string diagnostics;
  std::array<char, 4096> buffer;
  for (;;) {
    const ssize_t got = ::read(pipe_ends[0], buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Reading goes on to end of file so the child never blocks on a full pipe. Whole chunks are
    // kept only while fewer than 2000 bytes are held, so the text can pass 2000 by less than one
    // buffer.
    if (diagnostics.size() < 2000) diagnostics.append(buffer.data(), static_cast<size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A tool ended by a signal counts as failed, because WIFEXITED is then false.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  while (!diagnostics.empty() && (diagnostics.back() == '\n' || diagnostics.back() == ' ')) {
    diagnostics.pop_back();
  }
  return platform::make_error(arguments[0] + " failed" +
                              (diagnostics.empty() ? std::string() : ": " + diagnostics));
}

// For "/opt/app" or "/opt/app/" with suffix ".update" and pid 4242, this gives
// "/opt/.app.update-4242". lexically_normal leaves a trailing slash as an empty filename, hence
// the parent_path branches. The pid keeps two running processes from sharing a folder.
fs::path sibling(const fs::path& install_dir, const std::string& suffix) {
  const fs::path folder = install_dir.lexically_normal();
  const fs::path name = folder.has_filename() ? folder.filename() : folder.parent_path().filename();
  const fs::path parent =
      folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
  return parent / ("." + name.string() + suffix + "-" + std::to_string(::getpid()));
}

platform::Error install_failure(std::string message) {
  return update_error(update_failure::kInstall, std::move(message));
}

bool is_executable_file(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

}  // namespace

platform::Result<fs::path> unpack_update(const fs::path& archive, const fs::path& install_dir,
                                         const std::string& executable_name) {
  const fs::path staging = sibling(install_dir, ".update");
  std::error_code error;
  // A leftover from an earlier run with the same pid is removed first. create_directory returns
  // false with no error code when the folder still exists, hence the "it exists" text.
  fs::remove_all(staging, error);
  if (!fs::create_directory(staging, error) || error) {
    return install_failure("cannot create " + staging.string() + ": " +
                           (error ? error.message() : "it exists"));
  }
  const auto discard = [&] {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  };
  // GNU tar refuses member names with ".." and strips leading slashes, so
  // nothing lands outside the staging folder.
  auto unpacked = run_tool({"tar", "--extract", "--gzip", "--no-same-owner", "--file",
                            archive.string(), "--directory", staging.string()});
  if (!unpacked) {
    discard();
    return install_failure("the update archive cannot be unpacked: " + unpacked.error().message);
  }
  // Only the owner's execute bit is tested. A plain file without it, or a directory by that name,
  // is refused like a missing program.
  if (!is_executable_file(staging / executable_name)) {
    discard();
    return install_failure("the update archive does not hold the program \"" + executable_name +
                           "\"");
  }
  return staging;
}

platform::Result<fs::path> swap_installation(const fs::path& staging, const fs::path& install_dir) {
  // RENAME_EXCHANGE swaps both names in one step, so there is no moment without an installation.
  // It needs both paths to exist.
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, install_dir.c_str(), RENAME_EXCHANGE) == 0) {
    return staging;  // which now holds the previous installation
  }
  // EINVAL or ENOSYS means the exchange itself is unsupported here. Any other errno, such as
  // ENOENT for a missing install_dir, ends the call before anything has moved.
  if (errno != EINVAL && errno != ENOSYS) {
    return install_failure("cannot put the update in place: " + error_text(errno));
  }
  // A file system without atomic exchange: two renames, undone on failure.
  const fs::path previous = sibling(install_dir, ".previous");
  std::error_code error;
  fs::remove_all(previous, error);
  if (::rename(install_dir.c_str(), previous.c_str()) != 0) {
    return install_failure("cannot move the installation aside: " + error_text(errno));
  }
  // If this second rename fails, the first is reversed. install_dir then holds the previous
  // version again, and staging still holds the update.
  if (::rename(staging.c_str(), install_dir.c_str()) != 0) {
    const int failure = errno;
    ::rename(previous.c_str(), install_dir.c_str());
    return install_failure("cannot put the update in place: " + error_text(failure));
  }
  return previous;
}

}  // namespace niral::plugins
