#pragma once
// The fixed vocabulary of the sample solution: its languages, location types, categories
// and user roles, each with the texts the backend would send per language.
#include <map>
#include <string>
#include <vector>

namespace sample_venue {

// Texts by language code ("en", "da", "ja").
using Translations = std::map<std::string, std::string>;

inline const std::vector<std::string> kLanguages = {"en", "da", "ja"};

enum class BaseType { Poi, Area, Room };
const char* baseTypeText(BaseType type);

struct LocationType {
  std::string name;  // the type's name, as locations name it
  BaseType base;
  Translations translated;              // translatedName per language
  std::string icon;                     // icon file name under the asset host
  std::vector<std::string> categories;  // category keys its locations usually carry
  std::string clusteringId;             // empty: none in the rule
  int zoomFrom;
  bool polygon;            // the rule draws the location's polygon
  std::string fillColor;   // polygon fill, "#RRGGBB"
  bool labelVisibleKey;    // the rule names "labelVisible" (else the reader's default applies)
  bool iconVisibleKey;     // the rule names "iconVisible"
  bool restrictedToStaff;  // the type carries the staff role as a restriction
};

const std::vector<LocationType>& locationTypes();
const LocationType& locationType(const std::string& name);

struct Category {
  std::string key;
  Translations value;
};
const std::vector<Category>& categories();

struct UserRole {
  std::string id;
  Translations name;
};
const std::vector<UserRole>& userRoles();

// Meeting rooms are named after cities, in their own spelling and script.
const std::vector<std::string>& meetingRoomNames();

// Floor names by floor index.
Translations floorName(int floorIndex);
// A floor's short label, the floor record's name: "B1", "0", "1".
std::string floorLabel(int floorIndex);

inline const std::string kAssetHost = "https://assets.corvella.example";
inline const std::string kTileHost = "https://tiles.corvella.example";

}  // namespace sample_venue
