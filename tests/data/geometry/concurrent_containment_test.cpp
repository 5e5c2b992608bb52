// Searches test one polygon from several threads at once; the polygon's lazily built
// parts must come out the same for all of them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Public/data/geometry/HXGeometryContainmentMetadata.h"
#include "Public/data/geometry/HXMultiPolygonGeometry.h"
#include "Public/data/geometry/HXPolygonGeometry.h"
#include "tests/data/geometry/geometry_fixture.h"

using namespace corvella;

TEST(ConcurrentContainment, ManyThreadsTestOnePolygon) {
  auto polygon =
      HXPolygonGeometry::initWithDictionary(loadGeometryFixture("equator_square_with_hole.geojson"));
  auto wings = HXMultiPolygonGeometry::initWithDictionary(loadGeometryFixture("two_wings.geojson"));
  ASSERT_TRUE(polygon && wings);

  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::atomic<int> mismatches{0};
  std::vector<const CRCommon::Polygon*> corePolygons(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Start together so that the first use of the core polygon overlaps.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      corePolygons[t] = &polygon->crPolygon();
      for (int i = 0; i < 300; ++i) {
        // Latitudes crossing the square from south to beyond its north wall, never on a wall.
        const double offset = 0.00002 + (i % 12) * 0.0001;
        HXGeometryContainmentMetadata result;
        const bool inHole = offset > 0.00025 && offset < 0.00075;
        if (polygon->containsCoordinate({offset, 0.0005}, false, &result) != (!inHole && offset < 0.001))
          ++mismatches;
        if (result.isContainedInHole() != inHole) ++mismatches;
        HXGeometryContainmentMetadata wingResult;
        if (!wings->containsCoordinate({50.0005, 10.0005}, false, &wingResult) || wingResult.distance() != 0)
          ++mismatches;
        if (wings->containsCoordinate({50.0005, 10.0025})) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
  for (const auto* core : corePolygons) EXPECT_EQ(core, &polygon->crPolygon());
  EXPECT_EQ(polygon->crPolygon().outerRing.coordinates.size(), 5u);
  EXPECT_EQ(polygon->crPolygon().innerRings.size(), 1u);
}
