#pragma once
// How much of a solution a data set keeps (its scope), and whether it may be removed when
// unused (its strategy).
#include <cstdint>

namespace corvella {

// Basic: the content and its images; Detailed: also external images; Full: also the floor
// tile package.
enum HXCachingScope : std::uint32_t {
  HXCachingScopeBasic = 0,
  HXCachingScopeDetailed = 1,
  HXCachingScopeFull = 2,
};

// Evictable data sets go after a week without use; kept ones are synchronised with the
// current one.
enum HXCachingStrategy : std::uint32_t {
  HXCachingStrategyEvictable = 0,
  HXCachingStrategyKeep = 1,
};

}  // namespace corvella
