/*
 * Turns the gateway's JSON answer into an HXBackendDetails. The text is parsed and its top level
 * checked to be an object; a failure there becomes an HXError, while past that point the field
 * readers accept any value and only skip what they cannot use. The mapping tables fill the fields
 * of fixed shape, and the client list, which comes in two shapes, is read by hand afterwards. Each
 * table is built on first use and shared by later calls.
 */
#include "Public/data/network/HXBackendDetails.h"

#include "platform/json/json_mapping.h"
#include "platform/json/json_parse.h"

namespace corvella {

namespace {

// The domain of errors in reading the gateway's answer.
constexpr const char* kJsonSerializationDomain = "JSONSerialization";

// Readers that never fail: a value of another kind leaves the field as it was.
platform::JsonConversion<std::optional<std::string>> lenientText() {
  return {[](const nlohmann::json& value, std::optional<std::string>& out) {
            if (value.is_string()) out = value.get<std::string>();
            return true;
          },
          {}};
}

platform::JsonConversion<std::optional<std::vector<std::string>>> lenientTextList() {
  return {[](const nlohmann::json& value, std::optional<std::vector<std::string>>& out) {
            // Returning true without touching `out` is what makes a wrong kind look like an absent
            // key.
            if (!value.is_array()) return true;
            std::vector<std::string> texts;
            for (const auto& element : value) {
              // Elements of another kind are dropped one by one: ["a", 5, "b"] gives "a" and "b".
              // An array with no text in it still sets the field, to an empty list, which differs
              // from an absent one.
              if (element.is_string()) texts.push_back(element.get<std::string>());
            }
            out = std::move(texts);
            return true;
          },
          {}};
}

platform::JsonConversion<bool> lenientBool() {
  return {[](const nlohmann::json& value, bool& out) {
            // Numbers count as flags too: 0 is false, 1 and 0.5 are true. The text "true" is
            // neither kind and leaves the field as it was.
            if (value.is_boolean())
              out = value.get<bool>();
            else if (value.is_number())
              out = value.get<double>() != 0;
            return true;
          },
          {}};
}

// Fills a record whose table never fails.
template <class R>
std::shared_ptr<R> lenientRecord(const nlohmann::json& json) {
  // The null result for a non-object is what lets readClients leave out bad entries and lets
  // fromJSONDictionary skip its second step.
  if (!json.is_object()) return nullptr;
  auto record = std::make_shared<R>();
  platform::fillJsonFields(*record, json);
  return record;
}

// The JSON shape picks the variant's alternative: an array becomes a list in the same order, an
// object a table by name. Entries that are no objects are left out, so [{"clientId": "a"}, 7]
// gives one client, and an empty array gives an empty list rather than nullopt.
std::optional<HXAuthClients> readClients(const nlohmann::json& value) {
  if (value.is_array()) {
    std::vector<std::shared_ptr<HXAuthClientInfo>> clients;
    for (const auto& element : value) {
      if (auto client = HXAuthClientInfo::fromJSONDictionary(element)) clients.push_back(std::move(client));
    }
    return HXAuthClients(std::move(clients));
  }
  if (value.is_object()) {
    std::map<std::string, std::shared_ptr<HXAuthClientInfo>> clients;
    for (const auto& [name, element] : value.items()) {
      if (auto client = HXAuthClientInfo::fromJSONDictionary(element))
        clients.emplace(name, std::move(client));
    }
    return HXAuthClients(std::move(clients));
  }
  return std::nullopt;
}

}  // namespace

const platform::JsonMapping<HXAuthClientInfo>& HXAuthClientInfo::jsonMapping() {
  static const platform::JsonMapping<HXAuthClientInfo> mapping{
      {"clientId", &HXAuthClientInfo::clientID_, platform::JsonOptional, lenientText()},
      {"preferredIDPs", &HXAuthClientInfo::preferredIDPS_, platform::JsonOptional, lenientTextList()},
  };
  return mapping;
}

std::shared_ptr<HXAuthClientInfo> HXAuthClientInfo::fromJSONDictionary(const nlohmann::json& json) {
  return lenientRecord<HXAuthClientInfo>(json);
}

const platform::JsonMapping<HXBackendDetails>& HXBackendDetails::jsonMapping() {
  static const platform::JsonMapping<HXBackendDetails> mapping{
      {"authIssuer", &HXBackendDetails::authIssuer_, platform::JsonOptional, lenientText()},
      {"authRequired", &HXBackendDetails::isAuthRequired_, platform::JsonOptional, lenientBool()},
      {"backendUrls", &HXBackendDetails::backendUrls_, platform::JsonOptional, lenientTextList()},
      {"sessionToken", &HXBackendDetails::sessionToken_, platform::JsonOptional, lenientText()},
  };
  return mapping;
}

std::shared_ptr<HXBackendDetails> HXBackendDetails::fromJSONDictionary(const nlohmann::json& json) {
  auto details = lenientRecord<HXBackendDetails>(json);
  if (details) {
    // `details` is set only when `json` is an object, so the lookup by key runs on an object.
    if (auto it = json.find("authClients"); it != json.end()) details->authClients_ = readClients(*it);
  }
  return details;
}

// `error` is written on failure only; after a success it keeps whatever the caller had in it.
std::shared_ptr<HXAuthDetails> HXAuthDetailsFromData(const std::string& data, HXError* error) {
  platform::JsonParseError parseError;
  const auto json = platform::parseJson(data, &parseError);
  if (!json) {
    if (error)
      *error = HXError(kJsonSerializationDomain, -1,
                       {{"exception", parseError.description()},
                        {"position", static_cast<std::int64_t>(parseError.position)}});
    return nullptr;
  }
  // A body that parses but holds no object ("[]", "null", a text) is no answer either: a
  // refresh that ended without details and without an error would leave requests
  // waiting for a session that never comes.
  if (!json->is_object()) {
    if (error)
      *error = HXError(kJsonSerializationDomain, -1, {{"exception", std::string("not a JSON object")}});
    return nullptr;
  }
  // The object check above means this cannot return nullptr, so a null result comes with an error
  // whenever the caller passed a place for one.
  return HXBackendDetails::fromJSONDictionary(*json);
}

std::shared_ptr<HXAuthDetails> HXAuthDetailsFromJSON(const std::string& json, HXError* error) {
  return HXAuthDetailsFromData(json, error);
}

}  // namespace corvella
