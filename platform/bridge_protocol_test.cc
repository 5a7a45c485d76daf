/*
 * Checks the bridge's wire format: parsing a page's call text into a command, arguments and page
 * id, turning an Error into its JSON failure text, and building the scripts that deliver events
 * and channel messages and that set up the page and its relay. The script tests compare exact
 * output, so they pin down the escaping that keeps any payload inside its string literal or JSON
 * object.
 */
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

  // A call without a page field gets an empty page id.
  EXPECT_EQ(call->page, "");

  const auto no_args = parse_bridge_request(R"({"command":"plugin:app|version","page":"0a1b2c"})");
  ASSERT_TRUE(no_args.ok());
  // Missing args become an empty JSON object rather than null.
  EXPECT_TRUE(no_args->args.is_object() && no_args->args.empty());
  EXPECT_EQ(no_args->page, "0a1b2c");

  // Each malformed text is paired with the exact message it must give. The cases show the order of
  // checks: a text that is not an object fails before the command is looked at, and {"args":{}}
  // fails on its missing command, not on its args.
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
  // Each Error is paired with the object its failure text must parse to. The code key appears only
  // when the Error has a code, and braces or quotes in the message come back intact.
  const std::pair<Error, json> cases[] = {
      {Error{"Command x not found"}, {{"message", "Command x not found"}}},
      {Error{"cannot fetch \"x\": {}", "download"},
       {{"message", "cannot fetch \"x\": {}"}, {"code", "download"}}},
      // A file name from the disk need not be UTF-8: the answer is still JSON.
      {Error{"cannot write /tmp/\xff.tar.gz", "download"},
       {{"message", "cannot write /tmp/\xef\xbf\xbd.tar.gz"}, {"code", "download"}}},
  };
  for (const auto& [error, told] : cases) {
    // json::parse with allow_exceptions set to false returns a discarded value on bad text, so an
    // unparsable reply fails the comparison instead of throwing.
    EXPECT_EQ(json::parse(call_failure_text(error), nullptr, false), told) << error.message;
  }
}

TEST(BridgeScripts, PayloadsCannotBreakOutOfTheDeliveryCall) {
  const auto script =
      event_delivery_script("a\"b", nlohmann::json{{"t", "</script>\u2028\"); x("}});
  EXPECT_EQ(script,
            "window.__niralShellDeliver&&window.__niralShellDeliver(\"event\",\"a\\\"b\","
            "{\"t\":\"</script>\\u2028\\\"); x(\"});");
  // A channel message passes the channel number first, then the payload, and the page id last.
  EXPECT_EQ(channel_delivery_script(7, "p\"1", nlohmann::json{{"state", "Pressed"}}),
            "window.__niralShellDeliver&&window.__niralShellDeliver(\"channel\",7,"
            "{\"state\":\"Pressed\"},\"p\\\"1\");");
  // Invalid UTF-8 in a payload is replaced, never thrown.
  EXPECT_NO_THROW(to_script_json(nlohmann::json(std::string("\xFF"))));
}

TEST(BridgeScripts, ThePageScriptIsCalledWithTheWindowsSettingsAsJson) {
  struct Case {
    std::string_view label;
    bool software_gl;
    std::string_view home;
    std::string_view call;
  };
  const Case cases[] = {
      {"main", false, "/home/ana",
       R"(({"channelKey":"__niralChannel","home":"/home/ana","label":"main","softwareGl":false});)"},
      {"compacto", true, "",
       R"(({"channelKey":"__niralChannel","home":"","label":"compacto","softwareGl":true});)"},
      // Quotes, a closing tag, a line separator and non-ASCII stay inside
      // their string literals.
      {"ma\"in\"});alert(1);({\"", false, "/home/Ana Núñez/</script>\u2028",
       R"(({"channelKey":"__niralChannel","home":"/home/Ana N\u00fa\u00f1ez/</script>\u2028",)"
       R"("label":"ma\"in\"});alert(1);({\"","softwareGl":false});)"},
  };
  for (const auto& c : cases) {
    const auto script = bridge_script(c.label, c.software_gl, c.home);
    // On failure, the message shows the script from its last line that starts with "(".
    EXPECT_TRUE(script.ends_with(std::string(c.call) + "\n")) << script.substr(script.rfind("\n("));
  }
}

TEST(BridgeScripts, OnlyTheRelayReachesTheMessageHandler) {
  EXPECT_EQ(bridge_script("main").find("messageHandlers"), std::string::npos)
      << "the page's world never sees the message handler";
  const auto relay = bridge_relay_script();
  EXPECT_NE(relay.find("messageHandlers[settings.handler]"), std::string::npos);
  // The relay's closing call carries its settings: the handler name, the byte limit for a call and
  // the exact error text for a larger one.
  EXPECT_TRUE(relay.ends_with(R"(({"callLimit":1048576,"handler":"niral",)"
                              R"("tooLargeMessage":"invalid call: larger than 1048576 bytes"});)"
                              "\n"));
}

}  // namespace
}  // namespace niral::platform
