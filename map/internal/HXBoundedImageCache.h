#pragma once
// A table of drawn images that keeps at most a number of pixel bytes: when a new image
// would pass the limit, the images used longest ago leave first. Lookups and stores take
// one lock, so any thread may use it; drawing happens outside it.
#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>

#include "Public/data/records/HXRecordImage.h"
#include "platform/foundation/mutex.h"
#include "platform/graphics/image.h"

namespace corvella {

template <class Key, class Hash = std::hash<Key>>
class HXBoundedImageCache {
 public:
  explicit HXBoundedImageCache(std::size_t byteLimit) : byteLimit_(byteLimit) {}

  // The image under the key, which becomes the most recently used; none when absent.
  HXImagePtr get(const Key& key) {
    platform::MutexLock lock(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->second;
  }

  // Stores the image under the key, replacing an earlier one; an image larger than the
  // whole limit is not kept.
  void set(const Key& key, HXImagePtr image) {
    if (!image) return;
    const std::size_t cost = costOf(*image);
    platform::MutexLock lock(mutex_);
    if (const auto found = index_.find(key); found != index_.end()) {
      bytes_ -= costOf(*found->second->second);
      order_.erase(found->second);
      index_.erase(found);
    }
    if (cost > byteLimit_) return;
    while (bytes_ + cost > byteLimit_ && !order_.empty()) {
      bytes_ -= costOf(*order_.back().second);
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(key, std::move(image));
    index_.emplace(key, order_.begin());
    bytes_ += cost;
  }

  void clear() {
    platform::MutexLock lock(mutex_);
    index_.clear();
    order_.clear();
    bytes_ = 0;
  }

  std::size_t count() const {
    platform::MutexLock lock(mutex_);
    return index_.size();
  }
  std::size_t byteCount() const {
    platform::MutexLock lock(mutex_);
    return bytes_;
  }
  std::size_t byteLimit() const { return byteLimit_; }

 private:
  static std::size_t costOf(const platform::Image& image) { return image.bytes().size(); }

  const std::size_t byteLimit_;
  mutable platform::Mutex mutex_;                                            // order_, index_, bytes_
  std::list<std::pair<Key, HXImagePtr>> order_ CORVELLA_GUARDED_BY(mutex_);  // most recently used first
  std::unordered_map<Key, typename std::list<std::pair<Key, HXImagePtr>>::iterator, Hash> index_
      CORVELLA_GUARDED_BY(mutex_);
  std::size_t bytes_ CORVELLA_GUARDED_BY(mutex_) = 0;
};

}  // namespace corvella
