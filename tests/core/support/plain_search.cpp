/*
 * Answers a text, near-point and filter query by computing a rank for each location and keeping it
 * in one map from id to rank. plainSearch gathers the filtered ids, looks the query's entries up
 * exactly, then, unless enough exact hits exist, ranks indexed words and groups by similarity.
 * Later steps overwrite earlier ranks, so their order matters: group ranks are blended in after
 * the word ranks, and children are lifted after that. Sorting, the cut and the page then work on
 * positions in the one result list, and the name order runs last because it leaves the ranks
 * descending.
 */
#include "tests/core/support/plain_search.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

namespace CRCommon::testing {
namespace {

// Coordinates no further than this from zero count as not set, both for the near point and for the
// filter's bounds.
constexpr double kDoubleEpsilon = 2.220446049250313e-16;
// Ranks closer than this count as equal when names decide the order.
constexpr float kFloatEpsilon = 1.1920929e-07f;
constexpr std::string_view kWhitespace{" \f\n\r\t\v"};

using Ranks = std::unordered_map<std::int32_t, float>;

// ---- Texts ---------------------------------------------------------------------------

std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Text of nothing but whitespace becomes empty, which entriesOf turns into a single empty entry.
std::string trimmed(std::string text) {
  while (!text.empty() && kWhitespace.find(text.back()) != std::string_view::npos) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && kWhitespace.find(text[start]) != std::string_view::npos) ++start;
  return text.substr(start);
}

// Split at every separator byte; a run of separators counts as one, and a separator at
// the very start or end leaves an empty word there.
std::vector<std::string> splitAt(const std::string& text, std::string_view separators) {
  std::vector<std::string> words{""};
  bool inRun = false;
  for (const char c : text) {
    if (separators.find(c) != std::string_view::npos) {
      if (!inRun) words.emplace_back();
      inRun = true;
    } else {
      words.back() += c;
      inRun = false;
    }
  }
  return words;
}

// Entry 0 is the whole query, which matchRank and the exact look-ups rely on. "a b c" gives "a b
// c", "b c", "a b", "a", "b", "c": each insertion goes to the front, so the pair inserted last
// comes first. Only the first three words form pairs.
std::vector<std::string> entriesOf(const std::string& q) {
  const std::vector<std::string> words = splitAt(q, " ,");
  std::vector<std::string> entries = words;
  if (words.size() >= 3) {
    entries.insert(entries.begin(), words[0] + " " + words[1]);
    entries.insert(entries.begin(), words[1] + " " + words[2]);
  }
  if (entries.size() >= 2) entries.insert(entries.begin(), q);
  return entries;
}

// Counts single-byte insertions, deletions and replacements. table[i][j] is the distance between
// the first i bytes of a and the first j of b, so row and column 0 hold plain lengths.
int editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<int>> table(a.size() + 1, std::vector<int>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) table[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= b.size(); ++j) table[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      table[i][j] = std::min(
          {table[i - 1][j] + 1, table[i][j - 1] + 1, table[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    }
  }
  return table[a.size()][b.size()];
}

// Natural order: negative when l sorts first.
int naturalOrder(const std::string& l, const std::string& r) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < l.size() && j < r.size()) {
    // Runs of digits compare as numbers: "room 2" comes before "room 10", and "x007y" equals "x7y"
    // because leading zeros add nothing.
    if (digit(l[i]) && digit(r[j])) {
      std::uint64_t a = 0, b = 0;
      while (i < l.size() && digit(l[i])) a = a * 10 + static_cast<std::uint64_t>(l[i++] - '0');
      while (j < r.size() && digit(r[j])) b = b * 10 + static_cast<std::uint64_t>(r[j++] - '0');
      if (a != b) return a < b ? -1 : 1;
      continue;
    }
    if (digit(l[i])) return -1;
    if (digit(r[j])) return 1;
    // Signed on every platform, so bytes above 127 are negative and sort before ASCII.
    const int difference = static_cast<signed char>(l[i]) - static_cast<signed char>(r[j]);
    if (difference != 0) return difference;
    ++i, ++j;
  }
  if (i == l.size()) return j < r.size() ? -1 : 0;
  return 1;
}

// ---- Ranks ---------------------------------------------------------------------------

// 0.95 + 0.05 x ratio: the ratio in single precision, the sum in double precision from
// the single-precision constants, stored in single precision.
float lengthRank(float ratio, bool capAtOne) {
  double sum = static_cast<double>(0.95f) + static_cast<double>(0.05f) * static_cast<double>(ratio);
  // The ratio exceeds 1 when the query is longer than the value; the cap keeps such a rank from
  // passing a full match.
  if (capAtOne) sum = std::min(sum, 1.0);
  return static_cast<float>(sum);
}

float ratio(std::size_t a, std::uint64_t b) { return static_cast<float>(a) / static_cast<float>(b); }

// Keeps the best rank seen, so the order in which words and records are visited does not matter.
// An id not yet ranked starts at 0.
void raise(Ranks& ranks, std::int32_t id, float rank) {
  if (ranks[id] < rank) ranks[id] = rank;
}

// The rank of one indexed word for the entries; the entry that raised `rank`, or -1.
int matchRank(const std::vector<std::string>& entries, const std::string& word, float& rank) {
  // The caller's rank carries over between calls for a group's texts; from 0.94 up it is final.
  if (word.empty() || rank >= 0.94f) return -1;
  const std::string& first = entries[0];
  const std::size_t at = word.find(first);
  if (at != std::string::npos) {
    // A query under 5 bytes found inside a word, but not at its start, rejects the word outright,
    // without trying similarity: "oom" does not match "room".
    if (at != 0 && first.size() < 5) return -1;
    const float r =
        lengthRank(ratio(std::min(first.size(), word.size()), std::max(first.size(), word.size())), false);
    if (r <= rank) return -1;
    rank = r;
    return 0;
  }
  int result = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    const int distance = editDistance(entry, word);
    float similarity =
        1.0f - static_cast<float>(distance) / static_cast<float>(std::max(entry.size(), word.size()));
    // Parts of the query count for less than the whole, so an exact match of a part gives 0.8.
    if (i > 0) similarity *= 0.8f;
    if (similarity > rank) {
      rank = similarity;
      result = static_cast<int>(i);
    }
    // A part contained in the word ends the search once its scaled similarity passes 0.6: "hall"
    // in "halls" gives 0.8 x 0.8 = 0.64. An exact part, at 0.8, does not stop it. The result may
    // still name an earlier entry that scored higher.
    if (similarity > 0.6f && similarity < 0.94f &&
        (i == 0 || std::fabs(similarity - 0.8f) >= kFloatEpsilon) && word.find(entry) != std::string::npos) {
      return result;
    }
  }
  return result;
}

void rankWordsOfKey(const LocationStore& store, const std::string& key,
                    const std::vector<std::string>& entries, Ranks& ranks) {
  const auto table = store.searchIndex().find(key);
  if (table == store.searchIndex().end()) return;
  for (const auto& [word, records] : table->second) {
    float rank = 0;
    const int entry = matchRank(entries, word, rank);
    if (entry < 0) continue;
    for (const auto& record : records) {
      // Only a match of the whole query is scaled by how much of the full value it covers. "hall"
      // against the word "halls" ranks 0.99; in a value of length 8 the factor is 0.975, giving
      // about 0.965.
      const float factor = entry == 0 ? lengthRank(ratio(entries[0].size(), record.valueLength), true) : 1.0f;
      raise(ranks, record.locationId, entry == 0 ? rank * factor : rank);
    }
  }
}

// Walks down from id, handing on the larger of its own rank and the one from above, so a child
// that did not match still passes a strong ancestor's rank to its own children. The depth limit
// also ends the walk if the parent links form a loop.
void liftChildren(const LocationStore& store, Ranks& ranks, std::int32_t id, float parentRank, int depth) {
  const auto children = store.children().find(id);
  if (children == store.children().end() || depth >= 11) return;
  const float effective = std::max(ranks[id], parentRank);
  for (const std::int32_t child : children->second) {
    // At an effective rank of 0.75 or less the walk stops, and everything deeper keeps its rank.
    if (child < 1 || child == id || !(effective > 0.75f)) continue;
    const float rank = ranks[child];
    // Closes 40% of the gap to 1: under a parent at 0.9, a child at 0.8 becomes 0.88. A child
    // already above the effective rank is left alone.
    if (rank > 0.7f && rank < 1.0f && rank <= effective) ranks[child] = rank + (1.0f - rank) * 0.4f;
    liftChildren(store, ranks, child, effective, depth + 1);
  }
}

// ---- Filter --------------------------------------------------------------------------

bool listed(const std::vector<std::int32_t>& list, std::int32_t id) {
  // False for an empty list, so callers test for emptiness first: an empty filter list means no
  // restriction.
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Status 3 passes in every mode, 1 only when the searchable status is ignored, and 7 only when
// both are. Ignoring the active status alone changes nothing.
bool passesStatus(std::uint32_t status, const Filter& filter) {
  if (filter.ignoreSearchableStatus && filter.ignoreActiveToFromStatus) return true;
  if (filter.ignoreSearchableStatus) return (status & 5u) == 1u;
  return (status & 7u) == 3u;
}

// Climbs from the direct parent, which is level 1 and is checked even at depth 0; depth 2 also
// reaches the grandparent. A location that is its own parent ends the climb.
bool parentPasses(const LocationStore& store, std::int32_t parent, const Filter& filter, int level) {
  if (filter.parents.empty() || listed(filter.parents, parent)) return true;
  if (level >= filter.depth || parent < 1) return false;
  const CRLocation* entry = store.findLocation(parent);
  if (!entry || entry->parentId == entry->locationId) return false;
  return parentPasses(store, entry->parentId, filter, level + 1);
}

bool passes(const LocationStore& store, const CRLocation& location, const Filter& filter) {
  // An explicit list of locations replaces the status check; the remaining conditions still apply
  // to the listed ones.
  if (filter.locations.empty() ? !passesStatus(location.status, filter)
                               : !listed(filter.locations, location.locationId)) {
    return false;
  }
  const FloatRange& range = location.isIndoor ? filter.altitude : filter.outdoorAltitude;
  if (!(range.start <= location.altitude && location.altitude <= range.end)) return false;
  if (!filter.groups.empty() && std::none_of(location.groups.begin(), location.groups.end(),
                                             [&](std::int32_t g) { return listed(filter.groups, g); })) {
    return false;
  }
  if (!filter.types.empty() && !listed(filter.types, location.typeId)) return false;
  return parentPasses(store, location.parentId, filter, 1);
}

// Boxes that only touch at an edge count as meeting.
bool meets(const CoordinateBounds& a, const CoordinateBounds& b) {
  return a.southwest.lng <= b.northeast.lng && b.southwest.lng <= a.northeast.lng &&
         a.southwest.lat <= b.northeast.lat && b.southwest.lat <= a.northeast.lat;
}

// ---- Near score ----------------------------------------------------------------------

float nearScoreOf(const CRLocation& location, const Query& query) {
  const Coordinate& at = location.geometry.position;
  const double c = std::cos(at.lat * 3.14159265358979323846 / 180.0);
  // Cosines of 2 to 5 times the latitude, each from the two before: cos(n+1)x = 2 cos x cos nx -
  // cos(n-1)x. They feed the series for the length of a degree, about 110567 m of latitude at the
  // equator.
  const double c2 = 2 * c * c - 1;
  const double c3 = 2 * c * c2 - c;
  const double c4 = 2 * c * c3 - c2;
  const double c5 = 2 * c * c4 - c3;
  const double metresPerLatitude = 1000.0 * (111.13209 - 0.56605 * c2 + 0.0012 * c4);
  const double metresPerLongitude = 1000.0 * (111.41513 * c - 0.09455 * c3 + 0.00012 * c5);
  const double dx = (query.near.lng - at.lng) * metresPerLongitude;
  const double dy = (query.near.lat - at.lat) * metresPerLatitude;
  const float horizontal = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  // The height difference is added in full to the horizontal distance, not combined as a diagonal.
  const float distance = horizontal + std::fabs(location.altitude - query.nearAltitude);
  // 250 gives 0.75, squared 0.5625; from 1000 on the score is 0.
  const float closeness = 1.0f - std::min(distance, 1000.0f) / 1000.0f;
  return closeness * closeness;
}

// Points into the location's own properties, or is null when no key matches.
const std::string* nameOf(const CRLocation& location) {
  for (const auto& property : location.properties) {
    if (lowered(property.key) == "name") return &property.value;
  }
  return nullptr;
}

}  // namespace

PlainAnswer plainSearch(const LocationStore& store, const Query& query, const Filter& filter) {
  const bool hasText = !query.query.empty();
  const bool hasNear =
      std::fabs(query.near.lat) > kDoubleEpsilon || std::fabs(query.near.lng) > kDoubleEpsilon;
  const bool byName = !hasNear && (hasText || !filter.groups.empty());

  // 1, 2: candidates in ascending id order, filtered; roots whatever the filter says.
  const bool anywhere = std::fabs(filter.bounds.northeast.lat) <= kDoubleEpsilon &&
                        std::fabs(filter.bounds.northeast.lng) <= kDoubleEpsilon;
  std::vector<std::int32_t> results, roots;
  for (const std::int32_t id : store.locationIds()) {
    const CRLocation& location = *store.findLocation(id);
    // Comes before the roots are collected, so a root outside the bounds lifts no children.
    if (!anywhere && !meets(location.geometry.bounds, filter.bounds)) continue;
    if (passes(store, location, filter)) results.push_back(id);
    if (hasText && (location.parentId == id || location.parentId == 0)) roots.push_back(id);
  }

  // 4: text ranks.
  Ranks ranks;
  if (hasText) {
    const std::string q = trimmed(lowered(query.query));
    std::vector<std::string> properties = query.queryProperties;
    if (properties.empty()) properties = {"name", "externalid"};
    const std::vector<std::string> entries = entriesOf(q);
    std::vector<std::string> keys{"alias"};
    keys.insert(keys.end(), properties.begin(), properties.end());
    keys.emplace_back("groupName");
    std::size_t firstHits = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      for (const auto& key : keys) {
        const auto table = store.searchIndex().find(key);
        if (table == store.searchIndex().end()) continue;
        const auto records = table->second.find(entries[i]);
        if (records == table->second.end()) continue;
        for (const auto& record : records->second) {
          raise(ranks, record.locationId,
                i == 0 ? lengthRank(ratio(q.size(), record.valueLength), true) : 0.8f);
        }
        if (i == 0) firstHits += records->second.size();
      }
    }
    // With take 10 and 12 records for the whole query, the similarity ranks are skipped. A
    // negative take also skips them; 0 never does.
    const bool shortcut =
        filter.take != 0 && static_cast<std::int64_t>(filter.take) <= static_cast<std::int64_t>(firstHits);
    if (!shortcut) {
      Ranks groupRanks;
      rankWordsOfKey(store, "alias", entries, ranks);
      for (const auto& property : properties) {
        for (const auto& [groupId, group] : store.groups()) {
          for (const auto& text : group.properties) {
            if (text.key == property) matchRank(entries, text.value, groupRanks[groupId]);
          }
        }
        rankWordsOfKey(store, property, entries, ranks);
      }
      for (const std::int32_t id : results) {
        for (const std::int32_t group : store.findLocation(id)->groups) {
          const float groupRank = groupRanks[group];
          // Blends once per matching group, each time on the previous outcome: from 0, two groups
          // at 1 give 0.4, then 0.64. It can also lower a rank: 1 with a group at 0.8 becomes
          // 0.92.
          if (groupRank > 0.75f) ranks[id] = 0.6f * ranks[id] + 0.4f * groupRank;
        }
      }
    }
    // Runs after the shortcut too, on exact ranks alone.
    for (const std::int32_t root : roots) liftChildren(store, ranks, root, 0.0f, 0);
  }

  // 5, 6: near scores and the rank order.
  Ranks near;
  if (hasNear) {
    for (const std::int32_t id : results) near[id] = nearScoreOf(*store.findLocation(id), query);
  }
  if (hasText || hasNear) {
    std::sort(results.begin(), results.end(), [&](std::int32_t a, std::int32_t b) {
      float ra = ranks[a], rb = ranks[b];
      // Ranks that agree to two decimals, cut off and not rounded, are decided by nearness: 0.957
      // and 0.951 both give 95. Without text all ranks are 0, so nearness alone orders the
      // results.
      if (hasNear && static_cast<std::int64_t>(static_cast<double>(ra) * 100.0) ==
                         static_cast<std::int64_t>(static_cast<double>(rb) * 100.0)) {
        ra = near[a];
        rb = near[b];
      }
      return ra != rb ? ra > rb : a < b;
    });
  }

  // 7, 8: the cut and the count.
  std::int64_t cut = -1;
  if (hasText) {
    float previous = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
      const float rank = ranks[results[i]];
      // Ranks of 0.95, 0.9 and 0.52 cut at position 2, as the last drop is 0.38. The first result
      // can only fail the 0.5 test, since previous starts at 0.
      if (rank < 0.5f || previous - rank > 0.35f) {
        cut = static_cast<std::int64_t>(i);
        break;
      }
      previous = rank;
    }
  }
  const std::int64_t take = std::max<std::int64_t>(filter.take, 0);
  // A count of 0 with no skip and no cut means the whole list; a cut of 0 means an empty answer.
  const std::int64_t count = cut < 0 ? take : filter.take >= 1 ? std::min(take, cut) : cut;

  // 10 (where): the page.
  const auto size = static_cast<std::int64_t>(results.size());
  std::int64_t start = 0, end = size;
  if (cut == 0) {
    end = 0;
  } else if (filter.skip > 0 || count > 0) {
    // Clamping to the list's size makes a skip past the end an empty page.
    start = std::min<std::int64_t>(std::max(filter.skip, 0), size);
    end = start + std::min(count, size - start);
  }

  // 9: the name order. Ranks are in order from step 6: those that can reach the page are
  // the first ones, and the one after them.
  PlainAnswer answer;
  if (byName) {
    // Also compares the page's last result with the one after it, because the name order could
    // swap those two across the page's edge.
    for (std::int64_t i = 1; i < std::min(end + 1, size); ++i) {
      const float higher = ranks[results[static_cast<std::size_t>(i - 1)]];
      const float lower = ranks[results[static_cast<std::size_t>(i)]];
      if (higher != lower && higher - lower < kFloatEpsilon) answer.orderUndefined = true;
    }
    std::sort(results.begin(), results.end(), [&](std::int32_t a, std::int32_t b) {
      const float ra = ranks[a], rb = ranks[b];
      // Clearly different ranks still decide first, so the positions worked out for the cut and
      // the page stay valid.
      if (std::fabs(ra - rb) >= kFloatEpsilon) return ra > rb;
      const std::string* na = nameOf(*store.findLocation(a));
      const std::string* nb = nameOf(*store.findLocation(b));
      if (na && nb) {
        // The arguments are swapped, so a positive result means a's name sorts first. Names equal
        // in natural order fall through to the ids.
        const int order = naturalOrder(*nb, *na);
        if (order != 0) return order > 0;
      } else if (ra != rb) {
        return ra > rb;
      } else if (na || nb) {
        return na != nullptr;
      }
      return a < b;
    });
  }
  answer.ids.assign(results.begin() + start, results.begin() + end);
  return answer;
}

}  // namespace CRCommon::testing
