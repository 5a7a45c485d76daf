/*
 * Exercises InstanceClaim with real folders, file locks and sockets under a fresh temporary root.
 * The tests cover where claim_folder puts the claim as permissions and the umask change, how a
 * later start waits for a holder that has stopped answering, which lines make the holder act, and
 * that another user's files cannot block a start. Each claim gets its folder from folder(), which
 * opens it anew as a separate start would. take_lock opens its own lock file, and flock treats
 * separate opens as separate holders even inside one process, so two claims here contend as two
 * processes would.
 */
#include "shell/single_instance.h"

#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

namespace niral::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives each test its own root holding a runtime folder and a data folder that does not exist yet,
// so no claim, lock or socket survives from another test.
class InstanceClaimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the array holds the created path afterwards.
    char pattern[] = "/tmp/niral-claim-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    runtime_ = root_ / "runtime";
    data_ = root_ / "datos";
    fs::create_directories(runtime_);
    // Owner-only, so the runtime folder passes claim_folder's check (absolute, owned by this user,
    // no group or other write) whatever umask created it.
    fs::permissions(runtime_, fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(root_); }
  // The folder a start would use, opened anew as each start opens it.
  std::optional<PrivateFolder> folder() const {
    // A failed claim_folder yields no folder, and the claim then runs unguarded and always reports
    // kClaimed.
    auto opened = InstanceClaim::claim_folder(runtime_.c_str(), data_);
    if (!opened) return std::nullopt;
    return std::move(opened).value();
  }
  fs::path root_, runtime_, data_;
};

// Only the permission bits, taken from the entry itself rather than from any target of a link.
fs::perms mode_of(const fs::path& path) {
  return fs::symlink_status(path).permissions() & fs::perms::mask;
}

TEST_F(InstanceClaimTest, TheClaimLivesInAFolderOfItsOwnWhateverTheUmask) {
  // With umask 002 new folders would be group-writable by default, so the owner_all expectation
  // shows that the claim folder's mode is set regardless.
  const mode_t old_umask = ::umask(002);
  const auto where = [&](const char* runtime) -> std::optional<fs::path> {
    auto folder = InstanceClaim::claim_folder(runtime, data_);
    if (!folder) return std::nullopt;
    EXPECT_EQ(mode_of(folder->path()), fs::perms::owner_all) << folder->path();
    return folder->path();
  };
  EXPECT_EQ(where(runtime_.c_str()), runtime_ / "niral");
  // With no runtime folder the data folder does not exist yet; claim_folder creates it before
  // opening its own subfolder there.
  EXPECT_EQ(where(nullptr), data_ / "instancia") << "the data folder, made";
  // A runtime folder others may write to could hold another user's folder.
  fs::permissions(runtime_, fs::perms::all);
  // Writable by anyone, the runtime folder fails the private check and the claim falls back to the
  // data folder.
  EXPECT_EQ(where(runtime_.c_str()), data_ / "instancia");
  // A relative runtime path fails the is_absolute test in the same way.
  EXPECT_EQ(where("relativa"), data_ / "instancia");
  // A data folder open to the user's group still holds a guarded claim.
  fs::permissions(data_, fs::perms(0775));
  // Removed so the claim folder is made again, this time inside a group-writable parent.
  fs::remove(data_ / "instancia");
  EXPECT_EQ(where(runtime_.c_str()), data_ / "instancia");
  ::umask(old_umask);
}

TEST_F(InstanceClaimTest, AStartWaitsForAnEndingHolderAndThenClaims) {
  InstanceClaim first(data_, folder());
  ASSERT_EQ(first.outcome(), ClaimOutcome::kClaimed);
  // Ending: no longer answering, the claim still held.
  first.stop_answering();
  // Trace with 200ms: each 50ms poll finds the lock held elsewhere. The holder is asked on the
  // first pass and again once the deadline has passed. Both times the socket is gone and nothing
  // answers, so the result is kOtherSilent.
  EXPECT_EQ(InstanceClaim(data_, folder(), 200ms).outcome(), ClaimOutcome::kOtherSilent)
      << "a holder that neither answers nor ends is reported";

  // Releases the first claim 300ms in, while the second start below is still polling, so the
  // second must take the lock after waiting rather than at once.
  std::thread ending([&] {
    std::this_thread::sleep_for(300ms);
    first.release();
  });
  InstanceClaim second(data_, folder(), 20s);
  ending.join();
  EXPECT_EQ(second.outcome(), ClaimOutcome::kClaimed);
  // name_for hashes the folder path, so another data folder gets another lock file in the same
  // private folder; with 0ms it does not wait, and the lock is free anyway.
  EXPECT_EQ(InstanceClaim(data_ / "otra", folder(), 0ms).outcome(), ClaimOutcome::kClaimed)
      << "another data folder is another claim";
}

// Runs the default main context (where the holder answers) until `done`.
void serve_until(const std::atomic<bool>& done) {
  // g_main_context_iteration without blocking dispatches whatever is ready, so on_connection and
  // the serve callback run on this thread. For a line with no end, on_connection can hold this
  // loop for up to its one-second read limit.
  while (!done) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(1ms);
  }
}

// Sends `line` to the holder's socket and gives what it answered before it
// closed the connection.
std::string answer_to(const LocalSocketAddress& socket, const std::string& line) {
  // The holder checks that the peer is the same user, so the test's own process may connect.
  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(client, reinterpret_cast<const sockaddr*>(&socket.address), socket.length) != 0) {
    ::close(client);
    return "(no connection)";
  }
  (void)!::write(client, line.data(), line.size());
  // A guard against a hang only: the holder closes within its own second.
  const timeval limit{.tv_sec = 30, .tv_usec = 0};
  ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string answer;
  char buffer[64];
  // Reads until the holder closes the accepted connection, which it does after answering or after
  // dropping a line it rejects; the answer is empty when it wrote nothing.
  for (ssize_t got; (got = ::read(client, buffer, sizeof buffer)) > 0;) answer.append(buffer, got);
  ::close(client);
  return answer;
}

TEST_F(InstanceClaimTest, TheHolderActsOnlyOnTheRequestLine) {
  InstanceClaim holder(data_, folder());
  ASSERT_EQ(holder.outcome(), ClaimOutcome::kClaimed);
  // Counted on this thread, because the callback runs inside serve_until.
  int requests = 0;
  holder.serve([&] { ++requests; });
  const auto asker = folder();
  // Built the way the holder builds its own socket name, inside a folder opened the same way, so
  // both reach the same address.
  const auto socket = asker->socket_address(InstanceClaim::name_for(data_) + ".sock");
  ASSERT_TRUE(socket);

  struct Case {
    const char* name;
    std::string line;
    bool acted;
  };
  // read_line_within compares the whole gathered text with the request, so only the exact line
  // acts. The long line is given up once more than 64 bytes are gathered. The line with no end
  // times out after one second, and the caller is then closed with no answer.
  const Case cases[] = {
      {"another word", "atrás\n", false},
      {"the request in capitals", "ADELANTE\n", false},
      {"the request after a blank", " adelante\n", false},
      {"the request and more on its line", "adelante ya\n", false},
      {"an empty line", "\n", false},
      {"a long line", std::string(4096, 'a') + "\n", false},
      {"the request without its line end", "adelante", false},
      {"the request", "adelante\n", true},
  };
  // Each case needs its own client thread, because the holder answers only while this thread turns
  // the main context.
  for (const auto& c : cases) {
    const int before = requests;
    std::atomic<bool> done = false;
    std::string answer;
    std::thread client([&] {
      answer = answer_to(*socket, c.line);
      done = true;
    });
    serve_until(done);
    client.join();
    EXPECT_EQ(answer, c.acted ? "hecho\n" : "") << c.name;
    EXPECT_EQ(requests - before, c.acted ? 1 : 0) << c.name << ": the window was brought forward";
  }
}

TEST_F(InstanceClaimTest, AnotherUserCannotKeepTheProgramFromStarting) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  // Another user takes every name it can: the abstract socket name an
  // earlier claim used, and the files beside the user's own claim.
  gchar* digest =
      g_compute_checksum_for_string(G_CHECKSUM_SHA256, fs::weakly_canonical(data_).c_str(), -1);
  // The full digest, unlike name_for's 32 characters, is what the other user binds as an abstract
  // socket name.
  const std::string name = std::string("niral-instance-") + digest;
  g_free(digest);
  // Inside the user's owner-only claim folder, where the other user should not be able to create a
  // file.
  const fs::path lock = folder()->path() / (InstanceClaim::name_for(data_) + ".lock");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  // The child switches to another user's ids, takes what names it can, reports, and then waits to
  // be killed.
  const pid_t other = ::fork();
  if (other == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays zero, which makes the name abstract; the bytes after it are the name, with
    // no terminating NUL.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int squatter = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        ::bind(squatter, reinterpret_cast<const sockaddr*>(&address),
               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0 &&
        ::listen(squatter, 1) == 0;
    const bool placed_file = ::creat(lock.c_str(), 0666) >= 0;
    // 'y' means the abstract name was squatted but the claim folder refused the file: the setup
    // the following claim must get past.
    const char said = bound && !placed_file ? 'y' : 'n';
    (void)!::write(ready[1], &said, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char said = 0;
  // Waits for the child's report, so the claim below runs only after the squatting has been tried.
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(said, 'y') << "the other user could not squat the old name, or could write here";

  // The claim uses a socket file in its own folder, not the squatted abstract name, so it is taken
  // within the one-second wait.
  EXPECT_EQ(InstanceClaim(data_, folder(), 1s).outcome(), ClaimOutcome::kClaimed);
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

}  // namespace
}  // namespace niral::shell
