/*
 * Plays a venue's web services on a local HTTP server, out of a folder of sample files and
 * pictures drawn on demand. The constructor prepares what the answers are made from, then routes
 * requests to answer(), which applies the test's faults and gates, asks resolve() for the content
 * and logs the outcome. content() asks resolve() directly, so the data-set file can be sized
 * without a request. Changed content, faults, gates and the log are guarded by mutex_, which
 * resolve() locks itself: its callers must not hold it.
 */
#include "tests/support/sample_venue_backend.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "platform/foundation/date_format.h"
#include "platform/net/url.h"
#include "platform/net/url_text.h"
#include "tests/support/sample_venue_map_vendor.h"
#include "tests/support/sample_venue_pictures.h"
#include "tests/support/zip_archive.h"

namespace corvella::testing {
namespace {

using nlohmann::json;
using std::chrono::sys_seconds;

constexpr int kMinTileZoom = 15;
constexpr int kMaxTileZoom = 21;
// The package covers fewer zooms than floorTile() serves: tiles at 15, 16, 20 and 21 can only be
// fetched one by one.
constexpr int kPackageZoomFrom = 17;
constexpr int kPackageZoomTo = 19;
constexpr double kMaxPicturePixels = 4096;
constexpr std::string_view kDoubleSize = "_X2";
constexpr std::string_view kSyncVersion = "5";

// The transparent comparison lets syncAnswer() look up a string_view without building a string.
const std::set<std::string, std::less<>> kSyncEndpoints = {
    "dataset",   "graph",      "locations", "venues",       "buildings", "solutions",
    "appconfig", "categories", "tiles",     "appuserroles", "routelayer"};

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  // Empty parts are kept, and even an empty text gives one: "/a/b" splits into "", "a" and "b".
  // The parts point into `text`, which must outlive them.
  for (std::size_t start = 0;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<int> integer(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number has to fill the whole text, so "17a" gives nothing rather than 17.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<double> decimal(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The query's items by name; of a name given twice, the first.
std::map<std::string, std::string> queryItems(std::string_view query) {
  std::map<std::string, std::string> items;
  if (query.empty()) return items;
  for (std::string_view item : split(query, '&')) {
    std::size_t equals = item.find('=');
    // emplace leaves an earlier item of the same name in place. An item without "=" gets an empty
    // value: "a=1&b" gives a = "1" and b = "".
    items.emplace(
        platform::percentDecode(item.substr(0, equals)),
        equals == std::string_view::npos ? std::string() : platform::percentDecode(item.substr(equals + 1)));
  }
  return items;
}

// "scheme://host[:port]/" of an absolute URL, or "" when it does not parse.
std::string originOf(std::string_view url) {
  auto parts = platform::Url::parse(url);
  if (!parts) return {};
  return parts->scheme() + "://" + parts->host() +
         (parts->port() ? ":" + std::to_string(*parts->port()) : "") + "/";
}

// The path of an absolute URL (still encoded), "/" when it has none or does not parse.
std::string pathOf(std::string_view url) {
  auto parts = platform::Url::parse(url);
  return parts && !parts->path().empty() ? parts->path() : "/";
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
  // again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The parts of `path` in the places of a template's "{name}" parts, or nullopt when the
// path does not have the template's form. One named part per path segment at most.
std::optional<std::map<std::string, std::string>> matchTemplate(std::string_view pattern,
                                                                std::string_view path) {
  auto patternParts = split(pattern, '/'), pathParts = split(path, '/');
  if (patternParts.size() != pathParts.size()) return std::nullopt;
  std::map<std::string, std::string> values;
  for (std::size_t i = 0; i < patternParts.size(); ++i) {
    std::string_view part = patternParts[i], given = pathParts[i];
    std::size_t open = part.find('{'), close = part.find('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
      if (part != given) return std::nullopt;
      continue;
    }
    std::string_view prefix = part.substr(0, open), suffix = part.substr(close + 1);
    // The value must have at least one character, and prefix and suffix may not overlap: "{y}.png"
    // takes "12.png" as y = "12" but refuses ".png".
    if (given.size() <= prefix.size() + suffix.size() || !given.starts_with(prefix) ||
        !given.ends_with(suffix)) {
      return std::nullopt;
    }
    values[std::string(part.substr(open + 1, close - open - 1))] =
        std::string(given.substr(prefix.size(), given.size() - prefix.size() - suffix.size()));
  }
  return values;
}

// Compares whole segments: "/icons/a.png" has the segment "icons", "/myicons/a.png" does not.
bool hasSegment(std::string_view path, std::string_view segment) {
  auto parts = split(path, '/');
  return std::find(parts.begin(), parts.end(), segment) != parts.end();
}

struct TilePackage {
  std::shared_ptr<const std::string> bytes;
  std::vector<std::string> files;
};

// The floor tiles of every floor index (all buildings' plans of that index together, as
// the tile cache files them by floor, zoom, column and row), drawn in the day palette.
TilePackage buildTilePackage(const SampleVenueFiles& venue) {
  std::map<int, std::vector<const SampleFloorPlan*>> plansByFloor;
  for (const auto& [building, floors] : venue.floorPlans) {
    for (const auto& [floor, plan] : floors) plansByFloor[floor].push_back(&plan);
  }
  std::vector<ZipEntry> entries;
  TilePackage package;
  for (const auto& [floor, plans] : plansByFloor) {
    for (int z = kPackageZoomFrom; z <= kPackageZoomTo; ++z) {
      for (const TileAddress& tile : tilesCovering(plans, z)) {
        // Floor 1, zoom 17, column 5, row 6 becomes "1_17_5_6.png". The list copies the name
        // before the zip entry takes it over.
        std::string name = std::to_string(floor) + "_" + std::to_string(z) + "_" + std::to_string(tile.x) +
                           "_" + std::to_string(tile.y) + ".png";
        package.files.push_back(name);
        entries.push_back({std::move(name), floorTilePng(plans, tile, false, 1)});
      }
    }
  }
  package.bytes = std::make_shared<const std::string>(zipArchive(entries, venue.timestamp));
  return package;
}

// Pictures take a moment to draw: every backend of the process shares those drawn once.
std::string drawnOnce(const std::string& key, const std::function<std::string()>& draw) {
  static std::mutex mutex;
  static std::map<std::string, std::string> drawn;
  {
    std::lock_guard lock(mutex);
    auto found = drawn.find(key);
    if (found != drawn.end()) return found->second;
  }
  // Drawn without the lock, so a slow picture does not hold up the others. Two threads may then
  // draw the same one; emplace keeps the first and both return that.
  std::string picture = draw();
  std::lock_guard lock(mutex);
  return drawn.emplace(key, std::move(picture)).first->second;
}

// The package takes longer; every backend of the process over one folder shares it.
TilePackage tilePackageOf(const SampleVenueFiles& venue, const std::filesystem::path& folder) {
  static std::mutex mutex;
  static std::map<std::string, TilePackage> packages;
  // Unlike in drawnOnce(), the lock is held while building: a second backend waits for the package
  // instead of building it again.
  std::lock_guard lock(mutex);
  auto [entry, added] = packages.try_emplace(folder.string());
  if (added) entry->second = buildTilePackage(venue);
  return entry->second;
}

}  // namespace

SampleVenueBackend::SampleVenueBackend() : SampleVenueBackend(Options{}) {}

SampleVenueBackend::SampleVenueBackend(Options options)
    : options_(std::move(options)),
      venue_(SampleVenueFiles::read(options_.venueFolder)),
      server_(options_.port) {
  const std::string base = baseUrl();
  std::set<std::string> origins = {originOf(venue_.tilesUrl)};
  for (const auto& url : venue_.imageUrls) {
    origins.insert(originOf(url));
    const std::string path = pathOf(url);
    const bool icon = hasSegment(path, "icons");
    // The size a picture gets when the request names none, and the proportions used when it names
    // only one side; see picture().
    pictureSizes_[path] = icon ? std::pair{48, 48} : std::pair{320, 240};
    (icon || hasSegment(path, "models") ? imageUrls_ : externalImageUrls_).push_back(base + path.substr(1));
  }
  for (const auto& [name, content] : venue_.files) {
    std::string served = content;
    if (options_.rewriteAssetUrls) {
      // Swapping only the origin keeps each path, and the paths are what pictureSizes_ and
      // tilePathTemplate_ are matched against.
      for (const auto& origin : origins) served = replaceAll(std::move(served), origin, base);
    }
    served_[name] = std::move(served);
  }
  tilePathTemplate_ = pathOf(venue_.tilesUrl);
  TilePackage package = tilePackageOf(venue_, std::filesystem::weakly_canonical(options_.venueFolder));
  tilePackage_ = package.bytes;
  tilePackageFiles_ = package.files;
  // dataSetFile() measures the real answers through content(), so the served files, picture sizes,
  // URL lists and tile package must all be in place by now.
  for (const auto& language : venue_.languages) dataSetFiles_[language] = dataSetFile(language);

  // Routed last: from here on requests may arrive, and they read the members filled above without
  // a lock.
  server_.answerUnrouted([this](const RecordedRequest& request) { return answer(request); });
}

SampleVenueBackend::~SampleVenueBackend() = default;

std::string SampleVenueBackend::baseUrl() const { return server_.baseUrl(); }

const std::vector<std::string>& SampleVenueBackend::dataSetEndpoints() {
  // The known sync endpoints without "tiles" and "dataset". Listing "dataset" would make
  // dataSetFile() measure the very file it is building, which dataSetFiles_ does not hold yet.
  static const std::vector<std::string> endpoints = {"graph",        "venues",     "buildings",
                                                     "solutions",    "appconfig",  "categories",
                                                     "appuserroles", "routelayer", "locations"};
  return endpoints;
}

std::string SampleVenueBackend::syncUrl(std::string_view endpoint, std::string_view language) const {
  // syncAnswer() takes the items in any order, but hits() compares text: a fault or count given
  // this URL only matches requests that write the query in exactly this order.
  return baseUrl() + "sync/" + std::string(endpoint) + "?solutionId=" + apiKey() +
         "&lr=" + std::string(language) + "&v=" + std::string(kSyncVersion);
}

std::string SampleVenueBackend::tilePackageUrl() const {
  return baseUrl() + "tilepackages/" + apiKey() + "/" + venue_.styles.front() + ".zip";
}

std::string SampleVenueBackend::tilesUrl() const {
  return options_.rewriteAssetUrls ? baseUrl() + tilePathTemplate_.substr(1) : venue_.tilesUrl;
}

std::vector<std::string> SampleVenueBackend::tilePackageFiles() const { return tilePackageFiles_; }

std::string SampleVenueBackend::dataSetFile(const std::string& language) const {
  auto sizeOf = [this](const std::string& url) -> std::int64_t {
    // Asked for in process, so the log stays empty and no fault applies. A URL without content
    // adds 0 to its group.
    auto body = content(url);
    return body ? static_cast<std::int64_t>(body->size()) : 0;
  };
  auto group = [&](const char* type, const std::vector<std::string>& urls) {
    std::int64_t size = 0;
    for (const auto& url : urls) size += sizeOf(url);
    return json{{"type", type}, {"urls", urls}, {"estimatedSize", size}};
  };
  std::vector<std::string> endpoints;
  for (const auto& endpoint : dataSetEndpoints()) endpoints.push_back(syncUrl(endpoint, language));
  json resources =
      json::array({group("json", endpoints), group("images", imageUrls_),
                   group("externalimages", externalImageUrls_), group("tiles", {tilePackageUrl()})});
  std::int64_t total = 0;
  for (const auto& resource : resources) total += resource["estimatedSize"].get<std::int64_t>();
  // Each language needs its own solutions file: at() throws when it is missing. A solution without
  // a name goes by the API key.
  const json solution = json::parse(served_.at("sync_solutions_" + language));
  return json{{"id", apiKey()},
              {"name", solution.value("name", apiKey())},
              {"totalEstimatedSize", total},
              {"resources", resources}}
      .dump();
}

std::string SampleVenueBackend::normalTarget(std::string_view target) const {
  std::string own = baseUrl();
  own.pop_back();  // keep the path's "/"
  // Full URLs of this server, "/sync/graph" and "sync/graph" all end up as "/sync/graph", the form
  // in which requests arrive and keys are stored.
  if (target.starts_with(own)) target.remove_prefix(own.size());
  return target.starts_with('/') ? std::string(target) : "/" + std::string(target);
}

bool SampleVenueBackend::hits(const std::string& target, std::string_view path, std::string_view fullTarget) {
  // A target without a query stands for its path with whatever query: "/a" hits "/a?x=1". With a
  // query the whole text must agree, so "/a?x=1" hits neither "/a" nor "/a?x=2".
  return target.find('?') == std::string::npos ? target == path : target == fullTarget;
}

std::optional<std::string> SampleVenueBackend::content(std::string_view target) const {
  const std::string wanted = normalTarget(target);
  const std::size_t query = wanted.find('?');
  // Resolved as a GET, including changed content but past faults, gates and the log.
  Resource resource =
      resolve("GET", std::string_view(wanted).substr(0, query),
              query == std::string::npos ? std::string_view() : std::string_view(wanted).substr(query + 1));
  if (resource.status != 200) return std::nullopt;
  return resource.body;
}

void SampleVenueBackend::changeContent(std::string_view target, std::string body, sys_seconds lastModified) {
  const std::string key = normalTarget(target);
  const std::size_t query = key.find('?');
  // Starts from the current answer to keep its content type and language; even a target that gave
  // 404 becomes a 200. This runs before the lock below because resolve() takes the same mutex.
  Resource resource =
      resolve("GET", std::string_view(key).substr(0, query),
              query == std::string::npos ? std::string_view() : std::string_view(key).substr(query + 1));
  resource.status = 200;
  resource.body = std::move(body);
  resource.lastModified = lastModified;
  std::lock_guard lock(mutex_);
  changed_[key] = std::move(resource);
}

void SampleVenueBackend::failOn(std::string_view target, LoopbackAnswer answer, std::size_t times) {
  std::lock_guard lock(mutex_);
  faults_.push_back({normalTarget(target), std::move(answer), times});
}

void SampleVenueBackend::dropConnectionOn(std::string_view target, std::size_t times) {
  LoopbackAnswer dropped;
  dropped.dropConnection = true;
  failOn(target, std::move(dropped), times);
}

void SampleVenueBackend::holdOn(std::string_view target, std::shared_ptr<LoopbackGate> gate) {
  std::lock_guard lock(mutex_);
  holds_[normalTarget(target)] = std::move(gate);
}

void SampleVenueBackend::clearFaults() {
  // Changed content and the log stay as they are.
  std::lock_guard lock(mutex_);
  faults_.clear();
  holds_.clear();
}

std::size_t SampleVenueBackend::requestCount(std::string_view target) const {
  const std::string key = normalTarget(target);
  // Counts log entries, which answer() writes before it hands back the reply: a request whose
  // answer is still held by a gate is already counted.
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      log_.begin(), log_.end(), [&](const Answered& a) { return hits(key, a.path, a.target); }));
}

std::size_t SampleVenueBackend::answerCount(std::string_view target, int status) const {
  const std::string key = normalTarget(target);
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(log_.begin(), log_.end(), [&](const Answered& a) {
    return a.status == status && hits(key, a.path, a.target);
  }));
}

bool SampleVenueBackend::waitForRequests(std::string_view target, std::size_t count,
                                         std::chrono::milliseconds limit) const {
  const std::string key = normalTarget(target);
  std::unique_lock lock(mutex_);
  // The count runs over the whole log, so requests from before the call count too; to wait for one
  // more, pass requestCount() + 1.
  return answered_.wait_for(lock, limit, [&] {
    return static_cast<std::size_t>(std::count_if(log_.begin(), log_.end(), [&](const Answered& a) {
             return hits(key, a.path, a.target);
           })) >= count;
  });
}

LoopbackAnswer SampleVenueBackend::answer(const RecordedRequest& request) {
  const std::size_t queryStart = request.target.find('?');
  const std::string_view query = queryStart == std::string::npos
                                     ? std::string_view()
                                     : std::string_view(request.target).substr(queryStart + 1);
  std::optional<LoopbackAnswer> fault;
  std::shared_ptr<LoopbackGate> gate;
  {
    std::lock_guard lock(mutex_);
    // The newest fault wins, and only that one uses up a turn. Once its turns are spent, an older
    // fault for the same target applies again. With kAlways the number is never lowered.
    for (auto it = faults_.rbegin(); it != faults_.rend() && !fault; ++it) {
      if (it->remaining == 0 || !hits(it->target, request.path, request.target)) continue;
      if (it->remaining != kAlways) --it->remaining;
      fault = it->answer;
    }
    for (const auto& [target, held] : holds_) {
      if (hits(target, request.path, request.target)) gate = held;
    }
  }
  LoopbackAnswer reply;
  if (fault) {
    // A fault replaces the content entirely; resolve() is not asked.
    reply = std::move(*fault);
  } else {
    Resource resource = resolve(request.method, request.path, query);
    const bool content = resource.status == 200 && (request.method == "GET" || request.method == "HEAD");
    auto since = request.header("If-Modified-Since");
    auto sinceDate = since ? platform::parseHttpDate(*since) : std::nullopt;
    // An equal date counts as unchanged, so a client that sends back the Last-Modified it was
    // given gets a 304 until changeContent() sets a later one. A date that does not parse is
    // ignored and the full content goes out.
    if (content && sinceDate && resource.lastModified <= *sinceDate) {
      resource.status = 304;
      resource.body.clear();
    }
    reply = LoopbackAnswer::withStatus(resource.status, std::move(resource.body));
    reply.contentType = resource.contentType;
    if (resource.status == 200 || resource.status == 304) {
      reply.header("Last-Modified", platform::httpDateString(resource.lastModified));
      if (!resource.language.empty()) reply.header("Content-Language", resource.language);
    }
  }
  // Set after either branch, so a gate holds back faults as well as content.
  if (gate) reply.gate = gate;
  // Dropped connections are logged as status 0, which answerCount() can ask for.
  const int status = reply.dropConnection ? 0 : reply.status;
  {
    std::lock_guard lock(mutex_);
    log_.push_back({request.path, request.target, status});
    answered_.notify_all();
  }
  // Called without the lock, so the callback may use the request counts or change content without
  // locking mutex_ twice.
  if (options_.onAnswer) options_.onAnswer(request, status);
  return reply;
}

SampleVenueBackend::Resource SampleVenueBackend::resolve(const std::string& method, std::string_view path,
                                                         std::string_view query) const {
  {
    std::lock_guard lock(mutex_);
    std::string full = std::string(path) + (query.empty() ? "" : "?" + std::string(query));
    // The exact target comes before the bare path: content changed for one query wins over content
    // changed for the path as a whole.
    for (const auto& key : {full, std::string(path)}) {
      auto changed = changed_.find(key);
      if (changed != changed_.end()) return changed->second;
    }
  }
  auto resource = [this](int status, std::string body = {}, std::string type = "application/json") {
    return Resource{status, std::move(body), std::move(type), {}, venue_.timestamp};
  };
  const std::string own = "/" + apiKey() + "/api";
  // Without its leading "/", "/key/api/logpackage" gives "key", "api" and "logpackage", so the
  // second part marks a gateway path whatever the key. The min keeps substr in range for an empty
  // path.
  auto parts = split(path.substr(std::min<std::size_t>(1, path.size())), '/');
  const bool gateway = parts.size() >= 2 && parts[1] == "api";
  if (method == "POST") {
    // The log package is accepted for this backend's key and refused with 403 for another; its
    // body is not looked at.
    if (gateway && path.ends_with("/api/logpackage"))
      return resource(path == own + "/logpackage" ? 200 : 403);
    return resource(405);
  }
  if (method != "GET" && method != "HEAD") return resource(405);

  const std::string base = baseUrl();
  if (path == "/") return resource(200, {}, "text/plain");
  if (path == own + "/distancematrix/all" || path == "/maps/api/distancematrix/json")
    return resource(200, walkingDistanceMatrixJson(queryItems(query)));
  if (path == "/maps/api/directions/json") return resource(200, streetDirectionsJson(queryItems(query)));
  if (path == "/api") return resource(200, json{{"backendUrls", {base.substr(0, base.size() - 1)}}}.dump());
  if (gateway && (path == own || parts.size() == 2)) {
    // A gateway path with a different key is refused rather than not found, as a wrong API key
    // would be.
    if (path != own) return resource(403);
    json session = {{"sessionToken", options_.sessionToken},
                    {"backendUrls", {base.substr(0, base.size() - 1)}},
                    {"authRequired", options_.authRequired}};
    if (options_.authRequired) {
      session["authIssuer"] = base + "auth";
      session["authClients"] = {{{"clientId", "sample-venue-app"}, {"preferredIDPs", {"corvella"}}}};
    }
    return resource(200, session.dump());
  }
  if (gateway && path.ends_with("/api/validateapikey/"))
    return resource(path == own + "/validateapikey/" ? 200 : 403);
  if (path.starts_with("/sync/")) return syncAnswer(path.substr(6), query);
  if (path == pathOf(tilePackageUrl())) return resource(200, *tilePackage_, "application/zip");
  // Both return nothing for a path that is not theirs, which passes it on. For one that is, they
  // return an answer even when it is an error, so a bad picture size gives 400 and not the 404
  // below.
  if (auto found = picture(path, query)) return *found;
  if (auto found = floorTile(path)) return *found;
  return resource(404);
}

SampleVenueBackend::Resource SampleVenueBackend::syncAnswer(std::string_view endpoint,
                                                            std::string_view query) const {
  auto items = queryItems(query);
  Resource answer{404, {}, "application/json", {}, venue_.timestamp};
  // A missing item reads as an empty string, so a request without solutionId is treated like one
  // with a wrong key.
  if (!kSyncEndpoints.contains(endpoint) || items["solutionId"] != apiKey()) return answer;
  if (items["v"] != kSyncVersion) {
    answer.status = 400;
    return answer;
  }
  const std::string& wanted = items["lr"];
  // An unknown or missing language is served in the default one, and Content-Language tells the
  // client which it got.
  answer.language = std::find(languages().begin(), languages().end(), wanted) != languages().end()
                        ? wanted
                        : defaultLanguage();
  const std::string name = "sync_" + std::string(endpoint);
  // A file for the language comes before one shared by all languages. A known endpoint with
  // neither keeps the 404, except for the route layer.
  if (endpoint == "dataset") {
    answer.body = dataSetFiles_.at(answer.language);
  } else if (auto file = served_.find(name + "_" + answer.language); file != served_.end()) {
    answer.body = file->second;
  } else if (auto common = served_.find(name); common != served_.end()) {
    answer.body = common->second;
  } else if (endpoint == "routelayer") {
    answer.body = "[]";  // the sample has no obstacles
  } else {
    return answer;
  }
  answer.status = 200;
  return answer;
}

std::optional<SampleVenueBackend::Resource> SampleVenueBackend::picture(std::string_view path,
                                                                        std::string_view query) const {
  auto known = pictureSizes_.find(std::string(path));
  if (known == pictureSizes_.end()) return std::nullopt;
  Resource answer{400, {}, "text/plain", {}, venue_.timestamp};
  // The wanted pixels: 0 when not given; nullopt when given as anything but a sensible size.
  auto items = queryItems(query);
  auto wanted = [&](const char* name) -> std::optional<double> {
    auto item = items.find(name);
    // 0 can mean "not given" because a given 0 is refused below.
    if (item == items.end()) return 0.0;
    auto value = decimal(item->second);
    // Written as !(value > 0) so that NaN, which from_chars accepts, is refused too.
    if (!value || !(*value > 0) || *value > kMaxPicturePixels) return std::nullopt;
    return value;
  };
  auto w = wanted("width"), h = wanted("height");
  if (!w || !h) return answer;
  const auto [defaultWidth, defaultHeight] = known->second;
  if (*w == 0 && *h == 0) w = defaultWidth, h = defaultHeight;
  // A missing side follows the default proportions: for 320 by 240, width=160 gives a height of
  // 160 * 240 / 320 = 120.
  if (*w == 0) w = *h * defaultWidth / defaultHeight;
  if (*h == 0) h = *w * defaultHeight / defaultWidth;
  // A tiny size such as 0.3 rounds to 0; a picture keeps at least one pixel each way.
  const int width = std::max(1, static_cast<int>(std::lround(*w)));
  const int height = std::max(1, static_cast<int>(std::lround(*h)));
  answer.status = 200;
  answer.contentType = "image/png";
  // The key holds everything the drawing depends on. The folder is not part of it, so backends
  // over different folders share these pictures.
  answer.body =
      drawnOnce("picture " + std::string(path) + " " + std::to_string(width) + "x" + std::to_string(height),
                [&] { return stockPicturePng(path, width, height); });
  return answer;
}

std::optional<SampleVenueBackend::Resource> SampleVenueBackend::floorTile(std::string_view path) const {
  auto parts = matchTemplate(tilePathTemplate_, path);
  if (!parts) return std::nullopt;
  Resource answer{404, {}, "text/plain", {}, venue_.timestamp};
  std::string style = (*parts)["style"];
  // The suffix doubles the scale and is cut off before the style is looked up: "day_X2" is the
  // style "day" at scale 2.
  const int scale = style.ends_with(kDoubleSize) ? 2 : 1;
  if (scale == 2) style.resize(style.size() - kDoubleSize.size());
  auto building = venue_.floorPlans.find((*parts)["buildingId"]);
  auto floor = integer((*parts)["floor"]);
  auto z = integer((*parts)["z"]), x = integer((*parts)["x"]), y = integer((*parts)["y"]);
  // The order matters: each value is checked for presence before it is used, and the zoom range is
  // settled before tilesCovering() works on it.
  if (std::find(venue_.styles.begin(), venue_.styles.end(), style) == venue_.styles.end() ||
      building == venue_.floorPlans.end() || !floor || !building->second.contains(*floor) || !z || !x || !y ||
      *z < kMinTileZoom || *z > kMaxTileZoom) {
    return answer;
  }
  const std::vector<const SampleFloorPlan*> plans = {&building->second.at(*floor)};
  const auto covered = tilesCovering(plans, *z);
  // Tiles that touch no part of the floor plan are not found, rather than served as empty
  // pictures.
  if (std::none_of(covered.begin(), covered.end(), [&](TileAddress t) { return t.x == *x && t.y == *y; })) {
    return answer;
  }
  answer.status = 200;
  answer.contentType = "image/png";
  // Plans differ between folders, so the folder is part of this key; the path brings building,
  // floor, tile, style and scale.
  answer.body = drawnOnce(options_.venueFolder.string() + std::string(path), [&] {
    return floorTilePng(plans, {*z, *x, *y}, style.find("night") != std::string::npos, scale);
  });
  return answer;
}

}  // namespace corvella::testing
