// One running program per data folder. The first start claims the folder
// and answers later starts; a later start for the same folder asks the
// running one to bring its window forward and then leaves, so two instances
// never share (and close) one backend. Starts with different data folders
// do not see each other.
#pragma once

#include <glib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace niral::shell {

enum class ClaimOutcome {
  kClaimed,        // this process runs the program for the folder
  kOtherAnswered,  // another one runs it and has brought its window forward
  kOtherSilent,    // another one holds the folder but did not answer
};

class InstanceClaim {
 public:
  // Claims `data_dir`, or hands the start over to the process that holds it.
  // `outcome` says which; only a claimed InstanceClaim serves requests.
  explicit InstanceClaim(const std::filesystem::path& data_dir);
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;
  ~InstanceClaim();

  ClaimOutcome outcome() const { return outcome_; }

  // From now on each later start runs `on_request` on the main context's
  // thread (to bring the window forward) before it is answered.
  void serve(std::function<void()> on_request);

  // Gives the folder up (before a restart or a new version starts). Any thread.
  void release();

  // The name other starts look for; the same folder always gives the same name.
  static std::string socket_name(const std::filesystem::path& data_dir);

 private:
  static gboolean on_connection(gint fd, GIOCondition condition, gpointer data);

  ClaimOutcome outcome_ = ClaimOutcome::kOtherSilent;
  std::mutex mutex_;
  int listener_ = -1;
  guint source_ = 0;
  std::function<void()> on_request_;
};

}  // namespace niral::shell
