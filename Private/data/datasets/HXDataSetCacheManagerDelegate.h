#pragma once
// Hears what the data-set manager does: data sets added and removed, each synchronisation
// cycle with its data sets and items, and size fetches. Every call is made on the main
// thread; a listener overrides only what it wants to hear.
#include <memory>

namespace corvella {

class HXDataSetCache;
class HXDataSetCacheItem;
class HXDataSetCacheManager;

class HXDataSetCacheManagerDelegate {
 public:
  virtual ~HXDataSetCacheManagerDelegate() = default;

  // Added on request (not the data sets found at start).
  virtual void dataSetManagerDidAddDataSet(HXDataSetCacheManager&, const std::shared_ptr<HXDataSetCache>&) {}
  // Removed on request or after a week without use.
  virtual void dataSetManagerDidRemoveDataSet(HXDataSetCacheManager&,
                                              const std::shared_ptr<HXDataSetCache>&) {}

  virtual void dataSetManagerWillStartSynchronizing(HXDataSetCacheManager&) {}
  virtual void dataSetManagerWillStartSynchronizingDataSet(HXDataSetCacheManager&,
                                                           const std::shared_ptr<HXDataSetCache>&) {}
  virtual void dataSetManagerWillStartSynchronizingItem(HXDataSetCacheManager&,
                                                        const std::shared_ptr<HXDataSetCacheItem>&) {}
  virtual void dataSetManagerDidFinishSynchronizingItem(HXDataSetCacheManager&,
                                                        const std::shared_ptr<HXDataSetCacheItem>&) {}
  virtual void dataSetManagerDidFinishSynchronizingDataSet(HXDataSetCacheManager&,
                                                           const std::shared_ptr<HXDataSetCache>&) {}
  virtual void dataSetManagerDidFinishSynchronizing(HXDataSetCacheManager&) {}

  // A size fetch (told to the delegate given to that fetch).
  virtual void dataSetManagerWillStartFetchingSyncSizes(HXDataSetCacheManager&) {}
  virtual void dataSetManagerWillStartFetchingSyncSizesForDataSet(HXDataSetCacheManager&,
                                                                  const std::shared_ptr<HXDataSetCache>&) {}
  virtual void dataSetManagerDidFetchSyncSizesForDataSet(HXDataSetCacheManager&,
                                                         const std::shared_ptr<HXDataSetCache>&) {}
  virtual void dataSetManagerDidFinishFetchingSyncSizes(HXDataSetCacheManager&) {}
};

}  // namespace corvella
