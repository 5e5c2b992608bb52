#pragma once
// Images of marker clusters: the first clustered location's type icon with a red count
// badge at its top right (the map's cluster image), or a dark grey disc with the count
// (offered to the application). Counts of 99 and more show "99". Images are drawn at the
// screen's scale on the calling thread.
//
// A cluster is given by its count, the size of its rectangle and its locations; the map's
// cluster record hands over those three.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Public/data/records/HXRecordImage.h"
#include "platform/foundation/export.h"
#include "platform/foundation/mutex.h"
#include "platform/graphics/color.h"
#include "platform/graphics/drawing_geometry.h"
#include "platform/graphics/text_attributes.h"

namespace corvella {

class HXLocation;

class CORVELLA_EXPORT HXClusterImageRenderer {
 public:
  static std::shared_ptr<HXClusterImageRenderer> sharedInstance();

  // The type icon with a count badge, from the shared renderer.
  static HXImagePtr imageForCluster(std::size_t count, platform::Size clusterSize,
                                    const std::vector<std::shared_ptr<HXLocation>>& locations);
  // 40 x 36 points, whatever the count.
  static platform::Size sizeForClusterWithCount(std::size_t count);

  // The first location's type icon (else the generic cluster image) stretched into the
  // lower left, the count badge with a soft shadow at the top right. Drawn once per count
  // text, size, icon and screen scale, then kept: every redraw asks again for each cluster.
  HXImagePtr imageForCluster_typeIconWithCountBadge(
      std::size_t count, platform::Size clusterSize,
      const std::vector<std::shared_ptr<HXLocation>>& locations) const;
  // A dark grey disc filling the size, the count centred on it in white.
  HXImagePtr imageForCluster_darkGreyCircleWithCount(std::size_t count, platform::Size clusterSize) const;
  // A 20 x 20 red disc with a white border and the count.
  HXImagePtr badgeImageWithCount(std::size_t count) const;
  // A 36 x 36 half-transparent light grey disc with a dark grey border.
  HXImagePtr genericClusterImage() const;
  // An ellipse filling the size, its border stroked inside the size, the text centred.
  static HXImagePtr circledImageWithSize(platform::Size size, double borderWidth,
                                         const platform::Color& borderColor, const platform::Color& fillColor,
                                         const std::string& text,
                                         const platform::TextAttributes& textAttributes);

  // The badge's text: the semibold system font of 12 points in white unless replaced.
  platform::TextAttributes badgeTextAttributes() const;
  void setBadgeTextAttributes(const platform::TextAttributes& attributes);

  // The count as shown: "99" for 99 and more.
  static std::string countText(std::size_t count);

 private:
  // The cluster images drawn so far: the count text, the size, the screen scale and the
  // icon (kept alive with the image, so that its address names it).
  struct DrawnImage {
    std::string countText;
    platform::Size size;
    double scale = 0;
    HXImagePtr icon;
    HXImagePtr image;
  };
  // Forgotten whole beyond this many.
  static constexpr std::size_t kMaxDrawnImages = 512;

  mutable platform::Mutex mutex_;  // badgeTextAttributes_, drawnImages_
  platform::TextAttributes badgeTextAttributes_ CORVELLA_GUARDED_BY(mutex_) = defaultBadgeTextAttributes();
  mutable std::vector<DrawnImage> drawnImages_ CORVELLA_GUARDED_BY(mutex_);
  static platform::TextAttributes defaultBadgeTextAttributes();
};

}  // namespace corvella
