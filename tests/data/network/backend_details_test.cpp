/*
 * Checks how the gateway's JSON answer becomes backend details. Fields of the wrong kind are read
 * leniently, and the object is still made; text that does not parse, or whose top level is no
 * object, gives no details and fills in the caller's error. Most tests for good answers go through
 * one helper that drops the error, while those for bad answers call the reader directly to inspect
 * it.
 */
#include <gtest/gtest.h>

#include "Public/data/network/HXBackendDetails.h"

using namespace corvella;

namespace {

// Gives null both when reading fails and when the result is of another type, so callers check the
// pointer first.
std::shared_ptr<HXBackendDetails> details(const std::string& json) {
  HXError error;
  return std::dynamic_pointer_cast<HXBackendDetails>(HXAuthDetailsFromJSON(json, &error));
}

TEST(BackendDetails, ReadsTheGatewaysAnswer) {
  // The second client spells its key "clientID": it still counts as a client, only without an id.
  // No scope is sent, so the one checked below is a default.
  auto d = details(R"({"sessionToken":"T","authRequired":true,"authIssuer":"https://idp.example",
      "backendUrls":["https://api-eu.corvella.example"],"other":1,
      "authClients":[{"clientId":"app","preferredIDPs":["google"],"ignored":1},{"clientID":"wrong"}]})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->sessionToken(), "T");
  EXPECT_TRUE(d->isAuthRequired());
  EXPECT_EQ(d->authIssuer(), "https://idp.example");
  EXPECT_EQ(d->authScope(), "client-apis");
  EXPECT_EQ(d->backendUrls(), std::vector<std::string>{"https://api-eu.corvella.example"});
  auto clients = std::get<std::vector<std::shared_ptr<HXAuthClientInfo>>>(*d->authClients());
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0]->clientID(), "app");
  EXPECT_EQ(clients[0]->preferredIDPS(), std::vector<std::string>{"google"});
  EXPECT_EQ(clients[1]->clientID(), std::nullopt) << "\"clientID\" is not the key";
}

TEST(BackendDetails, ClientsKeyedByNameAndLenientValues) {
  // Each wrong kind costs only its own field: null reads as false, and a text in place of the list
  // or a number in place of the token as absent.
  auto d = details(R"({"authRequired":null,"authClients":{"web":{"clientId":"w"}},
      "backendUrls":"not a list","sessionToken":42})");
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->isAuthRequired());
  auto clients = std::get<std::map<std::string, std::shared_ptr<HXAuthClientInfo>>>(*d->authClients());
  EXPECT_EQ(clients.at("web")->clientID(), "w");
  EXPECT_EQ(d->backendUrls(), std::nullopt);
  EXPECT_EQ(d->sessionToken(), std::nullopt);
  EXPECT_EQ(details(R"({"authClients":5})")->authClients(), std::nullopt);
}

TEST(BackendDetails, MalformedDataGivesNothingWithAnError) {
  HXError error;
  EXPECT_EQ(HXAuthDetailsFromData("{not json", &error), nullptr);
  EXPECT_EQ(error.domain, "JSONSerialization");
  EXPECT_EQ(error.code, -1);
  EXPECT_EQ(HXAuthDetailsFromData("42", &error), nullptr) << "a fragment parses but is no object";
}

// Hostile or broken gateways: every answer that gives no details says why, and nothing
// escapes the reader.
TEST(BackendDetails, AnswersWithoutDetailsAlwaysCarryAnError) {
  // 1e400 is well-formed JSON but too large for a double, so it fails the whole answer, unlike
  // 1e308 further down.
  const char* answers[] = {
      "[]",
      "null",
      R"("text")",
      "42",
      "",
      "{not json",
      R"({"sessionToken": 1e400})",
      R"({"a": [[[[)",
      "\xff\xfe",
      R"({"sessionToken": "T"} trailing)",
  };
  for (const char* answer : answers) {
    HXError error;
    EXPECT_EQ(HXAuthDetailsFromData(answer, &error), nullptr) << answer;
    EXPECT_EQ(error.domain, "JSONSerialization") << answer;
    EXPECT_EQ(error.code, -1) << answer;
    EXPECT_TRUE(error.stringInfo("exception")) << answer;
  }
  // Balanced brackets 60000 deep must end in an ordinary error instead of using up the stack.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  HXError error;
  EXPECT_EQ(HXAuthDetailsFromData(deep, &error), nullptr);
  EXPECT_EQ(error.code, -1);
  // Large numbers that fit a double are only values of the wrong kind.
  auto d = details(R"({"sessionToken": "T", "authRequired": 1e308, "backendUrls": [1e300, "https://b"]})");
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->isAuthRequired());
  // The number in the list is dropped and the text beside it kept.
  EXPECT_EQ(d->backendUrls(), std::vector<std::string>{"https://b"});
}

}  // namespace
