/*
 * Plans an invented campus in local metres: two fixed buildings, then as many office towers as the
 * requested number of locations needs. For each floor the planner cuts a region into units of room
 * row, corridor and room row, fills the rows with rooms from west to east and appends each room,
 * corridor and fixture to one list in the venue. Certain first and last rooms are fixed or altered
 * afterwards to supply special cases. All random choices come from one seeded generator, so the
 * order of the layout calls is part of the result: an added or moved draw changes what follows.
 */
#include "venue_plan.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "rng.h"

namespace sample_venue {
namespace {

constexpr double kWall = 0.15;  // half a wall: rooms stop this far from their cell's edge
constexpr double kCorridorDepth = 3.0;
constexpr double kUnitDepth = 24.0;  // two rows of rooms with a corridor between them

// An axis-aligned box with x0 <= x1 and y0 <= y1. inset moves all four sides, so the width shrinks
// by 2 * d, and two neighbouring rooms inset by kWall stand 0.3 apart.
struct Rect {
  double x0, y0, x1, y1;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  XY centre() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
  Rect inset(double d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
};

// Outer rings run counter-clockwise, holes clockwise, as GeoJSON asks.
Ring outerRing(const Rect& r) {
  return {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}, {r.x0, r.y0}};
}
// The first corner is repeated at the end to close the ring, as in outerRing.
Ring holeRing(const Rect& r) {
  return {{r.x0, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}, {r.x1, r.y0}, {r.x0, r.y0}};
}

// Fills in each language, so that a later lookup by language finds the text even for names that
// are not translated.
Translations sameInEveryLanguage(const std::string& text) {
  Translations t;
  for (const auto& lang : kLanguages) t[lang] = text;
  return t;
}

Translations withSuffix(const Translations& base, const std::string& suffix) {
  Translations t = base;
  for (auto& [lang, text] : t) text += suffix;
  return t;
}

// planVenue fills this by position, so the order of the members must stay in step with the braces
// there.
struct BuildingDesign {
  std::string administrativeId;
  Translations name;
  std::string address;
  Rect footprint;
  std::vector<int> floors;
  std::vector<Rect> groundWings;  // when set, the ground floor is these separate wings
  bool isSample;                  // one of the two hand-placed buildings with the special locations
};

// What a room cell becomes when the plan fixes it instead of drawing a type.
struct FixedRoom {
  std::string type;
  double width = 0;  // 0: the type's usual width
  // Runs after addRoom has set the defaults, so it may overwrite them. It receives the full cell,
  // before the wall inset.
  std::function<void(PlannedLocation&, const Rect&)> finish;
};

// Holds references to the generator and the venue, which must both outlive it. The methods that
// add locations return references into venue_.locations; the next add may reallocate that vector,
// so finish with one location before adding another.
class Planner {
 public:
  Planner(Rng& rng, PlannedVenue& venue) : rng_(rng), venue_(venue) {}

  void addBuilding(const BuildingDesign& design) {
    PlannedBuilding building;
    building.id = rng_.hexId();
    building.administrativeId = design.administrativeId;
    building.name = design.name;
    building.address = design.address;
    building.outline = outerRing(design.footprint);
    building.anchor = design.footprint.centre();
    building.fields["yearBuilt"] = {{{"en", "Year built"}, {"da", "Opført"}, {"ja", "竣工年"}},
                                    std::to_string(rng_.range(1968, 2021))};
    for (int floor : design.floors) {
      // Separate wings apply to the ground floor only; the other floors use the whole footprint.
      std::vector<Rect> regions = floor == 0 && !design.groundWings.empty()
                                      ? design.groundWings
                                      : std::vector<Rect>{design.footprint};
      PlannedFloor planned;
      planned.id = rng_.hexId();
      planned.index = floor;
      for (const Rect& region : regions) planned.parts.push_back({outerRing(region)});
      planned.aliases = {"L" + floorLabel(floor)};
      building.floors.push_back(planned);
      // Numbers restart on each floor but run on across its wings, which keeps external ids
      // distinct within a building: they combine building, floor and number.
      roomNumber_ = 0;
      corridorNumber_ = 0;
      // Only the first region is marked as such, so the reception, the elevator and the other main
      // fixtures are not repeated in a second wing.
      for (std::size_t i = 0; i < regions.size(); ++i) layoutRegion(design, floor, regions[i], i == 0);
      if (floor == 0) {
        for (const Rect& region : regions) {
          // Each wing gets a door in the middle of its south side, half a metre inside. For LAB
          // that gives x = 30 and x = 82 at y = 72.5. The same positions serve as the venue's
          // entry points.
          XY door{region.x0 + region.width() / 2, region.y0 + 0.5};
          addPoint(design, floor, "Entrance", door, {});
          venue_.entryPoints.push_back(door);
        }
      }
    }
    venue_.buildings.push_back(std::move(building));
  }

 private:
  // A region is split into units of two room rows around a corridor.
  void layoutRegion(const BuildingDesign& design, int floor, const Rect& region, bool firstRegion) {
    // The height is divided evenly among whole units. NEX, 48 deep, gets two units of 24 with rows
    // of 10.5; LAB, 30 deep, rounds 1.25 to one unit with rows of 13.5.
    const int units = std::max(1, static_cast<int>(std::lround(region.height() / kUnitDepth)));
    const double unit = region.height() / units;
    const double rowDepth = (unit - kCorridorDepth) / 2;
    // Rows are numbered from the south through all units, 0 to 3 in NEX. fixedFirstRoom and
    // finishLastRoom choose their rooms by this number.
    int band = 0;
    for (int u = 0; u < units; ++u) {
      const double y = region.y0 + u * unit;
      Rect lower{region.x0, y, region.x1, y + rowDepth};
      Rect corridor{region.x0, y + rowDepth, region.x1, y + rowDepth + kCorridorDepth};
      Rect upper{region.x0, y + rowDepth + kCorridorDepth, region.x1, y + unit};
      const bool lastUnit = u == units - 1;
      // The lower row is never the last one of a region, hence the constant false; only the upper
      // row of the last unit can be.
      layoutRow(design, floor, lower, band++, firstRegion, false);
      layoutCorridor(design, floor, corridor, firstRegion && u == 0);
      layoutRow(design, floor, upper, band++, firstRegion, lastUnit);
    }
  }

  void layoutCorridor(const BuildingDesign& design, int floor, const Rect& corridor, bool main) {
    const auto& type = locationType("Corridor");
    auto& loc = addArea(design, floor, "Corridor", corridor.inset(0.05), type.translated);
    // Set before the addPoint calls below, since they append to the list and may invalidate `loc`.
    loc.externalId =
        design.administrativeId + "-" + floorLabel(floor) + "-C" + std::to_string(++corridorNumber_);
    const double x0 = corridor.x0, w = corridor.width(), yc = corridor.centre().y;
    // Every corridor has stairs at its west end; the rest below belongs to the main corridor of a
    // floor. On the NEX ground floor, with x0 = 10 and w = 96, the elevator lands at x = 58, the
    // defibrillator at 61 and the fountain at 77.2.
    addPoint(design, floor, "Stairs", {x0 + 1.5, yc}, {"S1"});
    if (!main) return;
    addPoint(design, floor, "Stairs", {corridor.x1 - 1.5, yc}, {"S2"});
    addPoint(design, floor, "Elevator", {x0 + w / 2, yc}, {"E1"});
    addPoint(design, floor, "WaterFountain", {x0 + w * 0.7, yc + 0.8}, {});
    if (floor > 0) addPoint(design, floor, "Printer", {x0 + w * 0.3, yc - 0.8}, {});
    if (floor <= 0) addPoint(design, floor, "Defibrillator", {x0 + w / 2 + 3, yc + 0.8}, {});
    if (design.isSample && design.administrativeId == "NEX" && floor == 0)
      addWinterExhibition(design, corridor);
  }

  void addWinterExhibition(const BuildingDesign& design, const Rect& corridor) {
    // Takes the stretch from 30 to 50 metres along the corridor, which therefore has to be longer
    // than 50; the NEX corridor is 96.
    Rect area{corridor.x0 + 30, corridor.y0 + 0.3, corridor.x0 + 50, corridor.y1 - 0.3};
    auto& loc = addArea(design, 0, "Exhibition", area,
                        {{"en", "Winter exhibition"}, {"da", "Vinterudstilling"}, {"ja", "冬の展示"}});
    // The period is what makes this location come and go in search: offeredBySearch in the JSON
    // writer treats both bounds as exclusive.
    loc.activeFrom = 1767225600;  // 1 January 2026 00:00 UTC
    loc.activeTo = 1775001600;    // 1 April 2026 00:00 UTC
    loc.description = {{"en", "Prototypes from the campus workshops."},
                       {"da", "Prototyper fra campussets værksteder."},
                       {"ja", "キャンパス工房の試作品展示。"}};
  }

  void layoutRow(const BuildingDesign& design, int floor, const Rect& row, int band, bool firstRegion,
                 bool lastRow) {
    std::optional<FixedRoom> first = firstRegion ? fixedFirstRoom(design, floor, band) : std::nullopt;
    // The southern basement row of NEX is one parking area. Returning here skips the random draws
    // for that row as well.
    if (design.isSample && design.administrativeId == "NEX" && floor == -1 && band == 0) {
      addArea(design, floor, "Parking", row.inset(kWall),
              withSuffix(locationType("Parking").translated, " P1"));
      return;
    }
    double x = row.x0;
    bool firstCell = true;
    // The half metre of tolerance keeps rounding errors in x from producing a sliver of a room at
    // the end.
    while (row.x1 - x > 0.5) {
      // A type is drawn only when no fixed room applies, and a width only when the fixed room
      // gives none, so adding a fixed room shifts the later draws.
      FixedRoom fixed = firstCell && first ? *first : FixedRoom{pickRoomType(design, floor), 0, nullptr};
      double width = fixed.width > 0 ? fixed.width : roomWidth(fixed.type);
      // A remainder too narrow for a room goes to this one: with 10 metres left and a width of
      // 7.5, the 2.5 left over is below 3, so the room takes all 10. A width beyond the row's end
      // is cut back the same way.
      if (row.x1 - x - width < 3.0) width = row.x1 - x;
      Rect cell{x, row.y0, x + width, row.y1};
      x += width;
      const bool lastCell = row.x1 - x <= 0.5;
      auto& loc = addRoom(design, floor, fixed.type, cell);
      // The fixed room's changes come first and those for the last room second, so in a row with a
      // single cell the latter win.
      if (fixed.finish) fixed.finish(loc, cell);
      if (lastCell) finishLastRoom(design, floor, band, lastRow, loc);
      firstCell = false;
    }
  }

  // Each building has a Reception at the start of its first ground-floor row; the library and the
  // café exist only in NEX, in rows 1 and 2. An empty result means that the type is drawn.
  std::optional<FixedRoom> fixedFirstRoom(const BuildingDesign& design, int floor, int band) {
    if (floor != 0) return std::nullopt;
    if (band == 0) {
      const bool twoLines = design.isSample && design.administrativeId == "NEX";
      // twoLines is captured by value because the function object is called after this function
      // has returned.
      return FixedRoom{"Reception", 9, [twoLines](PlannedLocation& loc, const Rect&) {
                         // The backend writes line breaks in names as a backslash and an n.
                         if (twoLines)
                           loc.name = {{"en", "Reception\\nInformation"},
                                       {"da", "Reception\\nInformation"},
                                       {"ja", "受付\\nインフォメーション"}};
                         else
                           loc.name = locationType("Reception").translated;
                         loc.description = {{"en", "Visitor badges and directions."},
                                            {"da", "Gæstekort og vejvisning."},
                                            {"ja", "来訪者バッジと道案内。"}};
                       }};
    }
    if (!design.isSample || design.administrativeId != "NEX") return std::nullopt;
    if (band == 1)
      return FixedRoom{"Library", 16,
                       [this](PlannedLocation& loc, const Rect& cell) { makeLibrary(loc, cell); }};
    if (band == 2) return FixedRoom{"Cafe", 12, [this](PlannedLocation& loc, const Rect&) { makeCafe(loc); }};
    return std::nullopt;
  }

  // The library has a light well in its middle: a polygon with a hole.
  void makeLibrary(PlannedLocation& loc, const Rect& cell) {
    // Replaces the plain outline from addRoom, so the wall inset has to be applied again. The room
    // spans x = 10.15 to 25.85, the hole 16 to 20, and the point sits at 12.15.
    const Rect room = cell.inset(kWall);
    const XY c = room.centre();
    loc.polygon = {outerRing(room), holeRing({c.x - 2, c.y - 1.5, c.x + 2, c.y + 1.5})};
    loc.point = {room.x0 + 2, c.y};  // beside the light well, not in it
    loc.name = locationType("Library").translated;
    // This replaces the list from addRoom, so the room number survives only in externalId.
    loc.aliases = {"Campus library", "Learning centre"};
    loc.description = {{"en", "Quiet reading room around a light well."},
                       {"da", "Stille læsesal omkring en lysgård."},
                       {"ja", "光庭を囲む静かな閲覧室。"}};
    loc.fields["website"] = {{{"en", "Website"}, {"da", "Hjemmeside"}, {"ja", "ウェブサイト"}},
                             "https://library.corvella.example"};
    loc.fields["openingHours"] = {{{"en", "Opening hours"}, {"da", "Åbningstider"}, {"ja", "開館時間"}},
                                  "08:00–20:00"};
    loc.imageURL = kAssetHost + "/images/library.jpg";
  }

  void makeCafe(PlannedLocation& loc) {
    loc.name = sameInEveryLanguage("Café Ærø");
    // The manifest's alias search looks for "Canteen" literally, so renaming it here would drop
    // that check.
    loc.aliases = {"Canteen", "Kantine"};
    loc.description = {{"en", "Coffee, lunch and cakes."},
                       {"da", "Kaffe, frokost og kager."},
                       {"ja", "コーヒー、ランチ、ケーキ。"}};
    loc.fields["openingHours"] = {{{"en", "Opening hours"}, {"da", "Åbningstider"}, {"ja", "営業時間"}},
                                  "07:30–16:00"};
    loc.imageURL = kAssetHost + "/images/cafe.jpg";
    loc.ownDisplayRule = true;
  }

  // Turns two ordinary rooms into status cases, one in the NEX basement and one on the first floor
  // of LAB. Both floors consist of a single region, so each case arises once.
  void finishLastRoom(const BuildingDesign& design, int floor, int band, bool lastRow, PlannedLocation& loc) {
    if (!design.isSample) return;
    if (design.administrativeId == "NEX" && floor == -1 && lastRow) {
      retype(loc, "TechnicalRoom",
             {{"en", "Old server room"}, {"da", "Gammelt serverrum"}, {"ja", "旧サーバー室"}});
      loc.status = 2;  // searchable, but not active: closed for good
    }
    if (design.administrativeId == "LAB" && floor == 1 && band == 0) {
      retype(loc, "TechnicalRoom",
             {{"en", "Riser shaft"}, {"da", "Installationsskakt"}, {"ja", "配管シャフト"}});
      loc.status = 1;  // shown on the map, never offered by search
    }
  }

  // The room may have been drawn as any type, so traces such as a meeting room's capacity and
  // bookable flag are removed. The outline, point, external id and aliases stay.
  void retype(PlannedLocation& loc, const std::string& type, const Translations& name) {
    loc.type = type;
    loc.name = name;
    loc.categories = locationType(type).categories;
    loc.fields.clear();
    loc.bookable = false;
  }

  std::string pickRoomType(const BuildingDesign& design, int floor) {
    struct Weighted {
      const char* type;
      double weight;
    };
    std::vector<Weighted> table;
    // The floor is tested before the building, so the LAB ground floor uses the common
    // ground-floor table and only its upper floors favour laboratories.
    if (floor < 0)
      table = {{"Storage", 5}, {"TechnicalRoom", 3}, {"Office", 1.5}, {"Toilet", 0.5}};
    else if (floor == 0)
      table = {{"Office", 2.5}, {"MeetingRoom", 2.5}, {"LectureHall", 2},
               {"Toilet", 1},   {"Kitchen", 0.5},     {"Storage", 1}};
    else if (design.administrativeId == "LAB")
      table = {{"Laboratory", 4}, {"Office", 3},    {"MeetingRoom", 1.5},
               {"Toilet", 0.8},   {"Kitchen", 0.7}, {"Storage", 0.5}};
    else
      table = {{"Office", 4.5}, {"MeetingRoom", 2}, {"Laboratory", 0.5},
               {"Toilet", 0.8}, {"Kitchen", 0.7},   {"Storage", 0.5}};
    double total = 0;
    for (const auto& w : table) total += w.weight;
    // Weights need not add up to 1. In the basement they total 10: a draw of 7.2 passes Storage
    // (5), leaves 2.2, and falls within TechnicalRoom (3).
    double r = rng_.uniform(0, total);
    for (const auto& w : table) {
      if (r < w.weight) return w.type;
      r -= w.weight;
    }
    // Reached only if rounding leaves r at or just above the last weight.
    return table.back().type;
  }

  // No usual width is below 3, the same limit under which layoutRow merges a remainder into the
  // last room.
  double roomWidth(const std::string& type) {
    if (type == "LectureHall") return rng_.uniform(10, 14);
    if (type == "Laboratory") return rng_.uniform(7, 12);
    if (type == "Toilet" || type == "Kitchen" || type == "Storage" || type == "TechnicalRoom")
      return rng_.uniform(3, 5);
    if (type == "MeetingRoom") return rng_.uniform(5, 8);
    return rng_.uniform(4.5, 8);
  }

  PlannedLocation& addRoom(const BuildingDesign& design, int floor, const std::string& typeName,
                           const Rect& cell) {
    const auto& type = locationType(typeName);
    const Rect room = cell.inset(kWall);
    char number[16];
    // The number is padded to two digits, so the third room ends in ".03"; from the hundredth on
    // it simply grows to three.
    std::snprintf(number, sizeof number, "%s.%02d", floorLabel(floor).c_str(), ++roomNumber_);
    PlannedLocation& loc = add(design, floor, typeName);
    loc.polygon = {outerRing(room)};
    loc.point = room.centre();
    loc.externalId = design.administrativeId + "-" + number;
    loc.aliases = {number};
    loc.name = withSuffix(type.translated, std::string(" ") + number);
    if (typeName == "MeetingRoom") {
      const auto& names = meetingRoomNames();
      // The counter runs through the whole venue, not per floor. Once the names are used up they
      // repeat with a number: with 12 names, index 12 is the first name followed by " 2". Such
      // pairs can supply the manifest's exact-name search.
      const std::size_t i = meetingRooms_++;
      std::string name = names[i % names.size()];
      if (i >= names.size()) name += " " + std::to_string(i / names.size() + 1);
      loc.name = sameInEveryLanguage(name);
      // The proper name has replaced the room number in the title, so the number and the external
      // id are both kept as aliases.
      loc.aliases.push_back(loc.externalId);
      loc.bookable = true;
      loc.fields["capacity"] = capacity(rng_.range(4, 14));
    } else if (typeName == "LectureHall") {
      loc.bookable = true;
      loc.fields["capacity"] = capacity(rng_.range(60, 180));
      loc.imageURL = kAssetHost + "/images/lecture-hall.jpg";
    } else if (typeName == "Toilet" && rng_.chance(0.4)) {
      loc.categories.push_back("accessibility");
      loc.aliases.push_back("WC");
    }
    return loc;
  }

  static FreeField capacity(int people) {
    return {{{"en", "Capacity"}, {"da", "Kapacitet"}, {"ja", "定員"}}, std::to_string(people)};
  }

  // Takes the area exactly as given; callers apply whatever inset they want.
  PlannedLocation& addArea(const BuildingDesign& design, int floor, const std::string& type, const Rect& area,
                           const Translations& name) {
    PlannedLocation& loc = add(design, floor, type);
    loc.polygon = {outerRing(area)};
    loc.point = area.centre();
    loc.name = name;
    return loc;
  }

  // Leaves the polygon empty, which is how the JSON writer recognises a point location. The first
  // alias, if there is one, also becomes the ending of the name.
  void addPoint(const BuildingDesign& design, int floor, const std::string& type, XY at,
                const std::vector<std::string>& aliases) {
    PlannedLocation& loc = add(design, floor, type);
    loc.point = at;
    loc.name = locationType(type).translated;
    if (!aliases.empty()) loc.name = withSuffix(loc.name, " " + aliases.front());
    loc.aliases = aliases;
  }

  // Every location passes through here, which draws its id and copies the categories of its type.
  // The reference returned is good until the next call.
  PlannedLocation& add(const BuildingDesign& design, int floor, const std::string& type) {
    PlannedLocation loc;
    loc.id = rng_.hexId();
    loc.type = type;
    loc.building = design.administrativeId;
    loc.floor = floor;
    loc.categories = locationType(type).categories;
    venue_.locations.push_back(std::move(loc));
    return venue_.locations.back();
  }

  Rng& rng_;
  PlannedVenue& venue_;
  // The room and corridor counters are reset for each floor, while meetingRooms_ is never reset,
  // so that names do not start over in the next building.
  int roomNumber_ = 0;
  int corridorNumber_ = 0;
  std::size_t meetingRooms_ = 0;
};

// The box starts inverted, so the first corner sets all four sides. Without buildings it would
// stay inverted.
Ring boundingRing(const std::vector<PlannedBuilding>& buildings, double margin) {
  Rect box{1e9, 1e9, -1e9, -1e9};
  for (const auto& b : buildings)
    for (const XY& p : b.outline) {
      box.x0 = std::min(box.x0, p.x);
      box.y0 = std::min(box.y0, p.y);
      box.x1 = std::max(box.x1, p.x);
      box.y1 = std::max(box.y1, p.y);
    }
  return outerRing({box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin});
}

}  // namespace

PlannedVenue planVenue(const PlanOptions& options) {
  Rng rng(options.seed);
  PlannedVenue venue;
  venue.id = rng.hexId();
  venue.key = "MolleaCampus";
  venue.graphId = "MOLLEA_CAMPUS";
  venue.name = {{"en", "Mølleå Innovation Campus"},
                {"da", "Mølleå Innovationscampus"},
                {"ja", "モレオ・イノベーション・キャンパス"}};

  Planner planner(rng, venue);
  planner.addBuilding({"NEX",
                       {{"en", "Nexus Hall"}, {"da", "Nexus-huset"}, {"ja", "ネクサス・ホール"}},
                       "Mølleåvej 12, 2800 Kongens Lyngby",
                       {10, 10, 106, 58},
                       {-1, 0, 1, 2},
                       {},
                       true});
  planner.addBuilding({"LAB",
                       {{"en", "Lab Wing"}, {"da", "Laboratoriefløjen"}, {"ja", "ラボ棟"}},
                       "Mølleåvej 14, 2800 Kongens Lyngby",
                       {10, 72, 102, 102},
                       {0, 1, 2},
                       {{10, 72, 50, 102}, {62, 72, 102, 102}},  // two wings, bridged from floor 1 up
                       true});
  // The large variant: office towers on a grid east of the campus until there are enough locations.
  for (int tower = 1; static_cast<int>(venue.locations.size()) < options.minimumLocations; ++tower) {
    // Twelve towers stand in a row, 14 metres apart, with 16 between rows: tower 13 starts the
    // second row at x = 130, y = 74.
    const int col = (tower - 1) % 12, row = (tower - 1) / 12;
    const double x = 130 + col * 110, y = 10 + row * 64;
    char id[16];
    std::snprintf(id, sizeof id, "T%03d", tower);
    planner.addBuilding({id,
                         {{"en", std::string("Tower ") + id},
                          {"da", std::string("Tårn ") + id},
                          {"ja", std::string("タワー ") + id}},
                         "Mølleåvej " + std::to_string(100 + tower) + ", 2800 Kongens Lyngby",
                         {x, y, x + 96, y + 48},
                         {0, 1, 2, 3, 4, 5, 6, 7},
                         {},
                         false});
  }
  // Has to follow the last addBuilding call, since it encloses all outlines. Corners 0 and 2 are
  // the south-west and north-east ones in outerRing's order. Without towers the outline runs from
  // (0, 0) to (116, 112) and the anchor is (58, 56).
  venue.outline = boundingRing(venue.buildings, 10);
  const XY& sw = venue.outline[0];
  const XY& ne = venue.outline[2];
  venue.anchor = {(sw.x + ne.x) / 2, (sw.y + ne.y) / 2};
  return venue;
}

}  // namespace sample_venue
