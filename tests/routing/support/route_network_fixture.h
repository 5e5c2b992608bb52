#pragma once
// A small route-network document that uses every part of the format: node and edge
// mappings with text tables and numeric columns, flags, rows that end early, an absent
// raw value, access restrictions, labels, immutable nodes and an entrance.
//
//   0 entrance (walking, door, "Main entrance") -- 1 -- 2 elevator door (floor 0, waits 30 s)
//                                                        |  elevator
//   5 <-steps, one-way-- 4 (restricted to "staff") -- 3 elevator door (floor 1)
#include <nlohmann/json.hpp>

namespace corvella::testing {

inline nlohmann::json sampleNetworkObject() {
  return nlohmann::json::parse(R"({
    "graphId": "Campus_Main",
    "graphArea": {"type": "Polygon",
                  "coordinates": [[[12.519, 55.785], [12.521, 55.785], [12.521, 55.787], [12.519, 55.787],
                                   [12.519, 55.785]]]},
    "nodeMapping": {"properties": ["boundary", "barrier", "floorname", "waittime", "flags"],
                    "values": [[], ["gate", "gateelevator"], ["Ground", "First"], [], []]},
    "edgeMapping": {"properties": ["highway", "context", "distance", "speedFactor", "waittime", "flags"],
                    "values": [["footway", "steps", "elevator", "Footway"], ["InsideBuilding", "OutsideOnVenue"],
                               [], [], [], []]},
    "flagMapping": ["oneway", "covered"],
    "nodeData": [
      [557856000, 125195000, 0, 2, 0, 0],
      [557857000, 125195000, 0, 0, 9223372036854775807, 0, 0, 0],
      [557858000, 125195000, 0, 0, 1, 0, 30, 0],
      [557858000, 125195000, 1, 0, 1, 1],
      [557859000, 125196000, 1],
      [557859000, 125197000, 1, 0, -1, 1]
    ],
    "edgeData": [
      [[0, 1], [0, 0, 11100, 0, 0, 0]],
      [[1, 2], [0, 0, 11100, 1500, 0, 2]],
      [[2, 3], [2, 0, 3000, 0, 5, 0]],
      [[3, 4], [3, 1, 6000]],
      [[4, 5], [1, 0, 7000, 0, 0, 1], "ignored"]
    ],
    "nodeAccess": [{"index": 4, "restrictions": ["staff"]}, {"index": 6, "restrictions": ["x"]},
                   {"index": 1, "restrictions": []}, {"index": "1", "restrictions": ["y"]}, 7],
    "edgeAccess": [{"index": 0, "restrictions": ["a"]}, {"index": 0, "restrictions": ["staff"]}],
    "nodeLabels": [{"index": 0, "labels": {"en": "Main entrance", "da": "Hovedindgang"}},
                   {"index": 3, "labels": {"fr": "Ascenseur"}}, {"index": 2, "labels": "Lift"}],
    "immutableNodes": "2-3",
    "somethingElse": {"kept": true}
  })");
}

}  // namespace corvella::testing
