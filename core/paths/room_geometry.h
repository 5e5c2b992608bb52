#pragma once
// A room's outline in a local metric frame: conversion, the wall margin and the
// line-of-sight test against the outline's boundary.
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <vector>

#include "core/paths/local_coordinate_system.h"
#include "core/records/path.h"

namespace CRCommon {

// Closed rings; the outer ring counter-clockwise, holes clockwise. Rings are taken as
// they come and never reoriented.
using MetricPolygon = boost::geometry::model::polygon<MetricPoint, /*ClockWise=*/false, /*Closed=*/true>;
using MetricMultiPolygon = boost::geometry::model::multi_polygon<MetricPolygon>;
// An open line of points: one ring of an outline taken as a line, not as an area.
using BoundaryLine = boost::geometry::model::linestring<MetricPoint>;

// The outline and its holes in the frame. A ring whose last coordinate differs from its
// first (exact comparison) is closed by repeating the first point.
MetricPolygon metricPolygonFromCRPolygon(const Polygon& polygon, const LocalCoordinateSystem& frame);

// The polygon grown by `distance` metres (negative shrinks it: the outer ring moves
// inwards, the holes grow), with mitred corners. Below 1 cm, and where shrinking leaves
// nothing (a room narrower than twice the margin), the polygon itself.
MetricMultiPolygon bufferPolygon(const MetricPolygon& polygon, double distance);

// Every ring of every polygon as a line: per polygon its outer ring, then its holes.
std::vector<BoundaryLine> linestringsFromPolygon(const MetricMultiPolygon& polygons);

// Whether the segment from `from` to `to` has a point in common with any of the lines:
// a crossing, a touch or a shared stretch.
bool lineIntersectsPolygon(const MetricPoint& from, const MetricPoint& to,
                           const std::vector<BoundaryLine>& lines);

}  // namespace CRCommon
