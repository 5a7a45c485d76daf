// The configuration thread: the application context is built on a thread of
// its own with a large stack, because building it is deep work (the permission
// tables and their manifests) that must not depend on the main thread's limit.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include "config/embedded_assets.h"
#include "platform/context.h"

namespace niral::shell {

inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;
inline constexpr const char* kContextThreadName = "niral-context";

// What runs on the configuration thread. An exception escaping it is the
// thread's fatal error.
using ContextThreadBody = std::function<platform::ApplicationContext(config::EmbeddedAssets)>;

struct ContextThreadNotCreated {
  std::string system_error;
};
struct ContextThreadFailed {
  std::string report;  // what the fatal error said
};
using ContextThreadOutcome =
    std::variant<platform::ApplicationContext, ContextThreadNotCreated, ContextThreadFailed>;

// The program's body of the configuration thread: builds the context from the
// embedded page and nothing else.
platform::ApplicationContext context_thread_main(config::EmbeddedAssets assets);

// Starts a thread with `stack_size` bytes of stack, moves `assets` into it,
// runs `body` there and waits for it at once. Nothing is shared with the
// calling thread but the assets going in and the context coming out.
ContextThreadOutcome build_on_context_thread(config::EmbeddedAssets assets,
                                             const ContextThreadBody& body,
                                             std::size_t stack_size = kContextThreadStackSize);

}  // namespace niral::shell
