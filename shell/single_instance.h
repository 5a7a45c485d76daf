// One running program per data folder. The first start claims the folder
// and answers later starts; a later start for the same folder asks the
// running one to bring its window forward and then leaves, so two instances
// never share (and close) one backend. Starts with different data folders
// do not see each other.
//
// The claim is a lock on a file in a folder of the program's own (see
// claim_folder), held for as long as the program runs or until it is given
// up: the kernel drops it with the process, however that ends. Requests come
// through a socket beside it, answered only to processes of the same user.
// A program that is ending stops answering at once but keeps the claim until
// its backend is stopped; a start that finds it so waits for it to finish.
#pragma once

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/result.h"
#include "shell/private_folder.h"

namespace niral::shell {

enum class ClaimOutcome {
  kClaimed,        // this process runs the program for the folder
  kOtherAnswered,  // another one runs it and has brought its window forward
  kOtherSilent,    // another one holds the folder and neither answered nor ended in time
};

// How long a start waits for an instance that holds the folder but does not
// answer (one that is ending: its backend's grace and kill come first).
inline constexpr std::chrono::seconds kClosingInstanceWait{20};

class InstanceClaim {
 public:
  // Claims `data_dir`, or hands the start over to the process that holds it,
  // or waits (at most `wait`) for a holder that is ending. The lock and the
  // socket live in `folder` (see claim_folder); without one the start runs
  // unguarded.
  InstanceClaim(const std::filesystem::path& data_dir, std::optional<PrivateFolder> folder,
                std::chrono::milliseconds wait = kClosingInstanceWait);
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;
  ~InstanceClaim();

  ClaimOutcome outcome() const { return outcome_; }

  // From now on each later start runs `on_request` on the main context's
  // thread (to bring the window forward) before it is answered.
  void serve(std::function<void()> on_request);

  // The program is ending: later starts are no longer answered (they wait
  // for the claim instead). Any thread.
  void stop_answering();

  // Gives the folder up (at exit, before a restart or a new version starts).
  // Any thread.
  void release();

  // Takes the folder back after a release (the new version did not start)
  // and answers later starts again. Any thread.
  void claim_again();

  // Where the claim of `data_dir` lives: a folder of the program's own (see
  // private_folder.h), kClaimFolderInRuntime in the user's runtime folder
  // ($XDG_RUNTIME_DIR) when that is the user's and nobody else may write to
  // it, else kClaimFolderInData in the data folder (made when missing, and
  // whoever else may write to the data folder). The error says why neither
  // could be used.
  static platform::Result<PrivateFolder> claim_folder(const char* xdg_runtime_dir,
                                                      const std::filesystem::path& data_dir);
  static constexpr const char* kClaimFolderInRuntime = "niral";
  static constexpr const char* kClaimFolderInData = "instancia";

  // The stem of the lock's and the socket's names; the same folder always
  // gives the same stem.
  static std::string name_for(const std::filesystem::path& data_dir);

 private:
  enum class Lock { kTaken, kHeldElsewhere, kUnavailable };
  Lock take_lock();
  bool listen_for_requests();
  static gboolean on_connection(gint fd, GIOCondition condition, gpointer data);

  ClaimOutcome outcome_ = ClaimOutcome::kOtherSilent;
  std::optional<PrivateFolder> folder_;
  std::string lock_name_;
  std::string socket_name_;
  std::mutex mutex_;
  int lock_ = -1;
  int listener_ = -1;
  guint source_ = 0;
  std::function<void()> on_request_;
};

}  // namespace niral::shell
