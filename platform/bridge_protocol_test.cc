#include "platform/bridge_protocol.h"

#include <gtest/gtest.h>

namespace niral::platform {
namespace {

TEST(BridgeRequest, ParsesCallsAndRejectsMalformedOnes) {
  const auto call =
      parse_bridge_request(R"({"command":"plugin:window|set_focus","args":{"label":"main"}})");
  ASSERT_TRUE(call.ok());
  EXPECT_EQ(call->command, "plugin:window|set_focus");
  EXPECT_EQ(call->args, (nlohmann::json{{"label", "main"}}));

  EXPECT_EQ(call->page, "");

  const auto no_args = parse_bridge_request(R"({"command":"plugin:app|version","page":"0a1b2c"})");
  ASSERT_TRUE(no_args.ok());
  EXPECT_TRUE(no_args->args.is_object() && no_args->args.empty());
  EXPECT_EQ(no_args->page, "0a1b2c");

  const std::pair<std::string_view, std::string_view> bad[] = {
      {"", "invalid call: expected an object {command, args}"},
      {"not json", "invalid call: expected an object {command, args}"},
      {"[1,2]", "invalid call: expected an object {command, args}"},
      {R"({"args":{}})", "invalid call: the command must be a non-empty text"},
      {R"({"command":""})", "invalid call: the command must be a non-empty text"},
      {R"({"command":42})", "invalid call: the command must be a non-empty text"},
      {R"({"command":"x","args":[1]})", "invalid call: the arguments must be an object"},
      {R"({"command":"x","page":7})", "invalid call: the page must be a text"},
  };
  for (const auto& [text, message] : bad) {
    const auto parsed = parse_bridge_request(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error().message, message) << text;
  }
}

TEST(BridgeReply, AFailureIsItsMessageAndItsCauseAsJsonWhateverTheMessageHolds) {
  using nlohmann::json;
  const std::pair<Error, json> cases[] = {
      {Error{"Command x not found"}, {{"message", "Command x not found"}}},
      {Error{"cannot fetch \"x\": {}", "download"},
       {{"message", "cannot fetch \"x\": {}"}, {"code", "download"}}},
      // A file name from the disk need not be UTF-8: the answer is still JSON.
      {Error{"cannot write /tmp/\xff.tar.gz", "download"},
       {{"message", "cannot write /tmp/\xef\xbf\xbd.tar.gz"}, {"code", "download"}}},
  };
  for (const auto& [error, told] : cases) {
    EXPECT_EQ(json::parse(call_failure_text(error), nullptr, false), told) << error.message;
  }
}

TEST(BridgeScripts, PayloadsCannotBreakOutOfTheDeliveryCall) {
  const auto script =
      event_delivery_script("a\"b", nlohmann::json{{"t", "</script>\u2028\"); x("}});
  EXPECT_EQ(script,
            "window.__niralShellDeliver&&window.__niralShellDeliver(\"event\",\"a\\\"b\","
            "{\"t\":\"</script>\\u2028\\\"); x(\"});");
  EXPECT_EQ(channel_delivery_script(7, "p\"1", nlohmann::json{{"state", "Pressed"}}),
            "window.__niralShellDeliver&&window.__niralShellDeliver(\"channel\",7,"
            "{\"state\":\"Pressed\"},\"p\\\"1\");");
  // Invalid UTF-8 in a payload is replaced, never thrown.
  EXPECT_NO_THROW(to_script_json(nlohmann::json(std::string("\xFF"))));
}

TEST(BridgeScripts, TheLabelIsEmbeddedAsAStringLiteral) {
  const auto script = bridge_script("ma\"in");
  EXPECT_NE(script.find("const label = \"ma\\\"in\";"), std::string::npos);
  EXPECT_EQ(script.find("messageHandlers"), std::string::npos)
      << "the page's world never sees the message handler";
  EXPECT_NE(bridge_relay_script().find("window.webkit.messageHandlers.niral"), std::string::npos);
}

TEST(BridgeScripts, ThePageLearnsWhetherWebGlIsDrawnByTheProcessor) {
  EXPECT_NE(bridge_script("main", true).find("const softwareGl = true;"), std::string::npos);
  EXPECT_NE(bridge_script("main", false).find("const softwareGl = false;"), std::string::npos);
  // The user's home, so the page proposes folders as this desktop writes them.
  EXPECT_NE(
      bridge_script("main", false, "/home/ana \"x\"").find(R"(const home = "/home/ana \"x\"";)"),
      std::string::npos);
}

}  // namespace
}  // namespace niral::platform
