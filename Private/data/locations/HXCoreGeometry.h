#pragma once
// The object layer's geometry as the location core takes it: a point record becomes the
// core's geometry (the point, with itself as both corners of its box) and an extent the
// core's coordinate bounds. The core's zero geometry is a default CRCommon::Geometry.
#include "Public/data/geometry/HXGeometry.h"
#include "Public/data/geometry/HXMapExtend.h"
#include "core/records/location_records.h"

namespace corvella {

// At (latitude = second, longitude = first value of the coordinates) when the record has
// at least two, else at (0, 0); the record's own box is not read.
CRCommon::Geometry crGeometry(const HXGeometry& point);
// North-east (north, east), south-west (south, west).
CRCommon::CoordinateBounds crBounds(const HXMapExtend& extent);
// A floor number as the core's 32-bit altitude; beyond the finite float range it becomes
// the nearest finite end.
float crAltitude(double floor);

}  // namespace corvella
