#pragma once
// The natural order of the stored locations' names, kept as numbers: a search breaks ties
// between equally ranked locations by comparing two integers instead of looking up and
// comparing two names. Names equal in natural order ('x007y' and 'x7y') share a number;
// a name that sorts first has a smaller number.
//
// Numbers are spread out, so that a new name usually fits between its neighbours; only
// when they leave no room is every name numbered again.
//
// Benchmark: bench/core_search.cpp (BM_QueryMix). Plain reference: the names compared in
// natural order, in tests/core/store/store_name_order_test.cpp and
// tests/core/search/rank_ordering_test.cpp.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

namespace CRCommon {

class NaturalNameOrder {
  struct NaturalLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  struct Entry {
    std::uint64_t number = 0;
    std::size_t locations = 0;
  };
  using Names = std::map<std::string, Entry, NaturalLess>;

 public:
  // A name in use, valid until its last location releases it.
  using Handle = Names::iterator;
  // The number of a location without a name: after every name.
  static constexpr std::uint64_t kUnnamed = std::numeric_limits<std::uint64_t>::max();

  void clear() { names_.clear(); }
  // One more location with this name. A name new to the order gets a number between its
  // neighbours'; `renumbered` is set when they left no room and every name got a new
  // number (numbers read before are stale then).
  Handle acquire(const std::string& name, bool& renumbered);
  // One more location with this name, leaving a new name without a number: for adding
  // many names at once, then renumber().
  Handle acquireUnnumbered(const std::string& name);
  // Numbers every name again, evenly spread.
  void renumber();
  void release(Handle name);
  static std::uint64_t numberOf(Handle name) { return name->second.number; }
  static const std::string& nameOf(Handle name) { return name->first; }

 private:
  Names names_;
  std::uint64_t spacing_ = std::uint64_t{1} << 32;  // between the numbers of neighbours when renumbered
};

}  // namespace CRCommon
