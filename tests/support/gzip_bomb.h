#pragma once
// Compressed answers far smaller than what they decode to, for tests of the limits on
// decompression.
#include <cstddef>
#include <string>

namespace corvella::testing {

// A gzip stream that decodes to `mebibytes` MiB of zero bytes, about a thousandth of that
// in size (1 GiB: 1 MB). Made in milliseconds: one compressed MiB is repeated.
std::string gzippedZeros(std::size_t mebibytes);

}  // namespace corvella::testing
