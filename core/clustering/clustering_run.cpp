// The passes of one clustering run (clustering_run.h). Benchmark: bench/core_clustering.cpp.
// Plain reference: the walk through every pass of tests/core/clustering/clus_reference_test.cpp.
#include "core/clustering/clustering_run.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace CRCommon {
namespace {

// From the second pass on, a marker whose alpha is this or lower is no longer placed.
constexpr double kVisibleAlphaThreshold = 0.001;

// A cluster size from the delegate that is negative or not a finite number counts as zero.
double saneExtent(double extent) { return std::isfinite(extent) && extent > 0 ? extent : 0; }

LocationCluster resultClusterForCluster(const LocationClusterImpl& cluster) {
  LocationCluster result;
  result.clusteredObjects.reserve(cluster.members().size());
  for (const DisplayEntry& member : cluster.members()) result.clusteredObjects.push_back(member->locationTag);
  const ScreenBox& box = cluster.clusterBox();
  result.clusterRect = {box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY};
  result.coordinate = cluster.clusterCenterCoordinate();
  return result;
}

// Sorts (distance, entry) pairs into the order std::sort gives them (by distance, then by
// entry) without the comparison sort's unpredictable branches, which cost more than
// anything else on a crowded screen. Distances are never negative or NaN, so the high 32
// bits of a double order like the number: a radix sort on them in three stable rounds, then
// a comparison sort of each (rare) run whose high bits agree.
void sortByDistance(DistanceOrder& items, DistanceOrder& scratch) {
  constexpr std::size_t kFewItems = 256;
  if (items.size() < kFewItems) {
    std::sort(items.begin(), items.end());
    return;
  }
  const auto highBits = [](double distance) {
    return static_cast<uint32_t>(std::bit_cast<uint64_t>(distance) >> 32);
  };
  constexpr std::array<unsigned, 3> kShift{0, 11, 22};
  constexpr uint32_t kDigitMask = (1u << 11) - 1;
  std::array<std::array<uint32_t, kDigitMask + 1>, 3> counts{};
  for (const auto& item : items) {
    const uint32_t key = highBits(item.first);
    for (std::size_t round = 0; round < 3; ++round) ++counts[round][(key >> kShift[round]) & kDigitMask];
  }
  scratch.resize(items.size());
  for (std::size_t round = 0; round < 3; ++round) {
    auto& count = counts[round];
    // A digit all items share leaves the order as it is.
    if (count[(highBits(items.front().first) >> kShift[round]) & kDigitMask] == items.size()) continue;
    uint32_t place = 0;
    for (uint32_t& digitCount : count) place += std::exchange(digitCount, place);
    for (const auto& item : items)
      scratch[count[(highBits(item.first) >> kShift[round]) & kDigitMask]++] = item;
    items.swap(scratch);
  }
  for (std::size_t begin = 0; begin < items.size();) {
    const uint32_t key = highBits(items[begin].first);
    std::size_t end = begin + 1;
    while (end < items.size() && highBits(items[end].first) == key) ++end;
    if (end - begin > 1) {
      std::sort(items.begin() + static_cast<std::ptrdiff_t>(begin),
                items.begin() + static_cast<std::ptrdiff_t>(end));
    }
    begin = end;
  }
}

}  // namespace

// The passes over one group.
//
// A pass's work list is the group's free markers still shown (every marker in the first
// pass) and one placeholder entry per cluster of the group. Only entries whose boxes meet
// another box of the work list can change anything, and they meet only each other, so a
// pass walks just those, in order of distance to the mean point of the whole work list and
// with overlap queries against every entry still free. Free markers keep their boxes and
// only ever leave the work list, and a placeholder keeps its box while its cluster does not
// change, so what met in one pass tells which entries can meet in the next: the free
// markers that met another box, the free markers that meet a placeholder whose box is new
// or was taken out of the index, and every placeholder but those that kept their box, stayed
// in the index and met nothing (unless a changed placeholder meets them now). Passes after
// the first thus cost what changed rather than what is on screen.
//
// Entries are numbered markers first (their position in the group), then placeholders.
class ClusteringRun::GroupPasses {
  using CachedQuery = GroupWorkspace::CachedQuery;

 public:
  GroupPasses(ClusteringRun& run, std::span<const DisplayEntry> markers)
      : run_(run),
        markers_(markers),
        markerCount_(static_cast<uint32_t>(markers.size())),
        firstCluster_(run.clusterCount_),
        work_(run.workspace_.group) {
    work_.clear();
    work_.seededInPass.assign(markers.size(), 0);
    std::vector<ScreenBox>& boxes = work_.markerBoxes;
    for (uint32_t marker = 0; marker < markerCount_; ++marker) {
      const LocationDisplayMetadataImpl& entry = *markers[marker];
      boxes.push_back(entry.markerBox);
      work_.centres.push_back(entry.markerBox.center());
      work_.freeMarkers.push_back(marker);
      if (entry.targetAlpha <= kVisibleAlphaThreshold) work_.hiddenMarkers.push_back(marker);
    }
    work_.markerIndex.rebuild(boxes);
  }

  std::optional<std::size_t> run() {
    // The first pass: every marker.
    for (uint32_t marker = 0; marker < markerCount_; ++marker) {
      work_.seeds.push_back(marker);
      centreSum_.x += work_.centres[marker].x;
      centreSum_.y += work_.centres[marker].y;
    }
    workCount_ = markerCount_;
    std::size_t passes = 0;
    while (workCount_ >= 2) {
      const std::optional<int64_t> changes = runPass();
      if (!changes) return std::nullopt;
      ++passes;
      if (*changes == 0 || passes == kMaxPasses) break;
      prepareNextPass(passes);
    }
    return passes;
  }

 private:
  bool isPlaceholder(uint32_t entry) const { return entry >= markerCount_; }
  const DisplayEntry& placeholderAt(uint32_t slot) const {
    return work_.placeholderFor[work_.placeholderClusters[slot]];
  }
  const DisplayEntry& entryAt(uint32_t entry) const {
    return isPlaceholder(entry) ? placeholderAt(entry - markerCount_) : markers_[entry];
  }
  Point centreOf(uint32_t entry) const {
    return isPlaceholder(entry) ? placeholderAt(entry - markerCount_)->markerBox.center()
                                : work_.centres[entry];
  }
  bool isFreeAndShown(const LocationDisplayMetadataImpl& marker) const {
    return marker.clusterId == -1 && marker.targetAlpha > kVisibleAlphaThreshold;
  }

  // One walk from the middle outwards. The number of cluster changes, or nothing when the
  // delegate cancelled.
  std::optional<int64_t> runPass() {
    const auto workCount = static_cast<double>(workCount_);
    const Point mean{centreSum_.x / workCount, centreSum_.y / workCount};
    work_.order.clear();
    for (const uint32_t seed : work_.seeds) {
      work_.order.emplace_back(squaredDistanceForOrdering(centreOf(seed), mean), seed);
    }
    sortByDistance(work_.order, work_.orderScratch);
    // Every entry a seed can meet is a seed itself, so the ranks cover every candidate.
    work_.rankOf.resize(markerCount_ + work_.placeholderClusters.size());
    for (uint32_t rank = 0; rank < work_.order.size(); ++rank) work_.rankOf[work_.order[rank].second] = rank;

    // The delegate is asked once for every entry of the work list, before its turn: for
    // the entries this pass passes over (they can change nothing) all at once, before the
    // walk; for the seeds as they are walked.
    for (std::size_t passedOver = workCount_ - work_.order.size(); passedOver > 0; --passedOver) {
      if (run_.delegate_.clusteringIsCancelled()) return std::nullopt;
    }
    int64_t changes = 0;
    for (const auto& [distance, seed] : work_.order) {
      if (run_.delegate_.clusteringIsCancelled()) return std::nullopt;
      // A marker is in the marker index exactly while it is free (it leaves when it joins a
      // cluster or is hidden, and a hidden marker is never a seed), so a marker seed is
      // looked at there, without a trip to its entry.
      work_.hits.clear();
      if (isPlaceholder(seed)) {
        // Its queries were made when the pass was prepared; since then entries have only
        // left the indexes.
        const CachedQuery& cached = work_.cachedQueries[seed - markerCount_];
        for (uint32_t at = cached.begin; at < cached.end; ++at) {
          const int32_t hit = work_.cachedHits[at];
          const ClusterBoxIndex& index =
              isPlaceholder(static_cast<uint32_t>(hit)) ? work_.placeholderIndex : work_.markerIndex;
          if (index.contains(hit)) work_.hits.push_back(hit);
        }
      } else {
        if (!work_.markerIndex.contains(static_cast<int32_t>(seed))) continue;
        const ScreenBox& seedBox = work_.markerBoxes[seed];
        work_.markerIndex.objectsOverlapping(seedBox, work_.hits);
        if (hasPlaceholderIndex_) work_.placeholderIndex.objectsOverlapping(seedBox, work_.hits);
      }
      if (work_.hits.size() < 2) continue;
      if (isPlaceholder(seed)) {
        work_.placeholderMetOthers[seed - markerCount_] = 1;
      } else {
        work_.metOthers.push_back(seed);
      }
      // Candidates nearest to the mean point first.
      std::sort(work_.hits.begin(), work_.hits.end(), [this](int32_t a, int32_t b) {
        return work_.rankOf[static_cast<uint32_t>(a)] < work_.rankOf[static_cast<uint32_t>(b)];
      });
      work_.candidates.clear();
      for (const int32_t hit : work_.hits) work_.candidates.push_back(&entryAt(static_cast<uint32_t>(hit)));
      const int32_t clusterChanges = run_.clusterObjects(work_.candidates);
      if (clusterChanges == 0) continue;
      // Later seeds of this pass see only entries that are still free.
      for (const int32_t hit : work_.hits) {
        if (entryAt(static_cast<uint32_t>(hit))->clusterId == -1) continue;
        if (isPlaceholder(static_cast<uint32_t>(hit))) {
          work_.placeholderIndex.remove(hit);
        } else {
          work_.markerIndex.remove(hit);
        }
      }
      changes += clusterChanges;
    }
    return changes;
  }

  void prepareNextPass(std::size_t passesDone) {
    centreSum_ = {};
    workCount_ = 0;
    // A marker is in the marker index exactly while it is free: it leaves the index when it
    // joins a cluster, and a marker that joins one never comes free again but as the only
    // member of a cluster it made itself, which it does not leave the index for. So the
    // free markers are those of the last list still in the index, and the hidden ones
    // among them (they take part in the first pass only) leave it now. A hidden marker
    // that was let go by a cluster was made visible.
    if (passesDone == 1) {
      for (const uint32_t marker : work_.hiddenMarkers) {
        if (work_.markerIndex.contains(static_cast<int32_t>(marker)) && !isFreeAndShown(*markers_[marker])) {
          work_.markerIndex.remove(static_cast<int32_t>(marker));
        }
      }
    }
    std::size_t stillFree = 0;
    for (const uint32_t marker : work_.freeMarkers) {
      if (!work_.markerIndex.contains(static_cast<int32_t>(marker))) continue;
      work_.freeMarkers[stillFree++] = marker;
      centreSum_.x += work_.centres[marker].x;
      centreSum_.y += work_.centres[marker].y;
      ++workCount_;
    }
    work_.freeMarkers.resize(stillFree);

    const std::size_t groupClusters = run_.clusterCount_ - firstCluster_;
    // The placeholders are kept from group to group and run to run (a placeholder's fields
    // are all set before it is used); references to them own nothing, so they are simply
    // made again when the store grows.
    if (work_.placeholders.size() < groupClusters) {
      work_.placeholders.resize(groupClusters);
      work_.placeholderFor.resize(groupClusters);
      for (std::size_t index = 0; index < groupClusters; ++index) {
        work_.placeholderFor[index] = DisplayEntry(std::shared_ptr<void>(), &work_.placeholders[index]);
      }
    }

    // One placeholder per cluster of the group that has members, made in the same walk over
    // the clusters that looks at the placeholder each had in the last pass (the last
    // pass's lists are kept aside for it; both are in cluster order).
    //
    // A placeholder that kept its box and stayed in the index through the pass was met by
    // every free marker that meets it, so those markers are seeds already. If it also met
    // nothing, it can meet only placeholders whose clusters changed.
    std::swap(work_.placeholderClusters, work_.lastPlaceholderClusters);
    std::swap(work_.placeholderBoxes, work_.lastPlaceholderBoxes);
    const std::vector<uint32_t>& lastClusters = work_.lastPlaceholderClusters;
    const std::vector<ScreenBox>& lastBoxes = work_.lastPlaceholderBoxes;
    work_.placeholderClusters.clear();
    std::vector<ScreenBox>& placeholderBoxes = work_.placeholderBoxes;
    placeholderBoxes.clear();
    std::vector<char>& neighboursKnown = work_.neighboursKnown;
    std::vector<char>& quiet = work_.quiet;
    neighboursKnown.clear();
    quiet.clear();
    uint32_t lastSlot = 0;
    for (std::size_t index = 0; index < groupClusters; ++index) {
      const bool hadPlaceholder = lastSlot < lastClusters.size() && lastClusters[lastSlot] == index;
      const uint32_t slotBefore = hadPlaceholder ? lastSlot++ : 0;
      const LocationClusterImpl& cluster = run_.workspace_.clusters[firstCluster_ + index];
      if (cluster.members().empty()) continue;
      const bool known = hadPlaceholder &&
                         work_.placeholderIndex.contains(static_cast<int32_t>(markerCount_ + slotBefore)) &&
                         cluster.clusterBox() == lastBoxes[slotBefore];
      neighboursKnown.push_back(known);
      quiet.push_back(known && !work_.placeholderMetOthers[slotBefore]);
      LocationDisplayMetadataImpl* const placeholder = &work_.placeholders[index];
      placeholder->targetAlpha = 1;
      placeholder->representsCluster = true;
      placeholder->clusterId = static_cast<int64_t>(cluster.id());
      placeholder->locationTag = static_cast<int32_t>(workCount_);
      placeholder->markerBox = cluster.clusterBox();
      const Point centre = placeholder->markerBox.center();
      centreSum_.x += centre.x;
      centreSum_.y += centre.y;
      ++workCount_;
      placeholderBoxes.push_back(placeholder->markerBox);
      work_.placeholderClusters.push_back(static_cast<uint32_t>(index));
    }
    work_.placeholderIndex.rebuild(placeholderBoxes, static_cast<int32_t>(markerCount_));
    hasPlaceholderIndex_ = true;

    // The next pass's seeds: the placeholders but the quiet ones that meet no other, the
    // free markers that meet a placeholder and the free markers that met another box in this
    // pass.
    const auto pass = static_cast<uint32_t>(passesDone + 1);
    work_.seeds.clear();
    work_.placeholderMetOthers.assign(work_.placeholderClusters.size(), 0);
    std::vector<char>& placeholderSeeded = work_.placeholderSeeded;
    placeholderSeeded.assign(work_.placeholderClusters.size(), 0);
    for (uint32_t slot = 0; slot < work_.placeholderClusters.size(); ++slot) {
      if (quiet[slot]) continue;
      placeholderSeeded[slot] = 1;
      work_.seeds.push_back(markerCount_ + slot);
    }
    const auto addMarkerSeed = [&](uint32_t marker) {
      if (work_.seededInPass[marker] == pass || !work_.markerIndex.contains(static_cast<int32_t>(marker)))
        return;
      work_.seededInPass[marker] = pass;
      work_.seeds.push_back(marker);
    };
    // Every placeholder seed's queries are made here, once: those of the placeholders that
    // may meet something new find the next pass's other seeds, and the pass reuses them all.
    work_.cachedHits.clear();
    work_.cachedQueries.assign(work_.placeholderClusters.size(), {});
    const auto queryBoth = [&](uint32_t slot) {
      CachedQuery& cached = work_.cachedQueries[slot];
      cached.begin = static_cast<uint32_t>(work_.cachedHits.size());
      const ScreenBox& box = placeholderAt(slot)->markerBox;
      work_.placeholderIndex.objectsOverlapping(box, work_.cachedHits);
      cached.placeholdersEnd = static_cast<uint32_t>(work_.cachedHits.size());
      work_.markerIndex.objectsOverlapping(box, work_.cachedHits);
      cached.end = static_cast<uint32_t>(work_.cachedHits.size());
    };
    for (uint32_t slot = 0; slot < work_.placeholderClusters.size(); ++slot) {
      if (quiet[slot]) continue;
      queryBoth(slot);
      const CachedQuery& cached = work_.cachedQueries[slot];
      for (uint32_t at = cached.begin; at < cached.placeholdersEnd; ++at) {
        const uint32_t other = static_cast<uint32_t>(work_.cachedHits[at]) - markerCount_;
        if (placeholderSeeded[other]) continue;
        placeholderSeeded[other] = 1;
        work_.seeds.push_back(markerCount_ + other);
      }
      if (neighboursKnown[slot]) continue;
      for (uint32_t at = cached.placeholdersEnd; at < cached.end; ++at) {
        addMarkerSeed(static_cast<uint32_t>(work_.cachedHits[at]));
      }
    }
    // Quiet placeholders that a changed one meets.
    for (uint32_t slot = 0; slot < work_.placeholderClusters.size(); ++slot) {
      if (quiet[slot] && placeholderSeeded[slot]) queryBoth(slot);
    }
    for (const uint32_t marker : work_.metOthers) addMarkerSeed(marker);
    work_.metOthers.clear();
  }

  ClusteringRun& run_;
  std::span<const DisplayEntry> markers_;
  const uint32_t markerCount_;
  const std::size_t firstCluster_;
  // The group's lists and indexes (described with the workspace), emptied for each group.
  GroupWorkspace& work_;
  // Whether the placeholder index holds this pass's placeholders (none in the first pass).
  bool hasPlaceholderIndex_ = false;
  // The whole work list's size and sum of box centres, for its mean point.
  std::size_t workCount_ = 0;
  Point centreSum_;
};

void GroupWorkspace::clear() {
  centres.clear();
  seededInPass.clear();
  freeMarkers.clear();
  hiddenMarkers.clear();
  markerBoxes.clear();
  placeholderBoxes.clear();
  lastPlaceholderBoxes.clear();
  placeholderClusters.clear();
  lastPlaceholderClusters.clear();
  seeds.clear();
  order.clear();
  orderScratch.clear();
  rankOf.clear();
  metOthers.clear();
  placeholderMetOthers.clear();
  placeholderSeeded.clear();
  neighboursKnown.clear();
  quiet.clear();
  cachedQueries.clear();
  cachedHits.clear();
  hits.clear();
  candidates.clear();
}

std::optional<std::size_t> ClusteringRun::clusterGroup(std::span<const DisplayEntry> markers) {
  if (markers.size() < 2) return 0;
  return GroupPasses(*this, markers).run();
}

std::vector<LocationCluster> ClusteringRun::results() const {
  std::vector<LocationCluster> results;
  for (std::size_t index = 0; index < clusterCount_; ++index) {
    // The members lie anywhere among the entries: the next cluster's are fetched early.
    if (index + 1 < clusterCount_) {
      for (const DisplayEntry& member : workspace_.clusters[index + 1].members()) {
        __builtin_prefetch(&member->locationTag);
        __builtin_prefetch(&member->coordinate);
      }
    }
    const LocationClusterImpl& cluster = workspace_.clusters[index];
    if (!cluster.members().empty()) results.push_back(resultClusterForCluster(cluster));
  }
  return results;
}

// Grows the cluster of the nearest candidate that has one (or else a new cluster) by every
// candidate that meets it. Answers how often the cluster's geometry changed.
int32_t ClusteringRun::clusterObjects(const std::vector<const DisplayEntry*>& candidates) {
  LocationClusterImpl* target = nullptr;
  for (const DisplayEntry* candidate : candidates) {
    if ((*candidate)->clusterId != -1) {
      target = &workspace_.clusters[static_cast<std::size_t>((*candidate)->clusterId)];
      break;
    }
  }
  if (!target) {
    const std::string& clusteringId = candidates.front()->get()->clusteringId;
    if (clusterCount_ < workspace_.clusters.size()) {
      target = &workspace_.clusters[clusterCount_];
      target->reset(clusterCount_, clusteringId);
    } else {
      target = &workspace_.clusters.emplace_back(clusterCount_, clusteringId);
    }
    ++clusterCount_;
  }

  ScreenBox testBox = (*candidates.front())->markerBox;
  int32_t changes = 0;
  for (const DisplayEntry* candidate : candidates) {
    const LocationDisplayMetadataImpl& entry = **candidate;
    if (target->members().size() > 1) testBox = target->clusterBox();
    if (!entry.markerBox.intersects(testBox)) continue;
    const std::size_t countBefore = target->members().size();
    if (entry.representsCluster) {
      target->add(workspace_.clusters[static_cast<std::size_t>(entry.clusterId)]);
    } else {
      target->addMember(*candidate);
    }
    const std::size_t count = target->members().size();
    if (count == countBefore) continue;
    const Size asked = delegate_.sizeForClusterCount(
        static_cast<int32_t>(std::min<std::size_t>(count, std::numeric_limits<int32_t>::max())),
        target->clusteringId());
    const Size size{saneExtent(asked.width), saneExtent(asked.height)};
    if (size != target->markerSize() || target->geometryNeedsUpdate()) {
      target->setMarkerSize(size);
      target->updateClusterGeometry();
      ++changes;
    }
  }
  if (target->members().size() == 1) target->unCluster();
  return changes;
}

}  // namespace CRCommon
