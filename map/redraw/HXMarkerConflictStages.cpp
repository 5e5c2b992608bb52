#include "map/redraw/HXMarkerConflictStages.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "core/clustering/cluster_box_index.h"
#include "map/internal/HXRecordPrefetch.h"
#include "map/internal/HXReusedMemory.h"
#include "map/redraw/HXLocationClusteringEngine.h"
#include "map/redraw/HXMarkerOverlapOrder.h"
#include "platform/mapkit/sphere_geometry.h"

namespace corvella {

namespace {

using Records = std::vector<std::shared_ptr<HXLocationDisplayMetadata>>;

// A record's priority moves by this much towards the winner of a tie that only the
// distance or the tag decided, so the same marker wins it again in the next redraws.
constexpr double kPriorityNudge = 0.1;

bool isRouteLine(const HXLocationDisplayMetadata& record) { return record.routeLeg() != nullptr; }

// What the overlap stages work in, kept from one redraw to the next.
struct HidingMemory {
  // The clustering's notes; their boxes are the hiding's boxes by tag.
  HXLocationClusteringEngine::RunSummary noted;
  // Whether the notes are those of this redraw's records, the cluster records' boxes
  // appended from `firstClusterTag` on.
  bool carried = false;
  std::size_t firstClusterTag = 0;
  CRCommon::ClusterBoxIndex index;
  std::vector<std::int32_t> found;
  std::vector<std::uint32_t> slotOf;
  std::vector<HXMarkerOverlapKey> keys;
  std::vector<std::uint32_t> group;
};

HXReusedMemory<HidingMemory>& keptHidingMemory() {
  static HXReusedMemory<HidingMemory> kept;
  return kept;
}

}  // namespace

struct HXMarkerOverlapWork::Memory {
  HXReusedMemory<HidingMemory>::Borrowed borrowed{keptHidingMemory()};
};

HXMarkerOverlapWork::HXMarkerOverlapWork() : memory_(std::make_unique<Memory>()) {
  memory_->borrowed->carried = false;  // what a redraw before left is not this redraw's
}
HXMarkerOverlapWork::~HXMarkerOverlapWork() = default;

namespace {

// The memory of a stage: the redraw's shared work when given, else kept memory of its own.
class StageMemory {
 public:
  explicit StageMemory(HXMarkerOverlapWork* work) {
    if (work) {
      memory_ = &*work->memory().borrowed;
    } else {
      own_.emplace(keptHidingMemory());
      memory_ = &**own_;
      memory_->carried = false;
    }
  }
  HidingMemory& operator*() { return *memory_; }
  HidingMemory* operator->() { return memory_; }

 private:
  std::optional<HXReusedMemory<HidingMemory>::Borrowed> own_;
  HidingMemory* memory_;
};

// The overlap tests of the hiding stages: the visible records' boxes by tag in the core's
// grid index, which meets boxes edges included as the hit tester does, finds overlaps in a
// few short runs of memory and forgets a box in constant time, so a record hidden on the
// way takes part in no later group. Records hidden already (clustered members, markers
// without an image) are left out: hiding them again would change nothing.
class VisibleBoxes {
 public:
  // The clustering's boxes when they are carried over (the route line's boxes among them),
  // else the records' own.
  VisibleBoxes(const Records& records, bool withRouteLine, HidingMemory& memory)
      : boxes_(memory.noted.visibleBoxes), index_(memory.index), found_(memory.found) {
    if (!(memory.carried && withRouteLine && boxes_.size() == records.size())) {
      memory.carried = false;
      constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
      boxes_.assign(records.size(), {kNaN, kNaN, kNaN, kNaN});  // not a number: not kept
      for (std::size_t tag = 0; tag < records.size(); ++tag) {
        if (tag + kRecordPrefetchDistance < records.size())
          HXPrefetchRecord(records[tag + kRecordPrefetchDistance].get());
        const auto& record = *records[tag];
        if (record.targetAlpha() > 0 && (withRouteLine || !isRouteLine(record))) {
          boxes_[tag] = HXScreenBoxOf(record.markerImageRect());
        }
      }
    }
    index_.rebuild(boxes_);
  }

  bool contains(std::size_t tag) const { return index_.contains(static_cast<std::int32_t>(tag)); }
  // The tags of the kept boxes that meet the record's box (its own included).
  const std::vector<std::int32_t>& overlapping(std::size_t tag) { return overlapping(boxes_[tag]); }
  const std::vector<std::int32_t>& overlapping(const CRCommon::ScreenBox& box) {
    found_.clear();
    index_.objectsOverlapping(box, found_);
    return found_;
  }
  void remove(std::uint32_t tag) { index_.remove(static_cast<std::int32_t>(tag)); }

 private:
  std::vector<CRCommon::ScreenBox>& boxes_;
  CRCommon::ClusterBoxIndex& index_;
  std::vector<std::int32_t>& found_;
};

class OverlapKeys {
 public:
  OverlapKeys(const HXMarkerRedrawSnapshot& redraw, HidingMemory& memory)
      : redraw_(redraw), memory_(memory), slotOf_(memory.slotOf), keys_(memory.keys) {
    slotOf_.assign(redraw.records.size(), kNone);
    keys_.clear();
  }

  const HXMarkerOverlapKey& keyOf(std::uint32_t tag) { return keys_[slotOf(tag)]; }

  // Orders the tags first to last.
  void order(std::vector<std::uint32_t>& tags) {
    for (const auto tag : tags) {
      if (slotOf_[tag] == kNone) HXPrefetchRecord(redraw_.records[tag].get());
    }
    for (auto& tag : tags) tag = slotOf(tag);
    HXOrderByOverlapPrecedence(tags, keys_);
    for (auto& slot : tags) slot = static_cast<std::uint32_t>(keys_[slot].tag);
  }

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  std::uint32_t slotOf(std::uint32_t tag) {
    if (slotOf_[tag] == kNone) {
      slotOf_[tag] = static_cast<std::uint32_t>(keys_.size());
      keys_.push_back(make(tag));
    }
    return slotOf_[tag];
  }

  HXMarkerOverlapKey make(std::uint32_t tag) const {
    const auto& record = *redraw_.records[tag];
    const bool selected = redraw_.selectedIndex && *redraw_.selectedIndex == tag;
    const bool routeLine =
        redraw_.renderedRouteLeg && record.routeLeg() && record.routeLeg() == redraw_.renderedRouteLeg;
    double priority = 0;
    // Records without a place of their own are measured from 0, 0.
    platform::LocationCoordinate place{0, 0};
    const std::size_t clusterNumber = tag - memory_.firstClusterTag;
    if (record.location()) {
      priority = record.priority();
      place = record.coordinate();
    } else if (memory_.carried && tag >= memory_.firstClusterTag &&
               clusterNumber < memory_.noted.clusterAreas.size()) {
      priority = memory_.noted.clusterAreas[clusterNumber];
      place = memory_.noted.clusterAnchors[clusterNumber];
    } else if (const auto cluster = record.cluster()) {
      priority = cluster->areaOfClusteredLocations();
      place = cluster->clusterAnchor();
    }
    const double distance = platform::geometryDistance(redraw_.cameraTarget, place);
    return HXMarkerOverlapKey::make(selected, static_cast<double>(record.displayRank().value_or(0)),
                                    routeLine, priority, distance, tag);
  }

  const HXMarkerRedrawSnapshot& redraw_;
  const HidingMemory& memory_;
  std::vector<std::uint32_t>& slotOf_;
  std::vector<HXMarkerOverlapKey>& keys_;
};

}  // namespace

std::vector<std::shared_ptr<HXLocationCluster>> HXClusterOverlappingMarkers(HXMarkerRedrawSnapshot& redraw,
                                                                            const HXClusterSizing& sizing,
                                                                            HXMarkerOverlapWork* work) {
  const auto engine = HXLocationClusteringEngine::init();
  engine->setClusterSizingBlock(sizing);
  HidingMemory* memory = work ? &*work->memory().borrowed : nullptr;
  auto clusters = engine->computeClustersOfCandidates(redraw.records, redraw.isCancelled,
                                                      memory ? &memory->noted : nullptr);
  auto clusterRecords = engine->clusterRecordsTaggedFrom(redraw.records.size());
  if (memory) {
    memory->firstClusterTag = redraw.records.size();
    for (const auto& record : clusterRecords) {
      memory->noted.visibleBoxes.push_back(HXScreenBoxOf(record->markerImageRect()));
    }
    memory->carried = memory->noted.complete;
  }
  redraw.records.insert(redraw.records.end(), std::make_move_iterator(clusterRecords.begin()),
                        std::make_move_iterator(clusterRecords.end()));
  return clusters;
}

bool HXHideOverlappingMarkers(HXMarkerRedrawSnapshot& redraw, HXMarkerOverlapWork* work) {
  auto& records = redraw.records;
  StageMemory memory(work);
  VisibleBoxes visible(records, true, *memory);
  OverlapKeys keys(redraw, *memory);
  auto& group = memory->group;
  for (std::size_t tag = 0; tag < records.size(); ++tag) {
    if (redraw.isCancelled()) return false;
    if (!visible.contains(tag)) continue;
    const auto& found = visible.overlapping(tag);
    if (found.size() < 2) continue;
    group.assign(found.begin(), found.end());
    keys.order(group);

    auto& winner = *records[group.front()];
    const auto& winnerKey = keys.keyOf(group.front());
    bool nudged = false;
    for (auto loser = group.begin() + 1; loser != group.end(); ++loser) {
      auto& record = *records[*loser];
      // The route line's own boxes stay: they stand for one line, not for markers.
      if (isRouteLine(winner) && isRouteLine(record)) continue;
      record.setTargetAlpha(0);
      visible.remove(*loser);
      if (winner.location() && record.location() &&
          HXMarkerOverlapTiesBeforeDistance(winnerKey, keys.keyOf(*loser))) {
        record.setPriority(record.priority() - kPriorityNudge);
        nudged = true;
      }
    }
    if (nudged) winner.setPriority(winner.priority() + kPriorityNudge);
  }
  memory->carried = false;
  return true;
}

bool HXHideMarkersUnderRoute(HXMarkerRedrawSnapshot& redraw, HXMarkerOverlapWork* work) {
  StageMemory memory(work);
  VisibleBoxes visible(redraw.records, false, *memory);
  for (const auto& route : redraw.routeLineRecords) {
    if (redraw.isCancelled()) return false;
    for (const std::int32_t tag : visible.overlapping(HXScreenBoxOf(route->markerImageRect()))) {
      redraw.records[static_cast<std::size_t>(tag)]->setTargetAlpha(0);
      visible.remove(static_cast<std::uint32_t>(tag));
    }
  }
  return true;
}

}  // namespace corvella
