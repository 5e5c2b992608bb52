/*
 * Holds the fixed tables of the sample solution as compiled-in data and turns base types and floor
 * indices into text. Each table is a function-local static, built on the first call and handed out
 * by const reference, so callers share one copy whose order is the same in each run. The tables
 * are tied together by plain strings: a location type lists category keys, and the route network
 * looks up a location's type by its name. Nothing here checks those ties, so a renamed key or type
 * must be changed wherever it is used.
 */
#include "catalogue.h"

#include <stdexcept>

namespace sample_venue {

// Returns a string literal, so the pointer stays valid for the whole program and must not be
// freed.
const char* baseTypeText(BaseType type) {
  switch (type) {
    case BaseType::Poi:
      return "poi";
    case BaseType::Area:
      return "area";
    case BaseType::Room:
      return "room";
  }
  // Reached only by a value outside the three enumerators; without it such a value would run off
  // the end of a function that must return something.
  return "poi";
}

// The entries are positional aggregates, so their values must follow the member order of
// LocationType. The last three are adjacent bools: swapping two of them still compiles and
// silently changes the rule. The points of interest draw no polygon and leave the fill empty,
// while rooms and areas give both. Only TechnicalRoom sets the final flag, which makes the route
// network restrict the nodes of such rooms to the staff role.
const std::vector<LocationType>& locationTypes() {
  // name, base, translated names, icon, categories, clustering id, zoom from, polygon, fill,
  // "labelVisible" given, "iconVisible" given, restricted to staff
  static const std::vector<LocationType> types = {
      {"Office",
       BaseType::Room,
       {{"en", "Office"}, {"da", "Kontor"}, {"ja", "オフィス"}},
       "office.png",
       {},
       "rooms",
       19,
       true,
       "#E8EEF7",
       true,
       true,
       false},
      {"MeetingRoom",
       BaseType::Room,
       {{"en", "Meeting room"}, {"da", "Mødelokale"}, {"ja", "会議室"}},
       "meeting.png",
       {"meeting"},
       "rooms",
       18,
       true,
       "#C9DBF5",
       true,
       true,
       false},
      {"LectureHall",
       BaseType::Room,
       {{"en", "Lecture hall"}, {"da", "Auditorium"}, {"ja", "講義室"}},
       "lecture.png",
       {"study"},
       "",
       17,
       true,
       "#B7CCEB",
       true,
       true,
       false},
      {"Laboratory",
       BaseType::Room,
       {{"en", "Laboratory"}, {"da", "Laboratorium"}, {"ja", "研究室"}},
       "lab.png",
       {"research"},
       "rooms",
       19,
       true,
       "#D6EAD8",
       true,
       true,
       false},
      {"Library",
       BaseType::Room,
       {{"en", "Library"}, {"da", "Bibliotek"}, {"ja", "図書館"}},
       "library.png",
       {"study"},
       "",
       17,
       true,
       "#F3E3C3",
       true,
       true,
       false},
      {"Cafe",
       BaseType::Room,
       {{"en", "Café"}, {"da", "Café"}, {"ja", "カフェ"}},
       "cafe.png",
       {"dining"},
       "",
       17,
       true,
       "#F6D5C3",
       true,
       true,
       false},
      {"Kitchen",
       BaseType::Room,
       {{"en", "Kitchenette"}, {"da", "Tekøkken"}, {"ja", "給湯室"}},
       "kitchen.png",
       {"dining"},
       "facilities",
       19,
       true,
       "#F1E6D8",
       false,
       true,
       false},
      {"Toilet",
       BaseType::Room,
       {{"en", "Toilets"}, {"da", "Toiletter"}, {"ja", "トイレ"}},
       "toilet.png",
       {"facilities"},
       "facilities",
       18,
       true,
       "#E2E2E2",
       true,
       false,
       false},
      {"Storage",
       BaseType::Room,
       {{"en", "Storage"}, {"da", "Depot"}, {"ja", "倉庫"}},
       "storage.png",
       {},
       "rooms",
       20,
       true,
       "#DDDDDD",
       false,
       false,
       false},
      {"TechnicalRoom",
       BaseType::Room,
       {{"en", "Technical room"}, {"da", "Teknikrum"}, {"ja", "機械室"}},
       "technical.png",
       {},
       "rooms",
       20,
       true,
       "#CCCCCC",
       true,
       true,
       true},
      {"Reception",
       BaseType::Room,
       {{"en", "Reception"}, {"da", "Reception"}, {"ja", "受付"}},
       "reception.png",
       {"facilities"},
       "",
       16,
       true,
       "#FFE9A8",
       true,
       true,
       false},
      {"Corridor",
       BaseType::Area,
       {{"en", "Corridor"}, {"da", "Gang"}, {"ja", "廊下"}},
       "corridor.png",
       {},
       "",
       21,
       true,
       "#F7F7F7",
       true,
       false,
       false},
      {"Parking",
       BaseType::Area,
       {{"en", "Parking"}, {"da", "Parkering"}, {"ja", "駐車場"}},
       "parking.png",
       {"facilities"},
       "",
       17,
       true,
       "#D9D9E8",
       true,
       true,
       false},
      {"Exhibition",
       BaseType::Area,
       {{"en", "Exhibition"}, {"da", "Udstilling"}, {"ja", "展示"}},
       "exhibition.png",
       {"study"},
       "",
       17,
       true,
       "#F8D7E8",
       true,
       true,
       false},
      {"Elevator",
       BaseType::Poi,
       {{"en", "Elevator"}, {"da", "Elevator"}, {"ja", "エレベーター"}},
       "elevator.png",
       {"accessibility"},
       "transit",
       18,
       false,
       "",
       true,
       true,
       false},
      {"Stairs",
       BaseType::Poi,
       {{"en", "Stairs"}, {"da", "Trappe"}, {"ja", "階段"}},
       "stairs.png",
       {},
       "transit",
       18,
       false,
       "",
       false,
       true,
       false},
      {"Entrance",
       BaseType::Poi,
       {{"en", "Entrance"}, {"da", "Indgang"}, {"ja", "入口"}},
       "entrance.png",
       {"accessibility"},
       "",
       16,
       false,
       "",
       true,
       true,
       false},
      {"Defibrillator",
       BaseType::Poi,
       {{"en", "Defibrillator"}, {"da", "Hjertestarter"}, {"ja", "AED"}},
       "aed.png",
       {"emergency"},
       "safety",
       17,
       false,
       "",
       true,
       true,
       false},
      {"Printer",
       BaseType::Poi,
       {{"en", "Printer"}, {"da", "Printer"}, {"ja", "プリンター"}},
       "printer.png",
       {"facilities"},
       "facilities",
       19,
       false,
       "",
       true,
       true,
       false},
      {"WaterFountain",
       BaseType::Poi,
       {{"en", "Water fountain"}, {"da", "Vandpost"}, {"ja", "給水器"}},
       "water.png",
       {"facilities"},
       "facilities",
       19,
       false,
       "",
       true,
       true,
       false},
  };
  // The vector is const and never grows after it is built, so references to its elements, such as
  // those from locationType(), stay valid until the program exits.
  return types;
}

// Finds a type by its exact, case-sensitive name, so "Cafe" matches but the translated "Café" does
// not. The result refers into the shared table and need not be copied.
const LocationType& locationType(const std::string& name) {
  // A linear scan is enough for twenty entries. The first match wins, so a second entry with the
  // same name would never be found.
  for (const auto& type : locationTypes())
    if (type.name == name) return type;
  // An unknown name throws rather than falling back to some default type, so a misspelt type in
  // the plan stops the run with the name in the message.
  throw std::out_of_range("no location type " + name);
}

// The first member is the key that location types list in their categories, for example "dining"
// for both Cafe and Kitchen. Only the texts beside it are translated; the key is the same in each
// language.
const std::vector<Category>& categories() {
  static const std::vector<Category> list = {
      {"dining", {{"en", "Food & drink"}, {"da", "Mad & drikke"}, {"ja", "飲食"}}},
      {"meeting", {{"en", "Meeting rooms"}, {"da", "Mødelokaler"}, {"ja", "会議室"}}},
      {"study", {{"en", "Study & learning"}, {"da", "Studie & læring"}, {"ja", "学習"}}},
      {"research", {{"en", "Research"}, {"da", "Forskning"}, {"ja", "研究"}}},
      {"facilities", {{"en", "Facilities"}, {"da", "Faciliteter"}, {"ja", "設備"}}},
      {"accessibility", {{"en", "Accessibility"}, {"da", "Tilgængelighed"}, {"ja", "バリアフリー"}}},
      {"emergency",
       {{"en", "Safety & emergency"}, {"da", "Sikkerhed & nødsituationer"}, {"ja", "安全・緊急"}}},
  };
  return list;
}

// The order matters: the route network takes the staff role as userRoles().front(), so a role put
// before Staff would take over the restrictions on technical rooms and the old server room. The
// ids are written out rather than drawn from the seed, so they are equal for every seed.
const std::vector<UserRole>& userRoles() {
  static const std::vector<UserRole> roles = {
      {"4f6e2c1a9b8d4e7f", {{"en", "Staff"}, {"da", "Personale"}, {"ja", "スタッフ"}}},
      {"8a3d5b7c2e1f4a6b", {{"en", "Visitor"}, {"da", "Besøgende"}, {"ja", "来訪者"}}},
  };
  return roles;
}

// The names are plain strings without translations, and several hold spaces, hyphens or
// right-to-left text. Code that uses them must treat them as multi-byte UTF-8, where the byte
// length differs from the number of characters.
const std::vector<std::string>& meetingRoomNames() {
  static const std::vector<std::string> names = {
      "Århus",   "Kraków",   "São Paulo", "Zürich",        "Reykjavík",   "Malmö",      "Québec", "Ålesund",
      "Łódź",    "Tórshavn", "Genève",    "Córdoba",       "Αθήνα",       "Москва",     "東京",   "서울",
      "القاهرة", "Nuuk",     "Kõrvemaa",  "Île-de-France", "Škofja Loka", "Ærøskøbing", "Tromsø", "Bogotá",
  };
  return names;
}

// Drops the sign of a floor below ground and puts "B" before the number: -1 gives "B1", while 0
// gives "0" and 2 gives "2". The text is the same in all languages, unlike floorName().
std::string floorLabel(int floorIndex) {
  return floorIndex < 0 ? "B" + std::to_string(-floorIndex) : std::to_string(floorIndex);
}

// Gives the basement and the ground floor names of their own and builds the others from the index.
Translations floorName(int floorIndex) {
  switch (floorIndex) {
    case -1:
      return {{"en", "Basement"}, {"da", "Kælder"}, {"ja", "地下1階"}};
    case 0:
      return {{"en", "Ground floor"}, {"da", "Stueetage"}, {"ja", "1階"}};
    default: {
      const std::string n = std::to_string(floorIndex);
      // Japanese counts the ground floor as the first, so its number is one higher than the index:
      // index 2 gives "Floor 2", "2. sal" and "3階". This agrees with "1階" for index 0 above.
      return {{"en", "Floor " + n}, {"da", n + ". sal"}, {"ja", std::to_string(floorIndex + 1) + "階"}};
    }
  }
}

}  // namespace sample_venue
