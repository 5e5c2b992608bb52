#include "Private/routing/network/HXRouteNetworkData.h"

#include "Private/data/geometry/HXGeometryFormatting.h"
#include "core/records/byte_text.h"
#include "platform/json/json_mapping.h"

namespace corvella {
namespace {

using nlohmann::json;
using Event = json::parse_event_t;

// Depths at which the parser reports the parts of a document.
constexpr int kNetworkDepth = 1;  // the network objects of the top-level list
constexpr int kKeyDepth = 2;      // a network's keys and the lists under them
constexpr int kRowDepth = 3;      // the rows of "nodeData" and "edgeData"

// Follows the parser through the document: builds each network object without its rows,
// turns each row into its compact form as soon as it is complete and drops it, and makes
// the network when its object is complete, dropping the object too.
class DocumentReader {
 public:
  bool onEvent(int depth, Event event, json& parsed) {
    if (depth == 0) {
      if (event == Event::array_start) topIsList_ = true;
      return true;
    }
    if (!topIsList_) return false;  // an object at the top holds no networks
    if (depth == kNetworkDepth) return onNetworkEvent(event, parsed);
    if (depth == kKeyDepth) return !inNetwork_ || onKeyEvent(event, parsed);
    if (depth == kRowDepth && rows_ != Rows::None) return onRowEvent(event, parsed);
    return true;
  }

  std::vector<std::shared_ptr<HXRouteNetwork>> networks() { return std::move(networks_); }

 private:
  enum class Rows { None, Nodes, Edges };

  bool onNetworkEvent(Event event, json& parsed) {
    if (event == Event::object_end) {
      HXRouteNetworkObject network{std::move(parsed), std::move(network_.nodeData),
                                   std::move(network_.edgeData), std::move(network_.nodeValues),
                                   std::move(network_.edgeValues)};
      if (auto made = HXRouteNetwork::newWithNetworkObject(std::move(network))) networks_.push_back(made);
    }
    network_ = HXRouteNetworkObject{};
    key_.clear();
    inNetwork_ = event == Event::object_start;
    return inNetwork_;  // other elements of the list are ignored; networks are not kept as objects
  }

  bool onKeyEvent(Event event, json& parsed) {
    if (event == Event::key) {
      key_ = parsed.get<std::string>();
      // A key given twice counts with its last value.
      if (key_ == "nodeData") network_.nodeData.reset(), network_.nodeValues = {};
      if (key_ == "edgeData") network_.edgeData.reset(), network_.edgeValues = {};
    } else if (event == Event::array_start) {
      if (key_ == "nodeData") {
        network_.nodeData.emplace();
        rows_ = Rows::Nodes;
      } else if (key_ == "edgeData") {
        network_.edgeData.emplace();
        rows_ = Rows::Edges;
      }
    } else if (event == Event::array_end && rows_ != Rows::None) {
      rows_ = Rows::None;
      return false;  // the rows are kept in their compact form
    }
    return true;
  }

  bool onRowEvent(Event event, json& parsed) {
    if (event == Event::array_start) return true;  // a row: kept until it is complete
    const json row = event == Event::array_end ? std::move(parsed) : json();
    if (rows_ == Rows::Nodes)
      network_.nodeData->push_back(hx_readNodeRow(row, network_.nodeValues));
    else
      network_.edgeData->push_back(hx_readEdgeRow(row, network_.edgeValues));
    return false;
  }

  bool topIsList_ = false;
  bool inNetwork_ = false;
  std::string key_;
  Rows rows_ = Rows::None;
  HXRouteNetworkObject network_;
  std::vector<std::shared_ptr<HXRouteNetwork>> networks_;
};

}  // namespace

std::shared_ptr<HXRouteNetworkData> HXRouteNetworkData::initWithData(std::string_view bytes, HXError* error) {
  DocumentReader reader;
  std::string failure;
  try {
    const json top = json::parse(bytes, [&reader](int depth, Event event, json& parsed) {
      return reader.onEvent(depth, event, parsed);
    });
    if (!top.is_array() && !top.is_object()) failure = "its top level is neither a list nor an object";
  } catch (const json::exception& e) {
    failure = e.what();
  }
  if (failure.empty()) return std::make_shared<HXRouteNetworkData>(reader.networks());
  if (error)
    *error = platform::jsonMappingError(platform::JsonMappingError::BadJSON,
                                        "The route network document cannot be read: " + failure);
  return std::make_shared<HXRouteNetworkData>(std::vector<std::shared_ptr<HXRouteNetwork>>{});
}

HXRouteNetworkData::HXRouteNetworkData(std::vector<std::shared_ptr<HXRouteNetwork>> networks)
    : networks_(std::move(networks)) {
  if (networks_.empty()) return;
  networkFromGraphId_.emplace();
  for (const auto& network : networks_)
    (*networkFromGraphId_)[CRCommon::lowerAscii(network->graphId())] = network;
}

std::optional<std::string> HXRouteNetworkData::getGraphIdFromPoint(const HXPoint& point) const {
  for (const auto& network : networks_)
    if (network->graphArea() && network->graphArea()->containsPoint(point))
      return CRCommon::lowerAscii(network->graphId());
  return std::nullopt;
}

std::vector<std::shared_ptr<HXRouteNetworkEntryPoint>>
HXRouteNetworkData::networkEntryPointsForRoutingGraphId(
    const std::string& graphId, const std::optional<HXAccessTokens>& accessTokens) const {
  std::vector<std::shared_ptr<HXRouteNetworkEntryPoint>> entryPoints;
  if (!networkFromGraphId_) return entryPoints;
  const auto found = networkFromGraphId_->find(graphId);
  if (found == networkFromGraphId_->end() || !found->second->graph()) return entryPoints;
  const auto& nodes = found->second->graph()->entryPointNodes();
  if (!nodes) return entryPoints;
  for (const auto& node : *nodes)
    if (node->isAccessibleWithAccessTokens(accessTokens))
      entryPoints.push_back(HXRouteNetworkEntryPoint::newWithEntryPointNode(node));
  return entryPoints;
}

std::string HXRouteNetworkData::debugDescription() const {
  std::string text = "<HXRouteNetworkData " + hxGeometryAddressText(this) + ":\n  networks[" +
                     std::to_string(networks_.size()) + "]";
  for (const auto& network : networks_) text += "\n    " + network->debugDescription();
  return text + "\n>";
}

}  // namespace corvella
