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
#include "map/control/HXCoordinateBoundsExtensions.h"
#include "map/control/HXGMSMapViewDelegate.h"
#include "map/control/HXLoadIndicator.h"
#include "map/control/HXMapControl.h"
#include "map/control/HXMapControlDelegate.h"
#include "map/control/HXMarkerView.h"
#include "map/control/HXMyLocationButton.h"
#include "map/control/HXPositionIndicator.h"
#include "map/directions/HXDirectionsRenderer.h"
#include "map/directions/HXDirectionsRendererContextualInfoSettings.h"
#include "map/directions/HXMapRouteLegButton.h"
#include "map/floorselector/HXFloorButton.h"
#include "map/floorselector/HXFloorSelectorControl.h"
#include "map/floorselector/HXFloorSelectorDelegate.h"
#include "map/floorselector/HXFloorSelectorProtocol.h"
#include "map/livedata/HXLiveBadge.h"
#include "map/livedata/HXMappedLocationUpdateHandler.h"
#include "map/markers/HXBadgedIcon.h"
#include "map/markers/HXBadgedIconConfiguration.h"
#include "map/markers/HXBagdePosition.h"
#include "map/markers/HXClusterImageRenderer.h"
#include "map/markers/HXContentSizeChangeObserving.h"
#include "map/markers/HXDynamicContentSizeHelper.h"
#include "map/markers/HXDynamicFont.h"
#include "map/markers/HXImageRenderer.h"
#include "map/markers/HXLocationMarkerManager.h"
#include "map/markers/HXMapLabelSettings.h"
#include "map/markers/HXMarkerImageDescription.h"
#include "map/markers/HXMarkerImageRenderer.h"
#include "map/markers/HXMarkerViewImageCache.h"
#include "map/redraw/HXClusterMarkerIndex.h"
#include "map/redraw/HXLocationCluster.h"
#include "map/redraw/HXLocationClusteringEngine.h"
#include "map/redraw/HXLocationDisplayMetadata.h"
#include "map/redraw/HXMarkerConflictStages.h"
#include "map/redraw/HXMarkerOverlapOrder.h"
#include "map/redraw/HXMarkerRedraw.h"
#include "map/redraw/HXMarkerRedrawSnapshot.h"
#include "map/rules/HXDisplayRuleManager.h"
#include "map/rules/HXMapDisplayRuleServices.h"
#include "map/tiles/HXFloorTileLayer.h"
#include "map/tiles/HXLayerType.h"
#include "map/tiles/HXOnlineTileLayer.h"
#include "map/tiles/HXPersistentCacheGMSTileLayer.h"
