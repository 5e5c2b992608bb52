// Cluster markers: an applied redraw's cluster records become markers on the map (reused
// where one current cluster marker shares their locations), with images from the
// application's delegate or the SDK's own; the debugging aids of the overlap resolution.
#include <algorithm>
#include <any>
#include <cstdio>
#include <optional>

#include "Public/data/records/HXImageExtensions.h"
#include "map/control/HXMapControl.h"
#include "map/markers/HXClusterImageRenderer.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "map/redraw/HXClusterMarkerIndex.h"
#include "map/redraw/HXLocationCluster.h"
#include "map/redraw/HXLocationDisplayMetadata.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/number_text.h"
#include "platform/foundation/thread_annotations.h"
#include "platform/ui/layer.h"

namespace corvella {

namespace {

// Gives each shown cluster of a redraw a map marker and an icon. applyClusterRecords picks or
// creates the markers, asks imageForCluster for their icons and hands the finished list to
// replaceCurrentClusterMarkersWith, which takes the leftovers off the map. Reuse works by places,
// which are indexes into clusterMarkers_, so they hold good until that list is swapped. A marker's
// user data names the cluster it stands for, and an image answered late is checked against it. The
// two debug methods read the records and leave the cluster markers alone.
constexpr int kDebugRectTag = 42424;

// The pointer form of any_cast gives null instead of throwing, so a marker with no user data, or
// with data of another type, yields nullptr.
std::shared_ptr<HXLocationCluster> clusterOf(const platform::Marker& marker) {
  const auto data = marker.userData();
  if (const auto* cluster = std::any_cast<std::shared_ptr<HXLocationCluster>>(&data)) return *cluster;
  return nullptr;
}

// The location whose type icon the SDK's cluster image shows: the first member's (the
// image reads no other, so the members' locations are not gathered).
std::vector<std::shared_ptr<HXLocation>> typeIconLocation(const HXLocationCluster& cluster) {
  for (const auto& member : cluster.objects()) {
    if (member->location()) return {member->location()};
  }
  return {};
}

// The application's asynchronous answer for one cluster image. An answer that comes
// before the delegate's call returns is taken by that call; a later one goes to the main
// queue. Only the first answer counts.
struct CORVELLA_HIDDEN AsyncClusterImage {
  platform::Mutex mutex;
  // Set by the first answer, early or late; an answer that finds it set is dropped.
  bool answered CORVELLA_GUARDED_BY(mutex) = false;
  // Set once the delegate's call has returned. It decides the route of an answer: before it is set
  // the image is stored here, afterwards it goes through the main queue.
  bool returned CORVELLA_GUARDED_BY(mutex) = false;
  HXImagePtr image CORVELLA_GUARDED_BY(mutex);
};

// The image of a cluster the application gave none for: its synchronous image when it
// gives those, else the SDK's.
HXImagePtr imageWithoutAnswer(const HXMapControl& control,
                              const std::shared_ptr<HXLocationCluster>& cluster) {
  const auto listener = control.delegate();
  if (listener && control.syncClusterImages()) {
    if (auto image = listener->getImageForLocationCluster(cluster, cluster->clusterRect().size,
                                                          cluster->clusteringId().value_or(""))) {
      return image;
    }
  }
  return HXClusterImageRenderer::imageForCluster(cluster->count(), cluster->clusterSize(),
                                                 typeIconLocation(*cluster));
}

// Images are compared by pointer, not by content: an equal picture in a new object is still set,
// while the same object is not set twice.
void setIconIfChanged(platform::Marker& marker, const HXImagePtr& image) {
  if (marker.icon() != image) marker.setIcon(image);
}

// Pads on the left and never cuts: "0.5" at width 6 gets three leading spaces, and a text of 6 or
// more characters comes back as it is.
std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The text as a quoted C++ string literal.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // The backslash goes in before the character itself, which is then appended below, so a"b
    // comes out as "a\"b". A newline is replaced as a whole and must skip that append.
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

platform::Size HXMapControl::getImageSizeForLocationClusterWithCount(std::uint32_t count,
                                                                     const std::string& clusterId) {
  if (!useDefaultClusterImages_) {
    if (const auto listener = delegate()) {
      const auto size = listener->getImageSizeForLocationClusterWithCount(count, clusterId);
      // 0 is an answer (the engine makes it 44 x 44); a negative side is none.
      if (size.width >= 0 && size.height >= 0) return size;
    }
  }
  return HXClusterImageRenderer::sizeForClusterWithCount(count);
}

std::shared_ptr<const HXClusterMarkerIndex> HXMapControl::clusterMarkerIndex() const {
  // An index built here is not stored, since the method is const; without a kept index each call
  // builds one from the current markers.
  return clusterMarkerIndex_
             ? clusterMarkerIndex_
             : std::make_shared<const HXClusterMarkerIndex>(HXClusterMarkerIndex::ofMarkers(clusterMarkers_));
}

void HXMapControl::applyClusterRecords(const std::vector<std::shared_ptr<HXLocationDisplayMetadata>>& records,
                                       const std::vector<std::shared_ptr<platform::Marker>>& markersByTag,
                                       const std::vector<std::optional<std::size_t>>* takeovers) {
  // These conditions must match those under which the loop below adds a marker. The places are
  // matched to shown clusters by position alone, so a cluster counted in one loop and not in the
  // other would shift every later marker to a wrong place.
  std::vector<std::shared_ptr<HXLocationCluster>> shown;
  for (const auto& record : records) {
    if (record && !record->location() && record->targetAlpha() > 0)
      if (auto cluster = record->cluster()) shown.push_back(std::move(cluster));
  }
  const auto current = clusterMarkerIndex();
  // Takeovers worked out beforehand count only if there is one for each shown cluster: two entries
  // for three clusters are set aside and the places are computed anew.
  const auto places = takeovers && takeovers->size() == shown.size() ? *takeovers : current->takeovers(shown);
  std::vector<std::shared_ptr<platform::Marker>> markers;
  for (const auto& record : records) {
    if (!record || record->location()) continue;
    const auto cluster = record->cluster();
    if (!cluster) continue;
    if (record->targetAlpha() > 0) {
      std::shared_ptr<platform::Marker> marker;
      // The number of markers made so far is the position of this cluster among the shown ones:
      // with two markers in the list, the third shown cluster reads places[2]. An empty entry
      // means there is no marker to take over.
      if (const auto place = places[markers.size()]) {
        marker = clusterMarkers_[*place];
      } else {
        marker = platform::Marker::create();
      }
      marker->setPosition(cluster->clusterAnchor());
      marker->setMap(map_);
      // A reused marker changes its cluster here, which makes image answers still under way for
      // its former cluster fail the check in imageForCluster.
      marker->setUserData(cluster);
      imageForCluster(cluster, marker);
      marker->setGroundAnchor({0.5, 0.5});
      markers.push_back(std::move(marker));
    }
    // The cluster marker takes the taps of its members, shown or not.
    for (const auto& member : cluster->objects()) {
      const auto tag = member->locationTag();
      // A tag serves as an index into markersByTag. A tag past its end, or an empty entry there,
      // falls back to the marker manager's lookup by location.
      const auto& known = tag < markersByTag.size() ? markersByTag[tag] : nullptr;
      if (const auto marker = known ? known : markerMngr_->markerForLocation(member->location()))
        marker->setTappable(false);
    }
  }
  // The swap comes last because the places used above are indexes into the old clusterMarkers_.
  replaceCurrentClusterMarkersWith(markers);
}

std::shared_ptr<platform::Marker> HXMapControl::findExistingClusterMarkerForCluster(
    const HXLocationCluster& cluster) const {
  const auto place = clusterMarkerIndex()->find(cluster, {});
  return place ? clusterMarkers_[*place] : nullptr;
}

void HXMapControl::replaceCurrentClusterMarkersWith(
    const std::optional<std::vector<std::shared_ptr<platform::Marker>>>& markers) {
  // No list at all is treated like an empty one: every current cluster marker leaves the map.
  const auto next = markers.value_or(std::vector<std::shared_ptr<platform::Marker>>{});
  ++clusterMarkersGeneration_;
  // The index describes places in the outgoing list, so it is dropped together with it;
  // clusterMarkerIndex() builds from the new markers until another index is set.
  clusterMarkerIndex_ = nullptr;
  for (const auto& marker : clusterMarkers_) {
    // Markers taken over are in both lists and stay on the map untouched. Going from {A, B} to {B,
    // C} removes just A.
    if (std::find(next.begin(), next.end(), marker) == next.end()) marker->setMap(nullptr);
  }
  clusterMarkers_ = next;
}

// Sets the marker's icon, at once or in two steps. With asynchronous images the delegate is asked
// first, and its answer is used directly if it has already come; otherwise a placeholder is set
// and the callback replaces it later. In the other cases, and for an early answer without an
// image, the icon is chosen at the end of this method.
void HXMapControl::imageForCluster(const std::shared_ptr<HXLocationCluster>& cluster,
                                   const std::shared_ptr<platform::Marker>& marker) {
  if (!cluster || !marker) return;
  HXImagePtr image;
  const auto listener = delegate();
  if (!useDefaultClusterImages_ && listener && asyncClusterImages_) {
    const auto size = cluster->clusterRect().size;
    // Shared with the callback, which may outlive this call. The callback holds the control and
    // the marker weakly, so an answer that is slow or never comes keeps neither of them alive.
    auto answer = std::make_shared<AsyncClusterImage>();
    listener->getImageForLocationCluster(
        cluster, size, cluster->clusteringId().value_or(""),
        [answer, cluster, weakControl = weak_from_this(),
         weakMarker = std::weak_ptr<platform::Marker>(marker)](HXImagePtr delivered) {
          {
            platform::MutexLock lock(answer->mutex);
            if (answer->answered) return;
            answer->answered = true;
            // The delegate's call is still running, so the image is left for imageForCluster to
            // pick up, and no placeholder is shown.
            if (!answer->returned) {
              answer->image = std::move(delivered);
              return;
            }
          }
          platform::DispatchQueue::main().async([cluster, weakControl, weakMarker, delivered] {
            const auto marker = weakMarker.lock();
            // A marker given to another cluster since shows that cluster's image.
            if (!marker || clusterOf(*marker) != cluster) return;
            auto image = delivered;
            if (!image) {
              const auto control = weakControl.lock();
              // With the control gone there is no delegate left to ask, so the SDK's own image is
              // used.
              image = control ? imageWithoutAnswer(*control, cluster)
                              : HXClusterImageRenderer::imageForCluster(
                                    cluster->count(), cluster->clusterSize(), typeIconLocation(*cluster));
            }
            setIconIfChanged(*marker, image);
          });
        });
    // Setting returned and reading answered happen under one lock. An answer therefore either is
    // seen here or finds returned set and takes the main queue; it cannot fall between the two.
    platform::MutexLock lock(answer->mutex);
    answer->returned = true;
    // Until the answer comes, a transparent image of the final size holds the place.
    image = answer->answered ? answer->image : hx_transparentImageWithSize(size);
  }
  if (!image) {
    image = useDefaultClusterImages_
                ? HXClusterImageRenderer::imageForCluster(cluster->count(), cluster->clusterSize(),
                                                          typeIconLocation(*cluster))
                : imageWithoutAnswer(*this, cluster);
  }
  setIconIfChanged(*marker, image);
}

void HXMapControl::debug_showMarkerRects(
    const std::vector<std::shared_ptr<HXLocationDisplayMetadata>>& records) {
  // This is a copy of the list, so removing views from the map does not disturb the loop.
  const auto subviews = map_->subviews();
  for (const auto& view : subviews) {
    if (view->tag() == kDebugRectTag) view->removeFromSuperview();
  }
  for (const auto& record : records) {
    if (!record) continue;
    auto view = std::make_shared<platform::View>(record->markerImageRect());
    // Touches pass through the rectangles to the map below.
    view->setUserInteractionEnabled(false);
    view->setTag(kDebugRectTag);
    view->layer()->setBorderWidth(1.0);
    // An alpha below 0.001 counts as hidden, for example 0.0005. Shown records get a blue border,
    // hidden ones a faint green border if they have a location and a faint red one if they do not.
    const bool hidden = static_cast<float>(record->targetAlpha()) < 0.001f;
    view->layer()->setBorderColor(!hidden              ? platform::Color(0, 0, 1)
                                  : record->location() ? platform::Color(0, 1, 0, 0.4)
                                                       : platform::Color(1, 0, 0, 0.4));
    map_->addSubview(view);
  }
}

std::optional<std::string> HXMapControl::debug_generateClusteringTestCode(
    const std::vector<std::shared_ptr<HXLocationDisplayMetadata>>& records) {
  if (records.empty()) return std::nullopt;
  std::string code = "\n//{{ Begin clustering test code ------------";
  for (const auto& record : records) {
    if (!record) continue;
    const auto& rect = record->markerImageRect();
    const auto& location = record->location();
    // Each record becomes one line of code, with numbers padded into columns. A missing rank is
    // written as 0 and missing texts as "", so the output does not tell absent values from empty
    // ones.
    code += "\nrecords.push_back(testRecord({" + padded(platform::formatShortest(rect.origin.x), 15) + ", " +
            padded(platform::formatShortest(rect.origin.y), 15) + ", " +
            padded(platform::formatShortest(rect.size.width), 6) + ", " +
            padded(platform::formatShortest(rect.size.height), 4) + "}, " +
            std::to_string(record->displayRank().value_or(0)) + ", " +
            quoted(record->clusteringId().value_or("")) + ", " + quoted(location ? location->name() : "") +
            ", " + quoted(location ? location->type().value_or("") : "") + ", " +
            quoted(location ? location->locationId().value_or("") : "") + "));";
  }
  return code + "\n//{{ END clustering test code --------------";
}

}  // namespace corvella
