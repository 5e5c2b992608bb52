#pragma once
// The one comparison the clustering pass's grid index makes per stored box, in two forms
// that give the same answers: a portable one (the compiler's vector extension, any
// processor) and an SSE2 one for x86 processors. The index uses the SSE2 form where the
// processor has it; both are public so that the tests run the portable form everywhere.
//
// Benchmark: bench/core_clustering.cpp. Plain reference: tests/core/clustering/clus_box_index_test.cpp
// (a brute-force scan) and the comparison of both forms there.
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CRCommon::box_overlap {

// Two doubles side by side (x, y).
using DoublePair = double __attribute__((vector_size(16)));

// A box kept as its (minX, minY) and (-maxX, -maxY) meets a query given by its
// (maxX, maxY) and (-minX, -minY) when each of the four pairs compares as at most:
// 1 when they meet, else 0. Negating is exact, so the answer is the same as comparing
// the corners; a lane that is not a number meets nothing.
inline std::size_t meetsPortable(DoublePair low, DoublePair negatedHigh, DoublePair high,
                                 DoublePair negatedLow) {
  const auto both = (low <= high) & (negatedHigh <= negatedLow);
  return static_cast<std::size_t>((both[0] & both[1]) != 0);
}

#if defined(__SSE2__)
inline std::size_t meetsBySse2(DoublePair low, DoublePair negatedHigh, DoublePair high,
                               DoublePair negatedLow) {
  // The sign bits of the two lanes, 3 when both tests hold, turned into 1 without a branch.
  const __m128d both = _mm_and_pd(_mm_cmple_pd(low, high), _mm_cmple_pd(negatedHigh, negatedLow));
  return (static_cast<unsigned>(_mm_movemask_pd(both)) + 1) >> 2;
}
#endif

inline std::size_t meets(DoublePair low, DoublePair negatedHigh, DoublePair high, DoublePair negatedLow) {
#if defined(__SSE2__)
  return meetsBySse2(low, negatedHigh, high, negatedLow);
#else
  return meetsPortable(low, negatedHigh, high, negatedLow);
#endif
}

}  // namespace CRCommon::box_overlap
