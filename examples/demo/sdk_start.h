#pragma once
// How the example application starts the SDK, as any application would: with its API key,
// either online against a backend (which synchronises the key's content onto the device)
// or offline from the content bundled in the application's resources.
#include <optional>
#include <string>

struct SdkStart {
  std::string apiKey;
  // The backend the SDK talks to ("CORVELLA_API", read by the SDK itself); none: offline.
  std::optional<std::string> backendUrl;
};

// The key and backend from the environment ("CORVELLA_API_KEY", "CORVELLA_API"); without a
// key, the key of the content in the application's resources.
SdkStart sdkStartFromEnvironment();

// Gives the SDK the key and, online, synchronises the content; says what happened. False
// when the SDK cannot serve the key's content.
bool startSdk(const SdkStart& start);
