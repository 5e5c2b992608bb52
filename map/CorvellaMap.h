#pragma once
// Corvella's map display: everything an application uses to show the SDK's content on
// its map view, in one include, on top of the SDK's interface (Public/Corvella.h).
//
// The map display's rooms, each holding one concern:
//   map/control         the map control on the application's map view
//   map/rules           display rules and their resolution
//   map/tiles           floor tile layers
//   map/markers         location markers, their conflicts and clustering
//   map/floorselector   the floor selector
//   map/directions      the directions renderer
//   map/livedata        live data shown on the map
//   map/internal        what the rooms share and an application never sees; not installed
#include "Public/Corvella.h"
