#include "core/clustering_run.h"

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
    for (const auto& item : items) scratch[count[(highBits(item.first) >> kShift[round]) & kDigitMask]++] = item;
    items.swap(scratch);
  }
  for (std::size_t begin = 0; begin < items.size();) {
    const uint32_t key = highBits(items[begin].first);
    std::size_t end = begin + 1;
    while (end < items.size() && highBits(items[end].first) == key) ++end;
    if (end - begin > 1) {
      std::sort(items.begin() + static_cast<std::ptrdiff_t>(begin), items.begin() + static_cast<std::ptrdiff_t>(end));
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
        work_(run.workspace_.group),
        centres_(work_.centres),
        freeMarkers_(work_.freeMarkers),
        hiddenMarkers_(work_.hiddenMarkers),
        markerIndex_(work_.markerIndex),
        placeholderStore_(work_.placeholders),
        placeholderFor_(work_.placeholderFor),
        placeholderClusters_(work_.placeholderClusters),
        placeholderIndex_(work_.placeholderIndex),
        seeds_(work_.seeds),
        order_(work_.order),
        orderScratch_(work_.orderScratch),
        rankOf_(work_.rankOf),
        metOthers_(work_.metOthers),
        seededInPass_(work_.seededInPass),
        placeholderMetOthers_(work_.placeholderMetOthers),
        cachedQueries_(work_.cachedQueries),
        cachedHits_(work_.cachedHits),
        hits_(work_.hits),
        candidates_(work_.candidates) {
    work_.clear();
    seededInPass_.assign(markers.size(), 0);
    std::vector<ScreenBox>& boxes = work_.boxes;
    for (uint32_t marker = 0; marker < markerCount_; ++marker) {
      const LocationDisplayMetadataImpl& entry = *markers[marker];
      boxes.push_back(entry.markerBox);
      centres_.push_back(entry.markerBox.center());
      freeMarkers_.push_back(marker);
      if (entry.targetAlpha <= kVisibleAlphaThreshold) hiddenMarkers_.push_back(marker);
    }
    markerIndex_.rebuild(boxes);
  }

  std::optional<std::size_t> run() {
    // The first pass: every marker.
    for (uint32_t marker = 0; marker < markerCount_; ++marker) {
      seeds_.push_back(marker);
      centreSum_.x += centres_[marker].x;
      centreSum_.y += centres_[marker].y;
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
  const DisplayEntry& placeholderAt(uint32_t slot) const { return placeholderFor_[placeholderClusters_[slot]]; }
  const DisplayEntry& entryAt(uint32_t entry) const {
    return isPlaceholder(entry) ? placeholderAt(entry - markerCount_) : markers_[entry];
  }
  Point centreOf(uint32_t entry) const {
    return isPlaceholder(entry) ? placeholderAt(entry - markerCount_)->markerBox.center() : centres_[entry];
  }
  bool isFreeAndShown(const LocationDisplayMetadataImpl& marker) const {
    return marker.clusterId == -1 && marker.targetAlpha > kVisibleAlphaThreshold;
  }

  // One walk from the middle outwards. The number of cluster changes, or nothing when the
  // delegate cancelled.
  std::optional<int64_t> runPass() {
    const auto workCount = static_cast<double>(workCount_);
    const Point mean{centreSum_.x / workCount, centreSum_.y / workCount};
    order_.clear();
    for (const uint32_t seed : seeds_) order_.emplace_back(squaredDistanceForOrdering(centreOf(seed), mean), seed);
    sortByDistance(order_, orderScratch_);
    // Every entry a seed can meet is a seed itself, so the ranks cover every candidate.
    rankOf_.resize(markerCount_ + placeholderClusters_.size());
    for (uint32_t rank = 0; rank < order_.size(); ++rank) rankOf_[order_[rank].second] = rank;

    int64_t changes = 0;
    for (const auto& [distance, seed] : order_) {
      if (run_.delegate_.clusteringIsCancelled()) return std::nullopt;
      // A marker is in the marker index exactly while it is free (it leaves when it joins a
      // cluster or is hidden, and a hidden marker is never a seed), and the index holds its
      // box, so a marker seed is looked at there, without a trip to its entry. (A copy: a
      // query may rearrange the index.)
      hits_.clear();
      if (isPlaceholder(seed)) {
        // Its queries were made when the pass was prepared; since then entries have only
        // left the indexes.
        const CachedQuery& cached = cachedQueries_[seed - markerCount_];
        for (uint32_t at = cached.begin; at < cached.end; ++at) {
          const int32_t hit = cachedHits_[at];
          if (isPlaceholder(static_cast<uint32_t>(hit)) ? placeholderIndex_.contains(hit) : markerIndex_.contains(hit)) {
            hits_.push_back(hit);
          }
        }
      } else {
        if (!markerIndex_.contains(static_cast<int32_t>(seed))) continue;
        const ScreenBox seedBox = markerIndex_.box(static_cast<int32_t>(seed));
        markerIndex_.objectsOverlapping(seedBox, hits_);
        if (hasPlaceholderIndex_) placeholderIndex_.objectsOverlapping(seedBox, hits_);
      }
      if (hits_.size() < 2) continue;
      if (isPlaceholder(seed)) {
        placeholderMetOthers_[seed - markerCount_] = 1;
      } else {
        metOthers_.push_back(seed);
      }
      // Candidates nearest to the mean point first.
      std::sort(hits_.begin(), hits_.end(), [this](int32_t a, int32_t b) {
        return rankOf_[static_cast<uint32_t>(a)] < rankOf_[static_cast<uint32_t>(b)];
      });
      candidates_.clear();
      for (const int32_t hit : hits_) candidates_.push_back(&entryAt(static_cast<uint32_t>(hit)));
      const int32_t clusterChanges = run_.clusterObjects(candidates_);
      if (clusterChanges == 0) continue;
      // Later seeds of this pass see only entries that are still free.
      for (const int32_t hit : hits_) {
        if (entryAt(static_cast<uint32_t>(hit))->clusterId == -1) continue;
        if (isPlaceholder(static_cast<uint32_t>(hit))) {
          placeholderIndex_.remove(hit);
        } else {
          markerIndex_.remove(hit);
        }
      }
      changes += clusterChanges;
    }
    return changes;
  }

  void prepareNextPass(std::size_t passesDone) {
    // Free markers still shown stay; markers that joined a cluster are out of the marker
    // index already, and hidden ones leave it now.
    centreSum_ = {};
    workCount_ = 0;
    // A marker is in the marker index exactly while it is free: it leaves the index when it
    // joins a cluster, and a marker that joins one never comes free again but as the only
    // member of a cluster it made itself, which it does not leave the index for. So the
    // free markers are those of the last list still in the index, and the hidden ones
    // among them (they take part in the first pass only) leave it now. A hidden marker
    // that was let go by a cluster was made visible.
    if (passesDone == 1) {
      for (const uint32_t marker : hiddenMarkers_) {
        if (markerIndex_.contains(static_cast<int32_t>(marker)) && !isFreeAndShown(*markers_[marker])) {
          markerIndex_.remove(static_cast<int32_t>(marker));
        }
      }
    }
    std::size_t stillFree = 0;
    for (const uint32_t marker : freeMarkers_) {
      if (!markerIndex_.contains(static_cast<int32_t>(marker))) continue;
      freeMarkers_[stillFree++] = marker;
      centreSum_.x += centres_[marker].x;
      centreSum_.y += centres_[marker].y;
      ++workCount_;
    }
    freeMarkers_.resize(stillFree);

    // A placeholder that kept its box and stayed in the index through the pass was met by
    // every free marker that meets it, so those markers are seeds already. If it also met
    // nothing, it can meet only placeholders whose clusters changed.
    const std::size_t groupClusters = run_.clusterCount_ - firstCluster_;
    // References to the placeholders own nothing (the store outlives them), so they are
    // simply made again when the store grows.
    if (placeholderStore_.size() < groupClusters) {
      placeholderStore_.resize(groupClusters);
      placeholderFor_.resize(groupClusters);
      for (std::size_t index = 0; index < groupClusters; ++index) {
        placeholderFor_[index] = DisplayEntry(std::shared_ptr<void>(), &placeholderStore_[index]);
      }
    }
    std::vector<char>& neighboursKnown = work_.neighboursKnown;
    std::vector<char>& quiet = work_.quiet;
    neighboursKnown.assign(groupClusters, 0);
    quiet.assign(groupClusters, 0);
    for (uint32_t slot = 0; slot < placeholderClusters_.size(); ++slot) {
      const LocationDisplayMetadataImpl& placeholder = *placeholderAt(slot);
      const LocationClusterImpl& cluster = run_.clusters_[static_cast<std::size_t>(placeholder.clusterId)];
      const std::size_t index = static_cast<std::size_t>(placeholder.clusterId) - firstCluster_;
      neighboursKnown[index] = placeholderIndex_.contains(static_cast<int32_t>(markerCount_ + slot)) &&
                               cluster.clusterBox() == placeholder.markerBox;
      quiet[index] = neighboursKnown[index] && !placeholderMetOthers_[slot];
    }

    // One placeholder per cluster of the group that has members.
    placeholderClusters_.clear();
    std::vector<ScreenBox>& placeholderBoxes = work_.boxes;
    placeholderBoxes.clear();
    for (std::size_t index = 0; index < groupClusters; ++index) {
      const LocationClusterImpl& cluster = run_.clusters_[firstCluster_ + index];
      if (cluster.members().empty()) continue;
      LocationDisplayMetadataImpl* const placeholder = &placeholderStore_[index];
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
      placeholderClusters_.push_back(static_cast<uint32_t>(index));
    }
    placeholderIndex_.rebuild(placeholderBoxes, static_cast<int32_t>(markerCount_));
    hasPlaceholderIndex_ = true;

    // The next pass's seeds: the placeholders but the quiet ones that meet no other, the
    // free markers that meet a placeholder and the free markers that met another box in this
    // pass.
    const auto pass = static_cast<uint32_t>(passesDone + 1);
    seeds_.clear();
    placeholderMetOthers_.assign(placeholderClusters_.size(), 0);
    std::vector<char>& placeholderSeeded = work_.placeholderSeeded;
    placeholderSeeded.assign(placeholderClusters_.size(), 0);
    const auto clusterIndexOf = [&](uint32_t slot) {
      return static_cast<std::size_t>(placeholderAt(slot)->clusterId) - firstCluster_;
    };
    for (uint32_t slot = 0; slot < placeholderClusters_.size(); ++slot) {
      if (quiet[clusterIndexOf(slot)]) continue;
      placeholderSeeded[slot] = 1;
      seeds_.push_back(markerCount_ + slot);
    }
    const auto addMarkerSeed = [&](uint32_t marker) {
      if (seededInPass_[marker] == pass || !markerIndex_.contains(static_cast<int32_t>(marker))) return;
      seededInPass_[marker] = pass;
      seeds_.push_back(marker);
    };
    // Every placeholder seed's queries are made here, once: those of the placeholders that
    // may meet something new find the next pass's other seeds, and the pass reuses them all.
    cachedHits_.clear();
    cachedQueries_.assign(placeholderClusters_.size(), {});
    const auto queryBoth = [&](uint32_t slot) {
      CachedQuery& cached = cachedQueries_[slot];
      cached.begin = static_cast<uint32_t>(cachedHits_.size());
      const ScreenBox& box = placeholderAt(slot)->markerBox;
      placeholderIndex_.objectsOverlapping(box, cachedHits_);
      cached.placeholdersEnd = static_cast<uint32_t>(cachedHits_.size());
      markerIndex_.objectsOverlapping(box, cachedHits_);
      cached.end = static_cast<uint32_t>(cachedHits_.size());
    };
    for (uint32_t slot = 0; slot < placeholderClusters_.size(); ++slot) {
      if (quiet[clusterIndexOf(slot)]) continue;
      queryBoth(slot);
      const CachedQuery& cached = cachedQueries_[slot];
      for (uint32_t at = cached.begin; at < cached.placeholdersEnd; ++at) {
        const uint32_t other = static_cast<uint32_t>(cachedHits_[at]) - markerCount_;
        if (placeholderSeeded[other]) continue;
        placeholderSeeded[other] = 1;
        seeds_.push_back(markerCount_ + other);
      }
      if (neighboursKnown[clusterIndexOf(slot)]) continue;
      for (uint32_t at = cached.placeholdersEnd; at < cached.end; ++at) {
        addMarkerSeed(static_cast<uint32_t>(cachedHits_[at]));
      }
    }
    // Quiet placeholders that a changed one meets.
    for (uint32_t slot = 0; slot < placeholderClusters_.size(); ++slot) {
      if (quiet[clusterIndexOf(slot)] && placeholderSeeded[slot]) queryBoth(slot);
    }
    for (const uint32_t marker : metOthers_) addMarkerSeed(marker);
    metOthers_.clear();
  }

  ClusteringRun& run_;
  std::span<const DisplayEntry> markers_;
  const uint32_t markerCount_;
  const std::size_t firstCluster_;
  // Everything below lives in the run's workspace (described there) and is emptied for
  // each group.
  GroupWorkspace& work_;
  std::vector<Point>& centres_;
  std::vector<uint32_t>& freeMarkers_;
  std::vector<uint32_t>& hiddenMarkers_;
  ClusterBoxIndex& markerIndex_;
  std::vector<LocationDisplayMetadataImpl>& placeholderStore_;
  std::vector<DisplayEntry>& placeholderFor_;
  std::vector<uint32_t>& placeholderClusters_;
  ClusterBoxIndex& placeholderIndex_;
  // Whether the placeholder index holds this pass's placeholders (none in the first pass).
  bool hasPlaceholderIndex_ = false;

  // The whole work list's size and sum of box centres, for its mean point.
  std::size_t workCount_ = 0;
  Point centreSum_;
  std::vector<uint32_t>& seeds_;
  DistanceOrder& order_;
  DistanceOrder& orderScratch_;
  std::vector<uint32_t>& rankOf_;
  std::vector<uint32_t>& metOthers_;
  std::vector<uint32_t>& seededInPass_;
  std::vector<char>& placeholderMetOthers_;
  std::vector<GroupWorkspace::CachedQuery>& cachedQueries_;
  std::vector<int32_t>& cachedHits_;
  std::vector<int32_t>& hits_;
  std::vector<const DisplayEntry*>& candidates_;
};

void GroupWorkspace::clear() {
  for (auto* list : {&seededInPass, &freeMarkers, &hiddenMarkers, &placeholderClusters, &seeds, &rankOf, &metOthers}) {
    list->clear();
  }
  for (auto* list : {&placeholderMetOthers, &placeholderSeeded, &neighboursKnown, &quiet}) list->clear();
  centres.clear();
  boxes.clear();
  placeholders.clear();
  placeholderFor.clear();
  order.clear();
  orderScratch.clear();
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
    const LocationClusterImpl& cluster = clusters_[index];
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
      target = &clusters_[static_cast<std::size_t>((*candidate)->clusterId)];
      break;
    }
  }
  if (!target) {
    const std::string& clusteringId = candidates.front()->get()->clusteringId;
    if (clusterCount_ < clusters_.size()) {
      target = &clusters_[clusterCount_];
      target->reset(clusterCount_, clusteringId);
    } else {
      target = &clusters_.emplace_back(clusterCount_, clusteringId);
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
      target->add(clusters_[static_cast<std::size_t>(entry.clusterId)]);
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
