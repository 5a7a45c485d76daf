#include "shell/exit_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace niral::shell {
namespace {

// Runs the default main loop until `loop` is quit, failing instead of hanging.
void run_with_watchdog(GMainLoop* loop) {
  bool timed_out = false;
  struct Watchdog {
    GMainLoop* loop;
    bool* timed_out;
  } watchdog{loop, &timed_out};
  const guint source = g_timeout_add_seconds(
      5,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watchdog*>(data);
        *w->timed_out = true;
        g_main_loop_quit(w->loop);
        return G_SOURCE_REMOVE;
      },
      &watchdog);
  g_main_loop_run(loop);
  if (!timed_out) g_source_remove(source);
  ASSERT_FALSE(timed_out) << "the signal never reached the main loop";
}

TEST(ExitSignalWatch, EachExitSignalReachesTheHandlerOnTheMainLoopOnce) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::vector<int> received;
    {
      ExitSignalWatch watch([&](int s) {
        received.push_back(s);
        g_main_loop_quit(loop);
      });
      // Delivered before the loop runs: the call waits for the loop.
      ASSERT_EQ(::raise(signal), 0);
      EXPECT_TRUE(received.empty()) << "the handler must not run inside the signal handler";
      run_with_watchdog(loop);
      // Let any duplicate dispatch show up.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    }
    g_main_loop_unref(loop);
    EXPECT_EQ(received, std::vector<int>{signal}) << strsignal(signal);
  }
}

TEST(ExitSignalWatch, AThrowingHandlerDoesNotUnwindIntoTheLoop) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int calls = 0;
  {
    ExitSignalWatch watch([&](int) {
      ++calls;
      g_main_loop_quit(loop);
      throw std::runtime_error("handler failed");
    });
    ASSERT_EQ(::raise(SIGTERM), 0);
    run_with_watchdog(loop);
    // A second delivery still reaches the handler.
    ASSERT_EQ(::raise(SIGTERM), 0);
    run_with_watchdog(loop);
  }
  g_main_loop_unref(loop);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace niral::shell
