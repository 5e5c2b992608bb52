#pragma once
// The words and sentences routing shows to users. Each English text is also the key under
// which the application's main strings table may hold a translation; without one the
// English text is shown. Place names are never looked up.
//
// A text is read from the strings table once for each resources folder and list of
// preferred languages and then kept in memory, so a route's many steps cost no file
// lookups; a changed language list or resources folder reads its own texts. A strings
// table edited while the program runs is not read again.
#include <memory>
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

class Texts;

// While one lives, the texts of the application's bundle and the languages preferred when
// it was made serve every localized() call on its thread, so that a route's assembly looks
// the bundle and the languages up once instead of for each text.
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

 private:
  friend std::string localized(std::string_view key);

  std::shared_ptr<Texts> texts_;
  Scope* outer_;
};

}  // namespace corvella::HXRouteTexts
