#pragma once
// A seeded random source whose numbers are the same on every standard library: only the
// engine's raw output is specified by the standard, so ranges are derived from it here
// instead of through the library's distributions.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace sample_venue {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : engine_(seed) {}

  std::uint64_t next() { return engine_(); }

  // A double in [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // An integer in [lo, hi].
  int range(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool chance(double p) { return unit() < p; }

  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[next() % items.size()];
  }

  // A lower-case hexadecimal id of 32 digits, like the backend's ids.
  std::string hexId() {
    static const char* digits = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 2; ++i) {
      std::uint64_t v = next();
      for (int j = 0; j < 16; ++j, v >>= 4) id.push_back(digits[v & 15]);
    }
    return id;
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace sample_venue
