/*
 * Runs the core's clustering over location records and turns the answer into clusters with
 * members, sizes and places. Both compute methods fill a reused input with core records tagged by
 * place and pass it to `clusterRun`, which calls the core, maps the returned places to records,
 * lets these join their clusters and sums what each cluster marker needs. While it works, the core
 * calls back here for image sizes and cancellation. The results stay in `clusters_` and
 * `placements_`, from which `clusterRecordsTaggedFrom` makes cluster records, until the next run
 * clears them.
 */
#include "map/redraw/HXLocationClusteringEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "map/internal/HXRecordPrefetch.h"
#include "map/internal/HXReusedMemory.h"

namespace corvella {

namespace {

// One bad side replaces both: 30 x 0 becomes 44 x 44, not 30 x 44.
platform::Size withArea(const platform::Size& size) {
  // Also a side that is not a number.
  if (!(size.width > 0) || !(size.height > 0)) return HXLocationClusteringEngine::kFallbackClusterSize;
  return size;
}

// One core engine serves every redraw: it keeps only working memory between calls, which it
// reuses, and a call made while another runs works in memory of its own.
const std::shared_ptr<CRCommon::LocationClusteringEngine>& sharedCoreEngine() {
  static const auto engine = CRCommon::LocationClusteringEngine::create();
  return engine;
}

}  // namespace

// The input of one clustering run: the core's records side by side, each tagged by its
// place, and the record each was made from. Kept for the next run, which makes the core's
// records anew in place instead of allocating and freeing them.
class HXLocationClusteringEngine::RunInput {
 public:
  // Starts a run of at most `most` records.
  void begin(std::size_t most) {
    // Cleared first, as its size is the index `add` writes to. The core list only grows here;
    // leftovers of an earlier run are overwritten, or cut off by `coreRecords`.
    madeFrom_.clear();
    if (coreRecords_.size() < most) coreRecords_.resize(most);
  }
  void add(const Record& record) {
    auto& core = coreRecords_[madeFrom_.size()];
    record->writeCrLocationDisplayMetadata(core);
    // The core reports members by tag: each record's place here, so that records whose
    // tags are not their places, or repeat, are told apart as well.
    core.locationTag = static_cast<std::int32_t>(madeFrom_.size());
    madeFrom_.push_back(&record);
  }
  // The core's records of the run, `coreRecords()[i]` made from `*madeFrom()[i]`.
  const std::vector<CRCommon::LocationDisplayMetadata>& coreRecords() {
    // Cuts off entries this run did not write: with 1000 records listed and 300 that can cluster,
    // the core gets 300. Call it after the last `add`.
    coreRecords_.resize(madeFrom_.size());
    return coreRecords_;
  }
  const std::vector<const Record*>& madeFrom() const { return madeFrom_; }

 private:
  std::vector<CRCommon::LocationDisplayMetadata> coreRecords_;
  // Into the caller's list: read during the run only, cleared when the next one begins.
  std::vector<const Record*> madeFrom_;
};

namespace {

HXReusedMemory<HXLocationClusteringEngine::RunInput>& keptRunInput() {
  static HXReusedMemory<HXLocationClusteringEngine::RunInput> kept;
  return kept;
}

}  // namespace

std::shared_ptr<HXLocationClusteringEngine> HXLocationClusteringEngine::init() {
  auto engine = std::make_shared<HXLocationClusteringEngine>();
  // `clusterRun` calls the core through this pointer, so engines have to come from here; they also
  // need a shared owner, as the run passes `shared_from_this()` on.
  engine->crClusteringEngine_ = sharedCoreEngine();
  return engine;
}

void HXLocationClusteringEngine::setClusterSizingBlock(SizingBlock block) {
  clusterSizingBlock_ = std::move(block);
}

std::vector<HXLocationClusteringEngine::Cluster> HXLocationClusteringEngine::computeClustersFrom(
    std::vector<Record> records, CancelledCheck isCancelled) {
  clusteringOperation_ = std::move(isCancelled);
  // Moved into the member before `add` runs, because the input keeps pointers to the list's
  // elements; the list must stay unchanged until the run ends.
  allLocationDisplayMetadata_ = std::move(records);
  HXReusedMemory<RunInput>::Borrowed borrowed(keptRunInput());
  RunInput& input = *borrowed;
  input.begin(allLocationDisplayMetadata_.size());
  // Nothing is filtered here: a record without a location still goes to the core and is passed
  // over when the members join.
  for (const auto& record : allLocationDisplayMetadata_) input.add(record);
  return clusterRun(input, nullptr);
}

std::vector<HXLocationClusteringEngine::Cluster> HXLocationClusteringEngine::computeClustersOfCandidates(
    const std::vector<Record>& records, CancelledCheck isCancelled, RunSummary* summary) {
  clusteringOperation_ = std::move(isCancelled);
  // With this list empty, `debug_checkClusteringResult` finds no visible records after such a run
  // and looks at the clusters alone.
  allLocationDisplayMetadata_.clear();
  HXReusedMemory<RunInput>::Borrowed borrowed(keptRunInput());
  RunInput& input = *borrowed;
  input.begin(records.size());
  if (summary) {
    summary->visibleBoxes.resize(records.size());
    summary->complete = true;
  }
  for (std::size_t place = 0; place < records.size(); ++place) {
    if (place + kRecordPrefetchDistance < records.size())
      HXPrefetchRecord(records[place + kRecordPrefetchDistance].get());
    const auto& record = records[place];
    const auto& id = record->clusteringId();
    const auto& rect = record->markerImageRect();
    if (summary) {
      constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
      // Noted before the filter below, since a record that cannot cluster may still show an image.
      // A box of not-a-number sides fails every ordered comparison.
      summary->visibleBoxes[place] =
          record->targetAlpha() > 0 ? HXScreenBoxOf(rect) : CRCommon::ScreenBox{kNaN, kNaN, kNaN, kNaN};
      // One tag that differs from its place turns this off for the rest of the run, and
      // `clusterRun` then leaves the boxes alone.
      summary->complete = summary->complete && record->locationTag() == place;
    }
    if (record->location() && id && !id->empty() && rect.size.width > 0 && rect.size.height > 0)
      input.add(record);
  }
  return clusterRun(input, summary);
}

std::vector<HXLocationClusteringEngine::Cluster> HXLocationClusteringEngine::clusterRun(RunInput& input,
                                                                                        RunSummary* summary) {
  const auto& coreRecords = input.coreRecords();
  const auto& records = input.madeFrom();
  // Emptied before the early returns, so that a run without input or without an answer leaves no
  // clusters of the run before.
  clusters_.clear();
  placements_.clear();
  if (summary) {
    summary->clusterAreas.clear();
    summary->clusterAnchors.clear();
  }
  if (coreRecords.empty()) return clusters_;
  const auto coreClusters = crClusteringEngine_->computeClusters(coreRecords, shared_from_this());
  if (coreClusters.empty()) return clusters_;

  // Each record's cluster, then the members added walking the records in their order: the
  // records are read one after the other instead of cluster by cluster across the memory.
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  // Turns the answer around: core clusters {0, 3} and {1, 4} of five records give 0, 1, none, 0,
  // 1. A place outside the list is ignored, and one named twice stays with the first cluster that
  // named it.
  std::vector<std::uint32_t> clusterOfPlace(records.size(), kNone);
  for (std::uint32_t number = 0; number < coreClusters.size(); ++number) {
    for (const std::int32_t place : coreClusters[number].clusteredObjects) {
      if (place >= 0 && static_cast<std::size_t>(place) < records.size() && clusterOfPlace[place] == kNone) {
        clusterOfPlace[place] = number;
      }
    }
  }
  // What sizes and places a cluster, summed while the members join, in that order, as the
  // cluster itself would sum them.
  struct Members {
    std::size_t count = 0;
    std::size_t first = 0;
    double x = 0;
    double y = 0;
    double area = 0;
    double latitude = 0;
    double longitude = 0;
  };
  std::vector<Members> members(coreClusters.size());
  clusters_.reserve(coreClusters.size());
  placements_.resize(coreClusters.size());
  // Made even for a cluster nobody joins later, so that a number means the same cluster in
  // `clusters_`, `placements_` and `members`.
  for (const auto& coreCluster : coreClusters) {
    clusters_.push_back(HXLocationCluster::init());
    clusters_.back()->reserve(coreCluster.clusteredObjects.size());
  }
  for (std::size_t place = 0; place < records.size(); ++place) {
    if (place + kRecordPrefetchDistance < records.size())
      HXPrefetchRecord(records[place + kRecordPrefetchDistance]->get());
    const auto number = clusterOfPlace[place];
    if (number == kNone) continue;
    const auto& record = *records[place];
    if (!record->location()) continue;
    // Hides the record and takes it out of any cluster it was in before. A record that comes twice
    // is not added again, while the count below still rises.
    clusters_[number]->addObject(record);
    auto& joined = members[number];
    // The first to join is the member with the lowest place, whatever order the core named them
    // in.
    if (joined.count++ == 0) {
      joined.first = place;
      placements_[number].clusteringId = record->clusteringId();
      placements_[number].displayRank = record->displayRank().value_or(0);
    }
    joined.x += record->markerPoint().x;
    joined.y += record->markerPoint().y;
    joined.area += record->area();
    joined.latitude += record->coordinate().latitude;
    joined.longitude += record->coordinate().longitude;
    if (summary && summary->complete) {
      constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
      // The box was noted while the record was still visible. `place` counts only the run's input,
      // so the tag finds the box: if record 2 could not cluster, record 3 may have place 2 here
      // but keeps tag 3.
      summary->visibleBoxes[record->locationTag()] = {kNaN, kNaN, kNaN, kNaN};
    }
  }
  if (summary) {
    summary->clusterAreas.resize(clusters_.size());
    summary->clusterAnchors.resize(clusters_.size());
  }
  // Sized once for their final counts: the sizes in between are never seen.
  for (std::size_t number = 0; number < clusters_.size(); ++number) {
    auto& cluster = *clusters_[number];
    const auto& joined = members[number];
    auto& placement = placements_[number];
    // A record that came twice, or left for a later cluster, is not counted twice: such a
    // cluster, like an empty one, works everything out from its members.
    if (joined.count == 0 || joined.count != cluster.count()) {
      cluster.setClusterSize(sizeForCluster(cluster));
      placement = {cluster.clusterRect(), cluster.clusteringId(), cluster.displayRank()};
      if (summary) {
        summary->clusterAreas[number] = cluster.areaOfClusteredLocations();
        summary->clusterAnchors[number] = cluster.clusterAnchor();
      }
      continue;
    }
    const auto& first = coreRecords[joined.first];
    const auto size = joined.count >= 2
                          ? cgsizeForClusterCount(static_cast<std::int64_t>(joined.count), first.clusteringId)
                          : withArea({first.markerImageRect.width, first.markerImageRect.height});
    cluster.setClusterSize(size);
    const auto n = static_cast<double>(joined.count);
    // The same reckoning as `clusterPosition`, from the sums: three members whose x add up to 360
    // and y to 300, with a 44 x 44 image, give the corner (98, 78).
    placement.rect = {{joined.x / n - size.width * 0.5, joined.y / n - size.height * 0.5}, size};
    if (summary) {
      summary->clusterAreas[number] = joined.area;
      summary->clusterAnchors[number] = {joined.latitude / n, joined.longitude / n};
    }
  }
  return clusters_;
}

std::vector<HXLocationClusteringEngine::Record> HXLocationClusteringEngine::clusterRecordsTaggedFrom(
    std::uint64_t firstTag) const {
  std::vector<Record> records;
  records.reserve(clusters_.size());
  for (std::size_t number = 0; number < clusters_.size(); ++number) {
    const auto& placement = placements_[number];
    auto record =
        HXLocationDisplayMetadata::newWithTag(firstTag + number, placement.rect.origin, placement.rect);
    // Only the link is set: the new record does not become a member, so it is neither counted nor
    // hidden by `addObject`.
    record->setCluster(clusters_[number]);
    record->setClusteringId(placement.clusteringId);
    record->setDisplayRank(placement.displayRank);
    records.push_back(std::move(record));
  }
  return records;
}

// Asked by the core during its run; `clusterRun` asks `cgsizeForClusterCount` again for the
// finished clusters. The callback has to answer equal input equally, or the final images differ
// from those the core worked with.
CRCommon::Size HXLocationClusteringEngine::sizeForClusterCount(std::int32_t count,
                                                               const std::string& clusterId) {
  const auto size = cgsizeForClusterCount(count, clusterId);
  return {size.width, size.height};
}

bool HXLocationClusteringEngine::clusteringIsCancelled() {
  return clusteringOperation_ && clusteringOperation_();
}

platform::Size HXLocationClusteringEngine::sizeForCluster(const HXLocationCluster& cluster) {
  const auto count = cluster.count();
  if (count >= 2)
    return cgsizeForClusterCount(static_cast<std::int64_t>(count), cluster.clusteringId().value_or(""));
  return withArea(count == 1 ? cluster.objects().front()->markerImageRect().size : platform::Size{});
}

platform::Size HXLocationClusteringEngine::cgsizeForClusterCount(std::int64_t count,
                                                                 const std::string& clusterId) {
  // Negative counts end here too; the cast below would make them large.
  if (count < 2) return kFallbackClusterSize;
  if (!clusterSizingBlock_) return kFallbackClusterSize;
  // A plain cast of 5000000000 would wrap to 705032704; the limit gives 4294967295 instead.
  const auto clamped =
      static_cast<std::uint32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::uint32_t>::max()));
  return withArea(clusterSizingBlock_(clamped, clusterId));
}

bool HXLocationClusteringEngine::debug_checkClusteringResult(std::string& report) const {
  constexpr double kVisible = 0.001;
  const auto meet = [](const platform::Rect& a, const platform::Rect& b) {
    // Touching edges count as meeting: x from 0 to 44 meets x from 44 to 88.
    return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() && b.minY() <= a.maxY();
  };
  std::vector<Record> visible;
  for (const auto& record : allLocationDisplayMetadata_) {
    if (record->targetAlpha() > kVisible) visible.push_back(record);
  }
  report += "clusters: " + std::to_string(clusters_.size()) + "\n";
  for (const auto& cluster : clusters_) report += cluster->debugDescription() + "\n";
  report += "visible: " + std::to_string(visible.size()) + "\n";
  for (const auto& record : visible) report += record->debugDescription() + "\n";
  for (const auto& cluster : clusters_) {
    for (const auto& member : cluster->objects()) {
      // Reported once per cluster and without setting `conflict`, so mixed ids alone still return
      // false.
      if (member->clusteringId() != cluster->clusteringId()) {
        report += "mixed clustering ids: " + cluster->debugDescription() + "\n";
        break;
      }
    }
  }
  bool conflict = false;
  for (std::size_t i = 0; i < clusters_.size(); ++i) {
    for (std::size_t j = i + 1; j < clusters_.size(); ++j) {
      const auto &a = *clusters_[i], &b = *clusters_[j];
      if (a.clusteringId() == b.clusteringId() && meet(a.clusterRect(), b.clusterRect())) {
        report += "clusters overlap: " + a.debugDescription() + " and " + b.debugDescription() + "\n";
        conflict = true;
      }
    }
  }
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const auto& record = *visible[i];
    for (const auto& cluster : clusters_) {
      if (record.clusteringId() == cluster->clusteringId() &&
          meet(record.markerImageRect(), cluster->clusterRect())) {
        report += "record overlaps cluster: " + record.debugDescription() + " and " +
                  cluster->debugDescription() + "\n";
        conflict = true;
      }
    }
    for (std::size_t j = i + 1; j < visible.size(); ++j) {
      const auto& other = *visible[j];
      // Two records of one clustering id but different display ranks may overlap without a
      // conflict.
      if (record.clusteringId() == other.clusteringId() && record.displayRank() == other.displayRank() &&
          meet(record.markerImageRect(), other.markerImageRect())) {
        report += "records overlap: " + record.debugDescription() + " and " + other.debugDescription() + "\n";
        conflict = true;
      }
    }
  }
  return conflict;
}

std::vector<HXLocationClusteringEngine::Record> HXLocationClusteringEngine::orderObjects(
    const std::vector<Record>& records, const platform::Point& point) {
  std::vector<std::pair<double, std::size_t>> byDistance;
  byDistance.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& rect = records[i]->markerImageRect();
    const double dx = rect.origin.x + rect.size.width / 2 - point.x;
    const double dy = rect.origin.y + rect.size.height / 2 - point.y;
    // Leaving out the root keeps the order. A 20 x 20 image at (10, 10) and the point (50, 50)
    // give -30, -30 and 1800.
    const double squared = dx * dx + dy * dy;
    // Not a number would break the ordering the sort requires, so such a record counts as
    // infinitely far and goes to the end.
    byDistance.emplace_back(std::isnan(squared) ? std::numeric_limits<double>::infinity() : squared, i);
  }
  // Stable, so records at equal distance keep the order they came in.
  std::stable_sort(byDistance.begin(), byDistance.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Record> ordered;
  ordered.reserve(records.size());
  for (const auto& [distance, i] : byDistance) ordered.push_back(records[i]);
  return ordered;
}

}  // namespace corvella
