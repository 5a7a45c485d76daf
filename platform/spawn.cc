#include "platform/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <csignal>
#include <system_error>

extern char** environ;

namespace niral::platform {
namespace {

std::string system_reason(int error) { return std::generic_category().message(error); }

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class Attributes {
 public:
  Attributes() { posix_spawnattr_init(&attributes_); }
  ~Attributes() { posix_spawnattr_destroy(&attributes_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Copies of the passed descriptors, closed when the start is over.
class MovedDescriptors {
 public:
  MovedDescriptors() = default;
  ~MovedDescriptors() {
    for (const int fd : fds_) ::close(fd);
  }
  MovedDescriptors(const MovedDescriptors&) = delete;
  MovedDescriptors& operator=(const MovedDescriptors&) = delete;
  void add(int fd) { fds_.push_back(fd); }
  const std::vector<int>& fds() const { return fds_; }

 private:
  std::vector<int> fds_;
};

std::vector<char*> null_terminated(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

Result<pid_t> spawn_process(const SpawnRequest& request) {
  if (request.arguments.empty()) return make_error("no arguments, not even the program's name");

  // Each passed descriptor is first copied above every number the child
  // gets: placing one then cannot overwrite another that waits its turn, and
  // the placing always makes a new copy, which drops close-on-exec (a
  // descriptor already at its place would keep it and never arrive).
  const int first_unpassed =
      kFirstPassedDescriptor + static_cast<int>(request.passed_descriptors.size());
  MovedDescriptors moved;
  for (const int fd : request.passed_descriptors) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, first_unpassed);
    if (copy < 0) return make_error(system_reason(errno));
    moved.add(copy);
  }
  FileActions actions;
  for (std::size_t i = 0; i < moved.fds().size(); ++i) {
    posix_spawn_file_actions_adddup2(actions.get(), moved.fds()[i],
                                     kFirstPassedDescriptor + static_cast<int>(i));
  }
  // Whatever else this process holds open without close-on-exec (the
  // libraries' sockets and locks) stays here.
  posix_spawn_file_actions_addclosefrom_np(actions.get(), first_unpassed);

  // The child starts with every signal at its default and none blocked, as
  // if started afresh, not with what this process set up for itself.
  Attributes attributes;
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(attributes.get(), &all);
  posix_spawnattr_setsigmask(attributes.get(), &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (request.own_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(attributes.get(), flags);

  std::vector<std::string> arguments = request.arguments;
  const std::vector<char*> argv = null_terminated(arguments);
  std::vector<std::string> environment;
  std::vector<char*> envp;
  if (request.environment) {
    environment = *request.environment;
    envp = null_terminated(environment);
  }
  pid_t pid = -1;
  const int error = posix_spawn(&pid, request.program.c_str(), actions.get(), attributes.get(),
                                argv.data(), request.environment ? envp.data() : environ);
  if (error != 0) return make_error(system_reason(error));
  return pid;
}

std::vector<std::string> environment_with(const char* const* current, std::string_view name,
                                          std::string_view value) {
  std::string entry(name);
  entry += '=';
  std::vector<std::string> environment;
  for (const char* const* variable = current; variable != nullptr && *variable != nullptr;
       ++variable) {
    if (!std::string_view(*variable).starts_with(entry)) environment.emplace_back(*variable);
  }
  environment.push_back(entry.append(value));
  return environment;
}

}  // namespace niral::platform
