/*
 * Checks each outcome of build_on_context_thread. A body that returns hands its context back from
 * another thread that has the large stack and the thread name. A body that throws becomes
 * ContextThreadFailed, with the exception's message or a fixed text. A stack size pthread rejects
 * yields ContextThreadNotCreated without running the body. The last test runs the program's own
 * body on the build's embedded assets.
 */
#include "shell/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <stdexcept>
#include <thread>

namespace niral::shell {
namespace {

// One entry is enough to show that the assets reach the body on the other thread.
config::EmbeddedAssets one_asset() {
  static constexpr std::array<std::uint8_t, 1> kBytes{0};
  return config::EmbeddedAssets({{"/index.html", kBytes}}, {}, {});
}

TEST(ContextThread, RunsTheBodyOnItsOwnThreadWithTheLargeStackAndHandsTheContextBack) {
  const auto caller = std::this_thread::get_id();
  std::thread::id body_thread;
  std::size_t stack_size = 0;
  char name[16] = {};
  std::vector<std::string> keys_seen;

  auto outcome = build_on_context_thread(one_asset(), [&](config::EmbeddedAssets assets) {
    body_thread = std::this_thread::get_id();
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
      ::pthread_attr_getstacksize(&attributes, &stack_size);
      ::pthread_attr_destroy(&attributes);
    }
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    // Keys are recorded inside the body, so the check proves the body saw the moved assets.
    for (const auto& [key, bytes] : assets.compressed()) keys_seen.push_back(key);
    platform::ApplicationContext context;
    context.config.identifier = "hecho en el hilo";
    return context;
  });

  ASSERT_TRUE(std::holds_alternative<platform::ApplicationContext>(outcome));
  EXPECT_EQ(std::get<platform::ApplicationContext>(outcome).config.identifier, "hecho en el hilo");
  // Being on a different thread from the caller shows that the body did not run inline.
  EXPECT_NE(body_thread, caller);
  EXPECT_GE(stack_size, kContextThreadStackSize);
  EXPECT_STREQ(name, kContextThreadName);
  EXPECT_EQ(keys_seen, std::vector<std::string>{"/index.html"})
      << "the assets move into the thread";
}

TEST(ContextThread, AnErrorEscapingTheBodyIsTheThreadsFatalError) {
  struct Case {
    const char* name;
    ContextThreadBody body;
    std::string report;
  };
  const Case cases[] = {
      {"standard exception",
       [](config::EmbeddedAssets) -> platform::ApplicationContext {
         throw std::runtime_error("la versión no se pudo leer");
       },
       "la versión no se pudo leer"},
      {"anything else thrown",
       [](config::EmbeddedAssets) -> platform::ApplicationContext { throw 7; }, "unknown error"},
  };
  for (const auto& c : cases) {
    auto outcome = build_on_context_thread(one_asset(), c.body);
    ASSERT_TRUE(std::holds_alternative<ContextThreadFailed>(outcome)) << c.name;
    EXPECT_EQ(std::get<ContextThreadFailed>(outcome).report, c.report) << c.name;
  }
}

TEST(ContextThread, AThreadThatCannotBeCreatedSaysWhyAndRunsNothing) {
  bool ran = false;
  auto outcome = build_on_context_thread(
      one_asset(),
      [&](config::EmbeddedAssets) {
        ran = true;
        return platform::ApplicationContext{};
      },
      /*stack_size=*/1);
  ASSERT_TRUE(std::holds_alternative<ContextThreadNotCreated>(outcome));
  EXPECT_EQ(std::get<ContextThreadNotCreated>(outcome).system_error, "Invalid argument");
  EXPECT_FALSE(ran);
}

TEST(ContextThread, TheProgramsBodyBuildsTheConfiguredContext) {
  // Runs the real body on the build's embedded assets, so the expectations follow the
  // configuration shipped with the build.
  auto outcome = build_on_context_thread(config::EmbeddedAssets::from_build(), context_thread_main);
  ASSERT_TRUE(std::holds_alternative<platform::ApplicationContext>(outcome));
  const auto& context = std::get<platform::ApplicationContext>(outcome);
  EXPECT_EQ(context.config.identifier, "do.com.velkop.niral");
  ASSERT_EQ(context.config.windows.size(), 1u);
  EXPECT_EQ(context.config.windows.front().label, "main");
  ASSERT_NE(context.assets, nullptr);
  EXPECT_TRUE(context.assets->get("/index.html").has_value());
}

}  // namespace
}  // namespace niral::shell
