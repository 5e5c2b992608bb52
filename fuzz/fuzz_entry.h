#pragma once
// The entry point of a fuzz target: it reads `size` bytes of outside input through one of
// the SDK's readers and returns 0. Anything else — a crash, a sanitizer report, an exception
// that escapes, a hang — is a finding.
//
//   CORVELLA_FUZZ_ENTRY(json_parse) {
//     corvella::platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
//     return 0;
//   }
#include <cstddef>
#include <cstdint>
#include <vector>

#define CORVELLA_FUZZ_ENTRY(name) \
  extern "C" int corvella_fuzz_##name(const std::uint8_t* data, std::size_t size)

namespace corvella::fuzz {

struct FuzzEntry {
  const char* name;
  const char* corpus;  // the folder of committed inputs
  int (*run)(const std::uint8_t* data, std::size_t size);
};

// The targets that read through the part a test binary links (generated per part).
const std::vector<FuzzEntry>& entries();

}  // namespace corvella::fuzz
