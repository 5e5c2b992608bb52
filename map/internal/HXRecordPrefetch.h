#pragma once
// Walks over the records of a redraw. The records lie wherever the heap put them, so a
// walk that reads one after the other waits for memory at nearly every record; asking for
// the record a few places ahead while working on this one lets those waits overlap.
#include <cstddef>

#include "map/redraw/HXLocationDisplayMetadata.h"

namespace corvella {

// How many records ahead a walk asks for.
inline constexpr std::size_t kRecordPrefetchDistance = 8;

// Asks for the memory of the record and of its shared count (a hint only: nothing is read).
inline void HXPrefetchRecord(const HXLocationDisplayMetadata* record) {
  constexpr std::size_t kLine = 64;
  // The shared count lies just before a record made by make_shared.
  constexpr std::size_t kCountBefore = 16;
  const char* bytes = reinterpret_cast<const char*>(record) - kCountBefore;
  for (std::size_t offset = 0; offset < kCountBefore + sizeof(HXLocationDisplayMetadata); offset += kLine) {
    __builtin_prefetch(bytes + offset);
  }
}

}  // namespace corvella
