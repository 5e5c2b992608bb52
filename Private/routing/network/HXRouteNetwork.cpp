/*
 * Builds a route network from its JSON object and its rows in compact form. newWithDict splits the
 * rows from the object and hands over to newWithNetworkObject, which checks the mandatory keys and
 * mappings, makes nodes and edges, sets their restrictions and joins them into the graph. A
 * missing key or bad mapping yields no network, while a bad row or edge yields a network without a
 * graph. A node's id is its row position, and edge ends, labels, node access entries and immutable
 * ranges all refer to that number.
 */
#include "Private/routing/network/HXRouteNetwork.h"

#include <algorithm>
#include <limits>
#include <map>

#include "Private/data/geometry/HXGeometryFormatting.h"
#include "Private/routing/Graph/HXGraphObjectPropertyContainer.h"
#include "Private/routing/network/HXImmutableNodes.h"
#include "Public/data/base/HXLanguageStore.h"
#include "platform/foundation/log.h"

namespace corvella {
namespace {

using value_t = nlohmann::json::value_t;

std::optional<std::vector<std::string>> textList(const nlohmann::json* list) {
  if (!list) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& element : *list) {
    if (!element.is_string()) return std::nullopt;
    texts.push_back(element.get<std::string>());
  }
  return texts;
}

// The node id or edge index of an access or label entry, when it is a number below `count`.
std::optional<std::uint64_t> entryIndex(const nlohmann::json& entry, std::size_t count) {
  const auto index = entry.find("index");
  if (index == entry.end() || !index->is_number()) return std::nullopt;
  const std::int64_t value = hx_rawPropertyValue(*index);
  // The sign is tested first, so the cast cannot turn a negative value into a huge one. With a
  // count of 5, index 4 passes and 5 is refused.
  if (value < 0 || value == HXGraphObjectPropertyRows::kAbsent || static_cast<std::uint64_t>(value) >= count)
    return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

// The restrictions of each valid access entry, by index; a later entry replaces an earlier one.
std::map<std::uint64_t, HXRestrictions> accessEntries(const nlohmann::json* list, std::size_t count) {
  std::map<std::uint64_t, HXRestrictions> entries;
  if (!list) return entries;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    const auto index = entryIndex(entry, count);
    const auto restrictions = entry.find("restrictions");
    // A malformed entry or an empty restriction list is passed over, so an earlier valid entry for
    // the same index stays in force.
    if (!index || restrictions == entry.end() || !restrictions->is_array() || restrictions->empty()) continue;
    std::vector<std::string> texts;
    for (const auto& text : *restrictions)
      if (text.is_string()) texts.push_back(text.get<std::string>());
    entries[*index] = std::make_shared<const std::vector<std::string>>(std::move(texts));
  }
  return entries;
}

// The label of each node in the language, by node id; a later entry replaces an earlier one.
std::map<std::uint64_t, std::string> labelEntries(const nlohmann::json* list, const std::string& language) {
  std::map<std::uint64_t, std::string> labels;
  if (!list) return labels;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    const auto texts = entry.find("labels");
    // No node count is applied here; a label for an id beyond the nodes is simply never looked up.
    const auto index = entryIndex(entry, std::numeric_limits<std::size_t>::max());
    if (texts == entry.end() || !texts->is_object() || !index) continue;
    const auto label = texts->find(language);
    if (label == texts->end() || !label->is_string()) continue;
    labels[*index] = label->get<std::string>();
  }
  return labels;
}

}  // namespace

HXRouteNetwork::HXRouteNetwork(std::shared_ptr<HXGraph> graph,
                               std::shared_ptr<const HXPolygonGeometry> graphArea, std::string graphId)
    : graphId_(std::move(graphId)), graph_(std::move(graph)), graphArea_(std::move(graphArea)) {}

std::shared_ptr<HXRouteNetwork> HXRouteNetwork::newWithDict(const nlohmann::json& object) {
  if (!object.is_object()) return nullptr;
  HXRouteNetworkObject network{object, std::nullopt, std::nullopt, {}, {}};
  if (const auto rows = object.find("nodeData"); rows != object.end() && rows->is_array()) {
    // Set before the rows are read, so an empty list counts as present and only a missing or
    // mistyped one leads to refusal.
    network.nodeData.emplace();
    network.nodeData->reserve(rows->size());
    for (const auto& row : *rows) network.nodeData->push_back(hx_readNodeRow(row, network.nodeValues));
  }
  if (const auto rows = object.find("edgeData"); rows != object.end() && rows->is_array()) {
    network.edgeData.emplace();
    network.edgeData->reserve(rows->size());
    for (const auto& row : *rows) network.edgeData->push_back(hx_readEdgeRow(row, network.edgeValues));
  }
  network.object.erase("nodeData");
  network.object.erase("edgeData");
  return newWithNetworkObject(std::move(network));
}

std::shared_ptr<HXRouteNetwork> HXRouteNetwork::newWithNetworkObject(HXRouteNetworkObject network) {
  std::shared_ptr<HXRouteNetwork> made(new HXRouteNetwork());
  // Must come first: propertyNamed searches rawData_, and the pointers it returns reach into it.
  made->rawData_ = std::move(network.object);
  const nlohmann::json* graphId = made->propertyNamed("graphId", value_t::string);
  const nlohmann::json* nodeMapping = made->propertyNamed("nodeMapping", value_t::object);
  const nlohmann::json* edgeMapping = made->propertyNamed("edgeMapping", value_t::object);
  const nlohmann::json* graphArea = made->propertyNamed("graphArea", value_t::object);
  if (!graphId || !nodeMapping || !network.nodeData || !edgeMapping || !network.edgeData || !graphArea)
    return nullptr;
  made->graphId_ = graphId->get<std::string>();
  made->nodeMapping_ = *nodeMapping;
  made->edgeMapping_ = *edgeMapping;
  made->flagMapping_ = textList(made->propertyNamed("flagMapping", value_t::array));
  made->nodeValueMapper_ = HXRouteNetworkValueMapper::newWithDict(*nodeMapping, made->flagMapping_);
  made->edgeValueMapper_ = HXRouteNetworkValueMapper::newWithDict(*edgeMapping, made->flagMapping_);
  made->graphArea_ = HXPolygonGeometry::initWithDictionary(*graphArea);
  if (!made->nodeValueMapper_ || !made->edgeValueMapper_ || !made->graphArea_) return nullptr;
  if (const auto* immutable = made->propertyNamed("immutableNodes", value_t::string)) {
    // The text is kept even if it cannot be parsed; allowPathOptimization then holds, but there is
    // no index set and no node is marked optimisable.
    made->immutableNodes_ = immutable->get<std::string>();
    made->immutableNodeIndexes_ = hx_newWithImmutableNodesString(*made->immutableNodes_);
  }
  // Runs before the row keys are erased, as it still reads the labels and access lists from the
  // raw data.
  made->processRouteNetwork(network);
  for (const auto key : kRowKeys) made->rawData_.erase(std::string(key));
  return made;
}

const nlohmann::json* HXRouteNetwork::propertyNamed(std::string_view key,
                                                    nlohmann::json::value_t type) const {
  if (!rawData_.is_object()) return nullptr;
  const auto found = rawData_.find(key);
  if (found == rawData_.end() || found->type() != type) return nullptr;
  return &*found;
}

void HXRouteNetwork::processRouteNetwork(HXRouteNetworkObject& rows) {
  const auto& nodeRows = *rows.nodeData;
  const auto& edgeRows = *rows.edgeData;
  // Counted before any early return, so a network without a graph still reports its sizes.
  nodeDataCount_ = nodeRows.size();
  edgeDataCount_ = edgeRows.size();
  const auto refuse = [&](const std::string& why) {
    platform::devLog("[HXRouteNetwork] " + graphId_ + ": " + why + "; the network has no graph");
  };
  for (const auto& row : nodeRows)
    if (!row.accepted) return;  // a skipped row withholds the graph
  for (std::size_t i = 0; i < edgeRows.size(); ++i) {
    if (!edgeRows[i].accepted) return;
    // With 3 nodes the ids are 0 to 2, so an edge from 1 to 3 is refused. The larger end is
    // reported because it is out of range whenever either is.
    if (edgeRows[i].u >= nodeRows.size() || edgeRows[i].v >= nodeRows.size())
      return refuse("edge " + std::to_string(i) + " names node " +
                    std::to_string(std::max(edgeRows[i].u, edgeRows[i].v)) +
                    ", which the network does not have");
  }

  // Nodes, edges and their containers live side by side, each kind in one store that
  // lives as long as any of them.
  auto nodeFactory = HXGraphObjectPropertyContainerFactory::newWithValueMapper(nodeValueMapper_, false,
                                                                               std::move(rows.nodeValues));
  // Picks the labels once, in the language current while the network is built, or "en" when there
  // is none.
  const auto labels =
      labelEntries(propertyNamed("nodeLabels", value_t::array), cr_getLanguage().value_or("en"));
  auto nodeStore = std::make_shared<std::vector<HXGraphNode>>();
  // The full reserve is required: the pointers handed out below point into this vector, and a
  // reallocation would leave them dangling.
  nodeStore->reserve(nodeRows.size());
  HXGraph::NodeList nodes;
  HXGraph::NodeList entryPoints;
  nodes.reserve(nodeRows.size());
  for (const auto& row : nodeRows) {
    // The number of nodes made so far equals the row's position, which is what edge ends refer to.
    const std::uint64_t id = nodes.size();
    const auto label = labels.find(id);
    // With immutable nodes "0-1" and 4 nodes, nodes 2 and 3 are optimisable; an empty text frees
    // every node, an absent or malformed one frees none.
    const bool optimisable = immutableNodeIndexes_ && !immutableNodeIndexes_->containsIndex(id);
    auto& node = nodeStore->emplace_back(id, HXLocationCoordinate3D{{row.latitude, row.longitude}, row.floor},
                                         nodeFactory->propertyContainerForRow(id),
                                         label == labels.end() ? std::nullopt : std::optional(label->second),
                                         optimisable);
    nodes.emplace_back(nodeStore, &node);
    if (node.isEntryPoint()) entryPoints.push_back(nodes.back());
  }

  auto edgeFactory = HXGraphObjectPropertyContainerFactory::newWithValueMapper(edgeValueMapper_, false,
                                                                               std::move(rows.edgeValues));
  auto edgeStore = std::make_shared<std::vector<HXGraphEdge>>();
  edgeStore->reserve(edgeRows.size());
  HXGraph::EdgeList edges;
  edges.reserve(edgeRows.size());
  for (const auto& row : edgeRows) {
    auto& edge = edgeStore->emplace_back(row.u, row.v, edgeFactory->propertyContainerForRow(edges.size()));
    edges.emplace_back(edgeStore, &edge);
  }
  // Frees the compact rows. nodeRows and edgeRows must not be used from here on, so the steps
  // below take their sizes from nodes and edges.
  rows.nodeData.reset();
  rows.edgeData.reset();

  // Indexes are below nodes.size(), so the subscript stays in range; the map leaves one entry per
  // node, the last valid one.
  for (const auto& [index, restrictions] :
       accessEntries(propertyNamed("nodeAccess", value_t::array), nodes.size()))
    nodes[index]->setRestrictions(restrictions);
  for (const auto& [index, restrictions] :
       accessEntries(propertyNamed("edgeAccess", value_t::array), edges.size()))
    edges[index]->setRestrictions(restrictions);

  // Reached only when all rows passed. Moving the lists comes last because the restrictions are
  // set through them.
  graph_ = HXGraph::newWithNodes(std::move(nodes), std::move(edges), std::move(entryPoints));
}

std::string HXRouteNetwork::debugDescription() const {
  std::string text = "<HXRouteNetwork " + hxGeometryAddressText(this) + ": " + graphId_ + " (" +
                     std::to_string(nodeDataCount_) + " nodes, " + std::to_string(edgeDataCount_) +
                     " edges)>";
  if (graph_) text += "\n" + graph_->debugDescription();
  return text;
}

}  // namespace corvella
