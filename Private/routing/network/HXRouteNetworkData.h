#pragma once
// A route-network document: the solution's route networks, in document order.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Private/routing/network/HXRouteNetwork.h"
#include "Private/routing/network/HXRouteNetworkEntryPoint.h"
#include "Public/data/base/HXError.h"
#include "Public/data/geometry/HXPoint.h"

namespace corvella {

class HXRouteNetworkData {
 public:
  // Reads a document: a JSON list of network objects. Elements that are not objects, and
  // network objects that cannot be read, are left out. A top level that is an object gives
  // no networks. Bytes that are not JSON give no networks and, when asked for, the
  // parser's error. The rows of a network are read one by one into their compact form,
  // so the document is never held whole.
  static std::shared_ptr<HXRouteNetworkData> initWithData(std::string_view bytes, HXError* error = nullptr);

  explicit HXRouteNetworkData(std::vector<std::shared_ptr<HXRouteNetwork>> networks);

  const std::vector<std::shared_ptr<HXRouteNetwork>>& networks() const { return networks_; }

  // The networks by graph id in lower case (of two ids that differ only in case, the later
  // network); none without networks. Made with the data object, so any thread may read it.
  const std::optional<std::map<std::string, std::shared_ptr<HXRouteNetwork>>>& networkFromGraphId() const {
    return networkFromGraphId_;
  }
  // The graph id, in lower case, of the first network whose area holds the point; none
  // when no area does.
  std::optional<std::string> getGraphIdFromPoint(const HXPoint& point) const;
  // The entry points of the network with the graph id (already in lower case) that the
  // tokens open, in node order; empty for an unknown id or a network without a graph.
  std::vector<std::shared_ptr<HXRouteNetworkEntryPoint>> networkEntryPointsForRoutingGraphId(
      const std::string& graphId, const std::optional<HXAccessTokens>& accessTokens) const;

  // "<HXRouteNetworkData 0x...:\n  networks[N]\n    <network>...\n>"
  std::string debugDescription() const;

 private:
  std::vector<std::shared_ptr<HXRouteNetwork>> networks_;
  std::optional<std::map<std::string, std::shared_ptr<HXRouteNetwork>>> networkFromGraphId_;
};

}  // namespace corvella
