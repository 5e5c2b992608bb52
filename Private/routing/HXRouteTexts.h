#pragma once
// The words and sentences routing shows to users. Each English text is also the key under
// which the application's main strings table may hold a translation; without one the
// English text is shown. Place names are never looked up.
#include <string>
#include <string_view>

namespace corvella::HXRouteTexts {

inline constexpr std::string_view kEnter = "Enter";
inline constexpr std::string_view kExit = "Exit";
inline constexpr std::string_view kOutside = "Outside";
inline constexpr std::string_view kLevel = "Level";
inline constexpr std::string_view kWalkInside = "Walk inside";
inline constexpr std::string_view kWalkOutside = "Walk outside";
inline constexpr std::string_view kContinueStraightAhead = "Continue straight ahead";
inline constexpr std::string_view kTurnSlightRight = "Turn slight right";
inline constexpr std::string_view kTurnRight = "Turn right";
inline constexpr std::string_view kTurnSharpRight = "Turn sharp right";
inline constexpr std::string_view kTurnAround = "Turn around";
inline constexpr std::string_view kTurnSharpLeft = "Turn sharp left";
inline constexpr std::string_view kTurnLeft = "Turn left";
inline constexpr std::string_view kTurnSlightLeft = "Turn slight left";

// "Take <way> to level" for a floor connector's way type, "steps" said as "stairs": the
// key of the sentence before the floor's name.
std::string takeWayToLevel(std::string_view highway);

// The application's text for the key, or the key itself.
std::string localized(std::string_view key);

}  // namespace corvella::HXRouteTexts
