#pragma once
// The state of a subscription client and of the live-data manager.
#include <cstdint>

namespace corvella {

using HXSubscriptionState = std::int64_t;
inline constexpr HXSubscriptionState HXSubscriptionStateDisconnected = 0;
inline constexpr HXSubscriptionState HXSubscriptionStateConnecting = 1;
inline constexpr HXSubscriptionState HXSubscriptionStateConnected = 2;
// The manager only: stopped until the client reports the closed connection.
inline constexpr HXSubscriptionState HXSubscriptionStateStopped = 3;

}  // namespace corvella
