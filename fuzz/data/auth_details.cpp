// Outside bytes as the gateway's answer to a session refresh.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Public/data/network/HXBackendDetails.h"
#include "fuzz/fuzz_entry.h"

CORVELLA_FUZZ_ENTRY(auth_details) {
  using namespace corvella;
  HXError error;
  auto details = HXAuthDetailsFromData(std::string(reinterpret_cast<const char*>(data), size), &error);
  if (!details) {
    if (error.domain != "JSONSerialization") __builtin_trap();  // a failure always says why
    return 0;
  }
  (void)details->authIssuer();
  (void)details->isAuthRequired();
  (void)details->authClients();
  if (auto backend = std::dynamic_pointer_cast<HXBackendDetails>(details)) {
    (void)backend->backendUrls();
    (void)backend->sessionToken();
  }
  return 0;
}
