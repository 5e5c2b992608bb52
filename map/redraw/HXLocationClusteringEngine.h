#pragma once
// The map's front end to the location core's clustering engine, one per marker redraw:
// hands the location records to the core, which merges records of equal clustering id and
// display rank whose images overlap, and turns the core's answer into clusters of records.
//
// The core asks the engine, on the thread that runs the clustering and during
// `computeClustersFrom`, how large a cluster's image is and whether the redraw was
// cancelled; the engine asks its sizing callback, on that same thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/clustering/location_cluster_impl.h"
#include "core/clustering/location_clustering_engine.h"
#include "map/redraw/HXLocationCluster.h"
#include "map/redraw/HXLocationDisplayMetadata.h"
#include "platform/foundation/export.h"
#include "platform/graphics/drawing_geometry.h"

namespace corvella {

// The box the overlap indexes keep for a marker image's rectangle.
inline CRCommon::ScreenBox HXScreenBoxOf(const platform::Rect& rect) {
  return {rect.minX(), rect.minY(), rect.maxX(), rect.maxY()};
}

class CORVELLA_EXPORT HXLocationClusteringEngine
    : public CRCommon::LocationClusteringEngineDelegate,
      public std::enable_shared_from_this<HXLocationClusteringEngine> {
 public:
  using Record = std::shared_ptr<HXLocationDisplayMetadata>;
  using Cluster = std::shared_ptr<HXLocationCluster>;
  // The image size of a cluster of `count` records with that clustering id.
  using SizingBlock = std::function<platform::Size(std::uint32_t count, const std::string& clusteringId)>;
  // Whether the redraw that runs the clustering was cancelled.
  using CancelledCheck = std::function<bool()>;
  // The size of a cluster image whose sizing answer has no area.
  static constexpr platform::Size kFallbackClusterSize{44, 44};

  static std::shared_ptr<HXLocationClusteringEngine> init();

  // The clusters of the records (also kept in `clusters`); none once `isCancelled` says so.
  // Every member record is hidden (target opacity 0) and points at its cluster.
  std::vector<Cluster> computeClustersFrom(std::vector<Record> records, CancelledCheck isCancelled);
  // What the overlap ordering reads of a run's records, noted while the run reads them
  // anyway, so that the hiding after the clustering need not read every record again.
  struct CORVELLA_HIDDEN RunSummary {
    // For each record of the list, its image's box while the record is visible (target
    // opacity above 0; the members of a cluster are not), not a number otherwise.
    std::vector<CRCommon::ScreenBox> visibleBoxes;
    // For each cluster in order: the sum of its members' areas, and their mean coordinate.
    std::vector<double> clusterAreas;
    std::vector<platform::LocationCoordinate> clusterAnchors;
    // False when some record's tag was not its place in the list: the summary then says
    // nothing, as a record listed twice could be hidden through one place only.
    bool complete = false;
  };

  // The same for the records of a redraw's whole list that can cluster (a location, a
  // clustering id that is not empty, an image with area), in list order. The list is read
  // in place and not kept (`allLocationDisplayMetadata` stays empty): one walk over it makes
  // the core's records, and afterwards only the members are read again, to join their
  // clusters. With a summary, also notes in it what the overlap ordering needs.
  std::vector<Cluster> computeClustersOfCandidates(const std::vector<Record>& records,
                                                   CancelledCheck isCancelled, RunSummary* summary = nullptr);
  // A cluster record for each cluster of the last run, in order, tagged from `firstTag` on:
  // the records newWithCluster makes, from what the run learnt of each cluster while its
  // members joined instead of from every member again.
  std::vector<Record> clusterRecordsTaggedFrom(std::uint64_t firstTag) const;

  const SizingBlock& clusterSizingBlock() const { return clusterSizingBlock_; }
  // None: every cluster is 44 x 44.
  void setClusterSizingBlock(SizingBlock block);
  const std::vector<Record>& allLocationDisplayMetadata() const { return allLocationDisplayMetadata_; }
  const std::vector<Cluster>& clusters() const { return clusters_; }
  const std::shared_ptr<CRCommon::LocationClusteringEngine>& crClusteringEngine() const {
    return crClusteringEngine_;
  }

  // For the core.
  CRCommon::Size sizeForClusterCount(std::int32_t count, const std::string& clusterId) override;
  bool clusteringIsCancelled() override;

  // The sizing answer for 2 or more members, the only member's image size otherwise; 44 x 44
  // for a size without area.
  platform::Size sizeForCluster(const HXLocationCluster& cluster);
  // The sizing answer for a count of 2 or more; 44 x 44 for a size without area.
  platform::Size cgsizeForClusterCount(std::int64_t count, const std::string& clusterId);
  // Appends a report of the last run to `report`: the clusters, the records still visible,
  // clusters whose members carry different clustering ids, and the overlaps clustering
  // should have removed (clusters of one clustering id, or a visible record and a cluster
  // or another visible record of its clustering id and rank). Whether such an overlap was
  // found.
  bool debug_checkClusteringResult(std::string& report) const;
  // The records nearest first by the squared distance from `point` to their image's centre.
  static std::vector<Record> orderObjects(const std::vector<Record>& records, const platform::Point& point);

  // The input of a run, made by the engine alone.
  class CORVELLA_HIDDEN RunInput;

 private:
  std::vector<Cluster> clusterRun(RunInput& input, RunSummary* summary);

  std::vector<Record> allLocationDisplayMetadata_;
  CancelledCheck clusteringOperation_;
  SizingBlock clusterSizingBlock_;
  std::vector<Cluster> clusters_;
  // What a cluster record of each cluster copies: its image rectangle, the clustering id
  // and display rank of its first member.
  struct CORVELLA_HIDDEN Placement {
    platform::Rect rect;
    std::optional<std::string> clusteringId;
    std::int64_t displayRank = 0;
  };
  std::vector<Placement> placements_;
  std::shared_ptr<CRCommon::LocationClusteringEngine> crClusteringEngine_;
};

}  // namespace corvella
