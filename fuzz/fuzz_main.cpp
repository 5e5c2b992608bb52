// The libFuzzer program of one target; CORVELLA_FUZZ_NAME names it.
#include "fuzz/fuzz_entry.h"

#define CORVELLA_FUZZ_FUNCTION(name) CORVELLA_FUZZ_FUNCTION_(name)
#define CORVELLA_FUZZ_FUNCTION_(name) corvella_fuzz_##name
#define CORVELLA_FUZZ_DECLARE(name) CORVELLA_FUZZ_ENTRY(name)

CORVELLA_FUZZ_DECLARE(CORVELLA_FUZZ_NAME);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return CORVELLA_FUZZ_FUNCTION(CORVELLA_FUZZ_NAME)(data, size);
}
