/*
 * Runs a context-building body on a dedicated pthread with a chosen stack size and joins it at
 * once, turning each way the thread can end into one alternative of the outcome variant. A
 * ThreadWork on the caller's stack carries the body and assets in and the context or failure text
 * out. It stays valid because the caller blocks in pthread_join until the thread returns.
 */
#include "shell/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include "config/application_context.h"

namespace niral::shell {
namespace {

// Wraps pthread_attr_t so it is destroyed only when initialisation succeeded.
class ThreadAttributes {
 public:
  ThreadAttributes() { initialised_ = ::pthread_attr_init(&attributes_) == 0; }
  ~ThreadAttributes() {
    if (initialised_) ::pthread_attr_destroy(&attributes_);
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;

  // 0 or the error number.
  int set_stack_size(std::size_t bytes) {
    // A failed init is reported as ENOMEM, so the caller handles it on the same error path as a
    // rejected size.
    if (!initialised_) return ENOMEM;
    return ::pthread_attr_setstacksize(&attributes_, bytes);
  }
  const pthread_attr_t* get() const { return &attributes_; }

 private:
  pthread_attr_t attributes_{};
  bool initialised_ = false;
};

// Everything the thread gets and gives back; it lives on the caller's stack
// for as long as the caller waits for the thread.
struct ThreadWork {
  const ContextThreadBody* body;
  std::optional<config::EmbeddedAssets> assets;
  std::optional<platform::ApplicationContext> context;
  std::optional<std::string> failure;
};

// Catches everything, because an exception leaving a thread's start function calls std::terminate.
void* run_context_thread(void* data) {
  auto& work = *static_cast<ThreadWork*>(data);
  ::pthread_setname_np(::pthread_self(), kContextThreadName);
  try {
    config::EmbeddedAssets assets = std::move(*work.assets);
    // Resetting after the move leaves no assets in the shared struct while the body runs.
    work.assets.reset();
    work.context = (*work.body)(std::move(assets));
  } catch (const std::exception& error) {
    work.failure = error.what();
  } catch (...) {
    // Anything not derived from std::exception has no text, so a fixed report stands in for it.
    work.failure = "unknown error";
  }
  return nullptr;
}

}  // namespace

platform::ApplicationContext context_thread_main(config::EmbeddedAssets assets) {
  return config::build_application_context(std::move(assets));
}

ContextThreadOutcome build_on_context_thread(config::EmbeddedAssets assets,
                                             const ContextThreadBody& body,
                                             std::size_t stack_size) {
  ThreadAttributes attributes;
  // A size pthread rejects returns here, before any thread exists, so the body never runs.
  if (const int error = attributes.set_stack_size(stack_size); error != 0) {
    return ContextThreadNotCreated{std::strerror(error)};
  }
  ThreadWork work{.body = &body, .assets = std::move(assets), .context = {}, .failure = {}};
  pthread_t thread;
  if (const int error = ::pthread_create(&thread, attributes.get(), &run_context_thread, &work);
      error != 0) {
    return ContextThreadNotCreated{std::strerror(error)};
  }
  ::pthread_join(thread, nullptr);
  if (work.failure) return ContextThreadFailed{std::move(*work.failure)};
  // Reached only when the body returned without throwing, so `context` is set.
  return std::move(*work.context);
}

}  // namespace niral::shell
