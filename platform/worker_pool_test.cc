/*
 * Checks that the pool runs work on its own threads and that destroying it waits for tasks that
 * are already running.
 */
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace niral::platform {
namespace {

TEST(WorkerPool, RunsTasksOffTheCallingThread) {
  WorkerPool pool(2);
  std::promise<std::thread::id> ran_on;
  auto result = ran_on.get_future();
  // The lambda captures by reference, so the test waits on the future before ran_on goes out of
  // scope.
  pool.submit([&] { ran_on.set_value(std::this_thread::get_id()); });
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the task never ran";
  EXPECT_NE(result.get(), std::this_thread::get_id());
}

TEST(WorkerPool, DestructionWaitsForRunningTasks) {
  std::atomic<int> finished = 0;
  {
    WorkerPool pool(2);
    std::promise<void> started_a, started_b;
    pool.submit([&] {
      started_a.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ++finished;
    });
    pool.submit([&] {
      started_b.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ++finished;
    });
    // Both tasks have signalled that they started, so both are mid-sleep on the two threads when
    // the pool's destructor runs at the closing brace.
    ASSERT_EQ(started_a.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(started_b.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  // Both tasks have to have completed, because the destructor joins the threads.
  EXPECT_EQ(finished, 2);
}

}  // namespace
}  // namespace niral::platform
