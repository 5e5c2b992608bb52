// The sample venue's loopback content backend answers what the SDK's clients ask for: the
// session and key validation, the sync endpoints in every language, the data-set sync file
// and the URLs it lists, sized images, floor tiles, a real tile package, conditional
// requests, faults set per file, and the map vendor's matrices and directions.
#include "tests/support/sample_venue_backend.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <minizip/unzip.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "tests/support/temp_dir.h"

using corvella::testing::LoopbackAnswer;
using corvella::testing::LoopbackGate;
using corvella::testing::SampleVenueBackend;
using corvella::testing::sampleVenueFolder;
using corvella::testing::TempDir;
using nlohmann::json;

namespace {

const std::string kDate = "Tue, 16 Dec 2025 00:00:00 GMT";  // res/cr_sync_timestamp.json: 1765843200

// Binary mode keeps line ends as they are, because the result is compared byte for byte with an
// HTTP body. A file that cannot be opened gives an empty string.
std::string fileContent(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Width and height of a PNG, or {0, 0} when the bytes are not one.
std::pair<int, int> pngSize(const std::string& bytes) {
  // The 24 bytes are the 8 of the signature, 4 for the chunk length, 4 for the type "IHDR" and 4
  // each for width and height. Checking the length first keeps the reads at 16 and 20 inside the
  // string.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      bytes.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  // PNG stores numbers with the highest byte first: 00 00 01 40 gives 1 * 256 + 64 = 320. The cast
  // is needed because plain char may be signed, and a byte from 0x80 up would then be added as a
  // negative number.
  auto number = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) value = value * 256 + static_cast<unsigned char>(bytes[i]);
    return value;
  };
  return {number(16), number(20)};
}

// The files of a zip archive with their bytes, in archive order, read with minizip.
std::vector<std::pair<std::string, std::string>> unzipped(const std::string& archive) {
  // unzOpen64 takes a path, so the bytes go to a file first. The folder is a local of the whole
  // function and so outlives the open archive.
  TempDir folder;
  const std::string path = folder.write("package.zip", archive).string();
  std::vector<std::pair<std::string, std::string>> files;
  unzFile zip = unzOpen64(path.c_str());
  // Bytes that are not a zip archive give an empty list.
  if (!zip) return files;
  // Any failure inside the loop ends it and the files read so far are returned. A damaged entry
  // therefore shows up in the caller as a list that is too short.
  for (int at = unzGoToFirstFile(zip); at == UNZ_OK; at = unzGoToNextFile(zip)) {
    char name[256];
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    // The buffer has the full unpacked size, so one read must fill it. A short read, or a negative
    // error code, fails the comparison below.
    std::string content(info.uncompressed_size, '\0');
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    int read = unzReadCurrentFile(zip, content.data(), static_cast<unsigned>(content.size()));
    unzCloseCurrentFile(zip);
    if (read != static_cast<int>(content.size())) break;
    files.emplace_back(name, std::move(content));
  }
  unzClose(zip);
  return files;
}

// Each test gets a backend of its own, so request counts, faults and changed content do not carry
// over from one test to the next.
class SampleVenueBackendTest : public ::testing::Test {
 protected:
  // A GET of a path or an absolute URL of the backend.
  httplib::Result get(const std::string& target, httplib::Headers headers = {}) {
    return client.Get(target.substr(target.starts_with("http") ? backend.baseUrl().size() - 1 : 0), headers);
  }
  // Zero means that no answer came at all, which no HTTP status can be mistaken for.
  int status(const std::string& target, httplib::Headers headers = {}) {
    auto result = get(target, std::move(headers));
    return result ? result->status : 0;
  }
  std::string sync(const std::string& endpoint, const std::string& language) {
    return backend.syncUrl(endpoint, language);
  }
  std::filesystem::path res(const std::string& name) { return sampleVenueFolder() / "res" / name; }

  // The backend has to stay the first member: members are initialised in the order they are
  // declared, and both the client's port and the key are read from it.
  SampleVenueBackend backend;
  httplib::Client client{"127.0.0.1", backend.server().port()};
  const std::string key = backend.apiKey();
};

TEST_F(SampleVenueBackendTest, GatewayAndKeyValidationAcceptOnlyTheSampleKey) {
  // The key is a path segment here, so another key is refused by its path alone, with 403.
  auto session = get("/" + key + "/api");
  ASSERT_TRUE(session);
  ASSERT_EQ(session->status, 200);
  const json details = json::parse(session->body);
  EXPECT_EQ(details["sessionToken"], "sample-venue-session");
  EXPECT_EQ(details["authRequired"], false);
  const std::string base = backend.baseUrl();
  // The session lists the base URL without its final slash, hence the shortened string. The
  // request without a key must give the same list.
  EXPECT_EQ(details["backendUrls"], json::array({base.substr(0, base.size() - 1)}));
  EXPECT_EQ(json::parse(get("/api")->body)["backendUrls"], details["backendUrls"]);

  EXPECT_EQ(status("/"), 200);  // the regional probe
  EXPECT_EQ(status("/" + key + "/api/validateapikey/"), 200);
  EXPECT_EQ(status("/someone-else/api"), 403);
  EXPECT_EQ(status("/someone-else/api/validateapikey/"), 403);
  EXPECT_EQ(client.Post("/" + key + "/api/logpackage", "[]", "application/json")->status, 200);
  EXPECT_EQ(client.Post("/someone-else/api/logpackage", "[]", "application/json")->status, 403);
}

// The options go in through the constructor, so this test makes its own backend instead of using
// the fixture's, which has the defaults.
TEST(SampleVenueBackendAuthorisation, SessionCanAskForSignIn) {
  SampleVenueBackend::Options options;
  options.authRequired = true;
  SampleVenueBackend backend(options);
  httplib::Client client("127.0.0.1", backend.server().port());
  const json details = json::parse(client.Get("/" + backend.apiKey() + "/api")->body);
  EXPECT_EQ(details["authRequired"], true);
  EXPECT_EQ(details["authIssuer"], backend.baseUrl() + "auth");
  ASSERT_EQ(details["authClients"].size(), 1u);
  EXPECT_EQ(details["authClients"][0]["clientId"], "sample-venue-app");
}

TEST(SampleVenueBackendFiles, WithoutRewritingEverySyncEndpointServesTheBundledFileInEveryLanguage) {
  SampleVenueBackend::Options options;
  // With rewriting off the bodies must equal the bundled files byte for byte. With it on, the
  // asset and tile URLs in them are replaced.
  options.rewriteAssetUrls = false;
  SampleVenueBackend backend(options);
  httplib::Client client("127.0.0.1", backend.server().port());
  const auto base = sampleVenueFolder() / "res";
  ASSERT_EQ(backend.languages(), (std::vector<std::string>{"da", "en", "ja"}));
  for (const auto& language : backend.languages()) {
    for (const auto& endpoint : SampleVenueBackend::dataSetEndpoints()) {
      SCOPED_TRACE(endpoint + " " + language);
      auto answer = client.Get(backend.syncUrl(endpoint, language).substr(backend.baseUrl().size() - 1));
      ASSERT_TRUE(answer);
      std::filesystem::path bundled = base / ("cr_sync_" + endpoint + "_" + language + ".json");
      // The route network has one file for all languages, yet its answer still names the requested
      // language in Content-Language.
      if (endpoint == "graph") bundled = base / "cr_sync_graph.json";
      // A bundled file is served as it is. A missing route layer is answered with an empty list,
      // and another missing file with 404, where the header checks are skipped.
      if (std::filesystem::exists(bundled)) {
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->body, fileContent(bundled));
      } else if (endpoint == "routelayer") {
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->body, "[]");
      } else {
        EXPECT_EQ(answer->status, 404);  // a sample without a route network
        continue;
      }
      EXPECT_EQ(answer->get_header_value("Content-Language"), language);
      EXPECT_EQ(answer->get_header_value("Last-Modified"), kDate);
    }
  }
}

// The fixture's backend rewrites URLs by default. A client that follows a URL in the content must
// end up at this backend and find something there.
TEST_F(SampleVenueBackendTest, ServedContentNamesOnlyImagesAndTilesThisBackendServes) {
  const std::string venues = get(sync("venues", "en"))->body;
  const json venue = json::parse(venues).at(0);
  EXPECT_EQ(venue["tilesUrl"], backend.tilesUrl());
  EXPECT_TRUE(backend.tilesUrl().starts_with(backend.baseUrl()));
  // No body may still hold one of the two placeholder hosts of the bundled files, or a client
  // would try to reach it over the network.
  for (const auto& endpoint : SampleVenueBackend::dataSetEndpoints()) {
    const std::string body = get(sync(endpoint, "da"))->body;
    EXPECT_EQ(body.find("assets.corvella.example"), std::string::npos) << endpoint;
    EXPECT_EQ(body.find("tiles.corvella.example"), std::string::npos) << endpoint;
  }
  const json locations = json::parse(get(sync("locations", "en"))->body);
  std::set<std::string> images;
  // Locations without an image add "" to the set, which is erased afterwards. The set also merges
  // images shared by several locations, so each is fetched once.
  for (const auto& location : locations) images.insert(location["properties"].value("imageURL", ""));
  images.erase("");
  // Without this check the loop below would pass on an empty set without testing anything.
  ASSERT_FALSE(images.empty());
  for (const auto& url : images) EXPECT_EQ(status(url), 200) << url;
}

// A wrong version gives 400, while a foreign solution id or an unknown endpoint gives 404. An
// unknown or absent language is no error: the English content is sent, and Content-Language tells
// the client what it got. Role ids in the query do not get in the way.
TEST_F(SampleVenueBackendTest, SyncQueriesAreCheckedAndAnUnknownLanguageGetsTheDefaultOne) {
  const std::string venues = "/sync/venues?solutionId=" + key;
  struct Case {
    std::string target;
    int status;
    std::string language;
  } cases[] = {
      {venues + "&lr=da&v=5", 200, "da"},
      {venues + "&lr=fr&v=5", 200, "en"},
      {venues + "&v=5", 200, "en"},
      {venues + "&lr=da&v=4", 400, ""},
      {"/sync/venues?solutionId=other&lr=da&v=5", 404, ""},
      {"/sync/solutionid?solutionId=" + key + "&lr=da&v=5", 404, ""},
      {"/sync/tiles?solutionId=" + key + "&lr=da&v=5", 404, ""},
      {"/sync/locations?solutionId=" + key + "&lr=ja&v=5&appUserRoleIds=4f6e2c1a9b8d4e7f", 200, "ja"},
  };
  for (const auto& c : cases) {
    auto answer = get(c.target);
    ASSERT_TRUE(answer) << c.target;
    EXPECT_EQ(answer->status, c.status) << c.target;
    if (c.status == 200) {
      EXPECT_EQ(answer->get_header_value("Content-Language"), c.language) << c.target;
    }
  }
}

TEST_F(SampleVenueBackendTest, DataSetFileListsTheEndpointsImagesAndTilePackageWithHonestSizes) {
  for (const auto& language : backend.languages()) {
    SCOPED_TRACE(language);
    auto answer = get(sync("dataset", language));
    ASSERT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Language"), language);
    const json file = json::parse(answer->body);
    EXPECT_EQ(file["id"], key);
    EXPECT_EQ(file["name"], json::parse(fileContent(res("cr_sync_solutions_" + language + ".json")))["name"]);
    // The groups are kept by type. A type listed twice would be stored once but added to the total
    // twice, and the check for four groups would then fail unless another type made up the number.
    std::map<std::string, json> groups;
    std::int64_t total = 0;
    for (const auto& group : file["resources"]) {
      groups[group["type"]] = group;
      total += group["estimatedSize"].get<std::int64_t>();
    }
    EXPECT_EQ(file["totalEstimatedSize"], total);
    ASSERT_EQ(groups.size(), 4u);

    std::vector<std::string> endpoints;
    for (const auto& endpoint : SampleVenueBackend::dataSetEndpoints())
      endpoints.push_back(sync(endpoint, language));
    // The list must hold the sync URLs in the order of dataSetEndpoints() and in the language that
    // was asked for, not in the default one.
    EXPECT_EQ(groups["json"]["urls"], json(endpoints));
    EXPECT_EQ(groups["tiles"]["urls"], json::array({backend.tilePackageUrl()}));
    EXPECT_GE(groups["images"]["urls"].size(), 3u);
    EXPECT_GE(groups["externalimages"]["urls"].size(), 2u);
    // Each listed file is fetched and its real size added up, and the estimate must match to the
    // byte. The json group is not part of this loop.
    for (const char* type : {"images", "externalimages", "tiles"}) {
      std::int64_t downloaded = 0;
      for (const auto& url : groups[type]["urls"]) {
        auto fetched = get(url.get<std::string>());
        ASSERT_TRUE(fetched && fetched->status == 200) << url;
        downloaded += static_cast<std::int64_t>(fetched->body.size());
      }
      EXPECT_EQ(groups[type]["estimatedSize"], downloaded) << type;
    }
  }
}

TEST_F(SampleVenueBackendTest, ImagesArePngsOfTheRequestedPixelSize) {
  const std::string icon = backend.imageUrls().front();
  const std::string photo = backend.externalImageUrls().front();
  // The expected default size of 48 by 48 belongs to an icon, so the test stops if the first image
  // is of another kind.
  ASSERT_NE(icon.find("/icons/"), std::string::npos);
  // A missing dimension follows from the picture's shape: a 320 by 240 photo with height 120 gets
  // width 120 * 320 / 240 = 160. Fractions are rounded, 64.5 to 65. Zero, text and 5000 are
  // answered with 400 and not forced into range.
  struct Case {
    std::string url;
    int status;
    std::pair<int, int> size;
  } cases[] = {
      {icon, 200, {48, 48}},
      {icon + "?width=64&height=64&fitMode=cover", 200, {64, 64}},
      {icon + "?width=64.5&height=32&fitMode=cover", 200, {65, 32}},
      {icon + "?width=100", 200, {100, 100}},
      {photo, 200, {320, 240}},
      {photo + "?height=120", 200, {160, 120}},
      {icon + "?width=0&height=64", 400, {0, 0}},
      {icon + "?width=wide&height=64", 400, {0, 0}},
      {icon + "?width=5000&height=64", 400, {0, 0}},
      {backend.baseUrl() + "icons/not-in-the-content.png", 404, {0, 0}},
  };
  for (const auto& c : cases) {
    auto answer = get(c.url);
    ASSERT_TRUE(answer) << c.url;
    EXPECT_EQ(answer->status, c.status) << c.url;
    // Error answers carry no picture, so their type and size are not looked at.
    if (c.status != 200) continue;
    EXPECT_EQ(answer->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(pngSize(answer->body), c.size) << c.url;
  }
}

TEST_F(SampleVenueBackendTest, FloorTilesFollowTheVenueTemplateStyleAndArea) {
  // This fills the venue's URL template as a client would. Each placeholder has to occur in it,
  // since find() would otherwise return npos and replace() would throw.
  auto tile = [&](const std::string& style, const std::string& building, const std::string& floor, int z,
                  int x, int y) {
    std::string url = backend.tilesUrl();
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"{style}", style},
                                                          {"{buildingId}", building},
                                                          {"{floor}", floor},
                                                          {"{z}", std::to_string(z)},
                                                          {"{x}", std::to_string(x)},
                                                          {"{y}", std::to_string(y)}}) {
      url.replace(url.find(name), name.size(), value);
    }
    return get(url);
  };
  const std::string nexus = "a0b7e5e0f769c80ce43da1a8f34c2e22";  // floors -1 to 2
  const std::string lab = "4a03fb8bcf3233cfdf25229d13329df6";    // floors 0 to 2
  // The "_X2" style doubles the edge to 512 pixels. Its tile is the zoom 18 parent of the first
  // row's: 280377 / 2 = 140188 and 163815 / 2 = 81907, rounded down. The zoom 12 row covers the
  // same place (280377 / 128 = 2190), so it is refused for its zoom, while the row with 1, 1 is
  // refused for its place.
  struct Case {
    std::string style, building, floor;
    int z, x, y;
    int status;
    int pixels;
  } cases[] = {
      {"default", nexus, "-1", 19, 280377, 163815, 200, 256},
      {"night", lab, "2", 19, 280377, 163814, 200, 256},
      {"default_X2", nexus, "0", 18, 140188, 81907, 200, 512},
      {"sepia", nexus, "0", 19, 280377, 163815, 404, 0},
      {"default", lab, "-1", 19, 280377, 163814, 404, 0},
      {"default", "no-such-building", "0", 19, 280377, 163815, 404, 0},
      {"default", nexus, "0", 19, 1, 1, 404, 0},
      {"default", nexus, "0", 12, 2190, 1279, 404, 0},
  };
  for (const auto& c : cases) {
    auto answer = tile(c.style, c.building, c.floor, c.z, c.x, c.y);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status) << c.style << " " << c.floor << " " << c.z;
    if (c.status == 200) {
      EXPECT_EQ(pngSize(answer->body), std::pair(c.pixels, c.pixels));
    }
  }
}

// The names hold floor, zoom, x and y but no building, so one name stands for one tile whichever
// building it shows.
TEST_F(SampleVenueBackendTest, TilePackageIsAZipOfTheFloorTilesNamedAsTheTileCacheFilesThem) {
  auto answer = get(backend.tilePackageUrl());
  ASSERT_EQ(answer->status, 200);
  EXPECT_EQ(answer->get_header_value("Content-Type"), "application/zip");
  const auto files = unzipped(answer->body);
  std::vector<std::string> names;
  std::set<int> floors;
  for (const auto& [name, content] : files) {
    names.push_back(name);
    EXPECT_EQ(pngSize(content), std::pair(256, 256)) << name;
    int floor = 0, z = 0, x = 0, y = 0;
    // The format reads at most four characters here, and the fifth place is for the terminator. A
    // longer extension is cut to four and then fails the comparison with "png".
    char end[5] = {};
    // "0_19_280377_163815.png" gives 0, 19, 280377, 163815 and "png", which makes five
    // conversions. %d also accepts a minus sign, so floor -1 is read correctly.
    ASSERT_EQ(std::sscanf(name.c_str(), "%d_%d_%d_%d.%4s", &floor, &z, &x, &y, end), 5) << name;
    EXPECT_STREQ(end, "png");
    EXPECT_TRUE(z >= 17 && z <= 19) << name;
    floors.insert(floor);
  }
  // The names are compared in archive order, so the package has to be written in the order that
  // tilePackageFiles() reports.
  EXPECT_EQ(names, backend.tilePackageFiles());
  EXPECT_EQ(floors, (std::set<int>{-1, 0, 1, 2}));
  EXPECT_NE(std::find(names.begin(), names.end(), "0_19_280377_163815.png"), names.end());
}

// A date equal to or later than the content's gives 304, and one second earlier already gives 200.
// A date that cannot be read is treated as if none had been sent, so the client gets the full
// content.
TEST_F(SampleVenueBackendTest, ConditionalRequestsAreAnsweredWith304UnlessTheContentIsNewer) {
  const std::vector<std::string> targets = {sync("venues", "ja"), sync("dataset", "en"),
                                            backend.imageUrls().front(), backend.tilePackageUrl()};
  struct Case {
    const char* since;
    int status;
  } cases[] = {
      {"Tue, 16 Dec 2025 00:00:00 GMT", 304},  // the stored Last-Modified
      {"Wed, 17 Dec 2025 08:00:00 GMT", 304},
      {"Mon, 15 Dec 2025 23:59:59 GMT", 200},
      {"Mon, 01 Jan 0001 00:00:00 GMT", 200},  // the distant past: send it again
      {"yesterday", 200},
  };
  for (const auto& target : targets) {
    for (const auto& c : cases) {
      auto answer = get(target, {{"If-Modified-Since", c.since}});
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, c.status) << target << " since " << c.since;
      EXPECT_EQ(answer->get_header_value("Last-Modified"), kDate);
      // A 304 must have no body and a 200 must have one. The Last-Modified header is expected on
      // both.
      EXPECT_EQ(answer->body.empty(), c.status == 304);
    }
  }
  // Of the five dates above two lead to 304 and three to 200. The second count names just the
  // path, which covers any query, but so far the Japanese venues were the only ones requested.
  EXPECT_EQ(backend.answerCount(sync("venues", "ja"), 304), 2u);
  EXPECT_EQ(backend.answerCount("/sync/venues", 200), 3u);

  // Changed content is sent again to a client holding the old date, with its new date.
  const std::string venues = sync("venues", "ja");
  // The new time is one hour after the old one, hence 01:00:00 below. If the time stayed the same,
  // a client holding the old date would get 304 and never see the change.
  backend.changeContent(venues, "[]", backend.contentTime() + std::chrono::hours(1));
  auto changed = get(venues, {{"If-Modified-Since", kDate}});
  EXPECT_EQ(changed->status, 200);
  EXPECT_EQ(changed->body, "[]");
  EXPECT_EQ(changed->get_header_value("Content-Language"), "ja");
  EXPECT_EQ(changed->get_header_value("Last-Modified"), "Tue, 16 Dec 2025 01:00:00 GMT");
  EXPECT_EQ(status(venues, {{"If-Modified-Since", "Tue, 16 Dec 2025 01:00:00 GMT"}}), 304);
  EXPECT_EQ(backend.content(venues), "[]");
  EXPECT_NE(get(sync("venues", "da"))->body, "[]");  // the other languages keep theirs
}

TEST_F(SampleVenueBackendTest, FaultsHitOnlyTheirTargetAndOnlyAsOftenAsAsked) {
  const std::string danish = sync("locations", "da");
  const std::string english = sync("locations", "en");
  // The count of 1 is used up by the first Danish request. The English one has the same path but
  // another query and is not hit.
  backend.failOn(danish, LoopbackAnswer::withStatus(500), 1);
  EXPECT_EQ(status(danish), 500);
  EXPECT_EQ(status(english), 200);
  EXPECT_EQ(status(danish), 200);  // once only

  // A target without a query matches any query of that path, and without a count the fault lasts
  // until clearFaults().
  backend.dropConnectionOn("/sync/buildings");  // every language, every time
  EXPECT_FALSE(get(sync("buildings", "en")));
  EXPECT_FALSE(get(sync("buildings", "ja")));
  EXPECT_EQ(status(sync("venues", "en")), 200);
  // A dropped connection is recorded with status 0, so it can be counted although no answer was
  // sent.
  EXPECT_EQ(backend.answerCount("/sync/buildings", 0), 2u);
  backend.clearFaults();
  EXPECT_EQ(status(sync("buildings", "en")), 200);

  // Counting by path takes in both languages: Danish twice and English once make three.
  EXPECT_EQ(backend.requestCount("/sync/locations"), 3u);
  EXPECT_EQ(backend.requestCount(danish), 2u);
  EXPECT_EQ(backend.answerCount(danish, 500), 1u);
  EXPECT_EQ(backend.answerCount(danish, 200), 1u);
}

TEST_F(SampleVenueBackendTest, HeldAnswerWaitsForItsGate) {
  auto gate = std::make_shared<LoopbackGate>();
  backend.holdOn(backend.tilePackageUrl(), gate);
  // -1 means that the download has not come back yet, which keeps it apart from 0, an answer that
  // failed. It is atomic because two threads use it.
  std::atomic<int> answered{-1};
  // Get() blocks until the gate opens, so it needs a thread of its own. It also has its own
  // client, because the fixture's client is used for another request in the meantime.
  std::thread download([&] {
    httplib::Client own("127.0.0.1", backend.server().port());
    auto answer = own.Get(backend.tilePackageUrl().substr(backend.baseUrl().size() - 1));
    answered = answer ? answer->status : 0;
  });
  // Waiting until the request has arrived gives the -1 check below its meaning. Without it the
  // check could pass just because the download had not started.
  ASSERT_TRUE(backend.waitForRequests(backend.tilePackageUrl(), 1));
  EXPECT_EQ(status(sync("venues", "en")), 200);  // others pass meanwhile
  EXPECT_EQ(answered.load(), -1);
  // The gate has to open before the join, or the thread would wait for its answer and this test
  // for the thread.
  gate->open();
  download.join();
  EXPECT_EQ(answered.load(), 200);
}

}  // namespace

TEST_F(SampleVenueBackendTest, StandsInForTheMapVendorWithWalkingMatricesAndStreetDirections) {
  // 0.01 degrees of latitude are 1112 m on the sphere; walking at 1.4 m/s takes 794 s.
  const std::string query = "origins=55.0,12.0&destinations=55.01,12.0%7C55.0,12.0,1%7Cnowhere";
  // The vendor's path and the one under the key must answer alike, so both go through the same
  // checks.
  for (const std::string& path : {std::string("/maps/api/distancematrix/json?key=k&"),
                                  "/" + key + "/api/distancematrix/all?graphId=g&"}) {
    SCOPED_TRACE(path);
    auto answer = get(path + query);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    const json matrix = json::parse(answer->body);
    EXPECT_EQ(matrix["status"], "OK");
    ASSERT_EQ(matrix["rows"].size(), 1u);
    const json& elements = matrix["rows"][0]["elements"];
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0]["status"], "OK");
    EXPECT_NEAR(elements[0]["distance"]["value"].get<double>(), 1112, 1);
    EXPECT_NEAR(elements[0]["duration"]["value"].get<double>(), 794, 1);
    EXPECT_EQ(elements[1]["distance"]["value"], 0);  // the floor does not count
    // A place that cannot be read spoils only its own element: the matrix as a whole still reports
    // "OK" and the order of the destinations is kept.
    EXPECT_EQ(elements[2]["status"], "NOT_FOUND");
  }

  // The destination lies north and west of the origin, so the way is split in two: the first step
  // heads west and the second ends at the destination.
  auto answer = get("/maps/api/directions/json?origin=55.0,12.0&destination=55.01,11.99&mode=walking");
  ASSERT_TRUE(answer);
  const json directions = json::parse(answer->body);
  ASSERT_EQ(directions["status"], "OK");
  const json& leg = directions["routes"][0]["legs"][0];
  ASSERT_EQ(leg["steps"].size(), 2u);
  EXPECT_EQ(leg["steps"][0]["html_instructions"], "Head west");
  EXPECT_EQ(leg["steps"][1]["end_location"], (json{{"lat", 55.01}, {"lng", 11.99}}));
  // The leg must be as long as its two steps together. The tolerance of one metre leaves room for
  // rounding.
  EXPECT_NEAR(
      leg["distance"]["value"].get<double>(),
      leg["steps"][0]["distance"]["value"].get<double>() + leg["steps"][1]["distance"]["value"].get<double>(),
      1);
  // An origin that cannot be read is reported in the status field of the JSON body, so a client
  // has to look there and not just at the HTTP status.
  EXPECT_EQ(
      json::parse(get("/maps/api/directions/json?origin=nowhere&destination=55.0,12.0")->body)["status"],
      "INVALID_REQUEST");
}
