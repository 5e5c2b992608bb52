// The shared lookup of the content providers: memory, then the data set's file, then the
// application's resources, one delivery on the main queue, and a conditional refresh that
// is delivered only when nothing was, kept for the next lookup, and answered exactly once.
#include <gtest/gtest.h>

#include "Private/data/providers/HXContentLookup.h"
#include "platform/dispatch/main_loop.h"
#include "platform/json/json_parse.h"
#include "tests/data/providers/provider_test_fixture.h"
#include "tests/support/loopback_server.h"

namespace corvella::testing {
namespace {

// The content of these tests: {"v": "<text>"}.
struct Note {
  std::string text;
};
using Lookup = HXContentLookup<Note>;

// Gives null for anything but an object with a text under "v", which is how a lookup learns that
// bytes are unreadable.
std::shared_ptr<Note> parseNote(std::string_view bytes) {
  auto json = platform::parseJson(bytes);
  if (!json || !json->is_object() || !json->contains("v") || !(*json)["v"].is_string()) return nullptr;
  return std::make_shared<Note>(Note{(*json)["v"].get<std::string>()});
}

// The text goes in unescaped, so it must not contain quotes or backslashes.
std::string note(const std::string& text) { return R"({"v":")" + text + R"("})"; }

const std::string kLastModified = "Tue, 16 Dec 2025 00:00:00 GMT";
const std::string kLater = "Wed, 17 Dec 2025 00:00:00 GMT";
const std::string kSolution = "SOLUTION";

class ContentLookupTest : public ProviderTest {
 protected:
  // What a fetch heard, in order: "note <text>" or "error <code>"; and whether every
  // answer came on the main thread.
  struct Heard {
    std::vector<std::string> answers;
    bool offMain = false;
  };

  // Runs one fetch to its end and gives what it heard. The callbacks share ownership of the
  // record, so it stays valid for as long as any of them exists. With hearErrors false no error
  // handler is set at all.
  std::shared_ptr<Heard> fetch(bool hearErrors = true) {
    auto heard = std::make_shared<Heard>();
    Lookup::Fetch request;
    request.url = url;
    request.dataSetId = kSolution;
    request.parse = parseNote;
    // A code of the test's own, which sets a failed download apart from the 101010 that an offline
    // fetch with nothing to deliver reports.
    request.downloadErrorCode = 4242;
    request.deliver = [heard](const std::shared_ptr<Note>& note) {
      heard->offMain |= !platform::isMainThread();
      heard->answers.push_back("note " + note->text);
    };
    if (hearErrors) {
      request.fail = [heard](const HXError& error) {
        // An error that carries user info sets this flag as well, not only one on the wrong
        // thread.
        heard->offMain |= !platform::isMainThread() || !error.userInfo.empty();
        heard->answers.push_back("error " + std::to_string(error.code));
      };
    }
    request.downloadQueue = queue;
    // The state is read once, when the request is built, so a test must set it before it calls
    // fetch.
    request.offline = state->offline.load();
    Lookup::fetch(std::move(request));
    // The refresh has ended, and everything it posted to the main queue has run.
    EXPECT_TRUE(platform.settle());
    return heard;
  }
  std::string inMemory() const {
    auto cached = Lookup::cached(url);
    return cached ? cached->text : "none";
  }
  // Takes for granted that the data set's id is accepted as a folder name; kSolution is.
  std::filesystem::path dataSetFile() const { return *HXDataSetPaths::pathForCachingUrl(url, kSolution); }
  std::string dataSetFileContent() const { return platform::fsx::readFile(dataSetFile()).value_or("none"); }

  LoopbackServer server;
  // Built from the server's address, so the server must be declared before it.
  std::string url = server.url("/sync/notes?solutionId=" + kSolution + "&lr=en&v=5");
  std::shared_ptr<platform::DispatchQueue> queue = platform::DispatchQueue::makeSerial("lookup-test");
};

TEST_F(ContentLookupTest, OfflineFindsTheFirstLocalSourceInOrderAndDeliversItOnceWithoutARequest) {
  struct Case {
    const char* name;
    std::optional<std::string> memory, dataSet, resource;
    std::string delivered;
  };
  // nullopt means that a source does not exist, while "" is a file that exists but is empty. That
  // difference decides the outcome: after an empty file the resources are still tried, after an
  // unreadable one they are not.
  const Case cases[] = {
      {"memory before everything", "memory", note("data set"), note("resource"), "note memory"},
      {"data set before resources", std::nullopt, note("data set"), note("resource"), "note data set"},
      {"resources alone", std::nullopt, std::nullopt, note("resource"), "note resource"},
      {"an empty data-set file is skipped", std::nullopt, "", note("resource"), "note resource"},
      // Bytes were found: the resources are not read, and the network is the only source.
      {"an unreadable data-set file is skipped", std::nullopt, "{]", note("resource"), "error 101010"},
      {"nothing anywhere", std::nullopt, std::nullopt, std::nullopt, "error 101010"},
      {"nothing readable anywhere", std::nullopt, "[1]", "no json", "error 101010"},
  };
  state->offline = true;
  for (const auto& c : cases) {
    // All three sources are emptied before each row. Otherwise a note kept in memory by one row
    // would be delivered in the next, ahead of the files that row sets up.
    memoryCache->shouldClearCache();
    std::filesystem::remove_all(environment.paths().cachesDirectory);
    std::filesystem::remove_all(environment.paths().appResourcesDirectory / "res");
    // Stored under the lookup's own key, or the fetch would not find it.
    if (c.memory)
      memoryCache->setObject(std::make_shared<Note>(Note{*c.memory}), Lookup::cacheKeyForUrl(url));
    if (c.dataSet) storeInDataSet(url, kSolution, *c.dataSet);
    if (c.resource) storeInResources(kSolution, "cr_sync_notes_en.json", *c.resource);

    auto heard = fetch();
    EXPECT_EQ(heard->answers, std::vector<std::string>{c.delivered}) << c.name;
    EXPECT_FALSE(heard->offMain) << c.name;
    // What was read locally is kept in memory for the next lookup.
    if (c.delivered != "error 101010") {
      EXPECT_EQ("note " + inMemory(), c.delivered) << c.name;
    }
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ContentLookupTest, OfflineWithoutAnErrorHandlerStaysSilent) {
  state->offline = true;
  EXPECT_TRUE(fetch(false)->answers.empty());
}

TEST_F(ContentLookupTest, ALocalCopyIsDeliveredOnceAndAChangedAnswerOnlyRefreshesMemoryAndFile) {
  // The date stored with the file is what the refresh sends back as If-Modified-Since.
  const auto file = storeInDataSet(url, kSolution, note("stored"), kLastModified);
  server.answer("GET", "/sync/notes", LoopbackAnswer::ok(note("changed")).header("Last-Modified", kLater));

  auto heard = fetch();

  // The changed note is not delivered as a second answer; it only replaces the copies that the
  // next fetch reads.
  EXPECT_EQ(heard->answers, std::vector<std::string>{"note stored"});
  ASSERT_EQ(server.requestsTo("/sync/notes").size(), 1u);
  EXPECT_EQ(server.requestsTo("/sync/notes")[0].header("If-Modified-Since"), kLastModified);
  EXPECT_EQ(inMemory(), "changed");
  EXPECT_EQ(dataSetFileContent(), note("changed"));
  // The date moves along with the content. If the old one stayed, the next refresh would ask about
  // a copy that is no longer stored.
  EXPECT_EQ(xattr_lastModified(file), kLater);
  // The next fetch starts from the refreshed copy.
  EXPECT_EQ(fetch()->answers, std::vector<std::string>{"note changed"});
}

TEST_F(ContentLookupTest, NotModifiedLeavesTheFileAndItsAttributesAsTheyWere) {
  const auto file = storeInDataSet(url, kSolution, note("stored"), kLastModified);
  server.answer("GET", "/sync/notes", LoopbackAnswer::withStatus(304));

  auto heard = fetch();

  EXPECT_EQ(heard->answers, std::vector<std::string>{"note stored"});
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(dataSetFileContent(), note("stored"));
  EXPECT_EQ(xattr_lastModified(file), kLastModified);
  EXPECT_EQ(xattr_downloadUrl(file), url);
  // The stored file had no download date, and an answer without new content does not add one.
  EXPECT_EQ(xattr_downloadDate(file), std::nullopt);
}

TEST_F(ContentLookupTest, WithNothingLocalTheDownloadAnswersExactlyOnce) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // the data set's file before the fetch
    LoopbackAnswer answer;
    std::string heard;
    std::string inMemory;
  };
  // A failed download and an unusable body end alike, with one error and nothing in memory. In the
  // 304 row the server says that the stored copy is current, but that copy cannot be parsed, so
  // there is nothing to deliver and the fetch must still answer, with the error.
  const Case cases[] = {
      {"a download is delivered", std::nullopt, LoopbackAnswer::ok(note("fresh")), "note fresh", "fresh"},
      {"a failed download", std::nullopt, LoopbackAnswer::withStatus(500), "error 4242", "none"},
      {"a download that is no such content", std::nullopt, LoopbackAnswer::ok("[]"), "error 4242", "none"},
      {"a 304 for a stored file that does not parse", "{broken", LoopbackAnswer::withStatus(304),
       "error 4242", "none"},
      {"a stored file that does not parse is replaced", "{broken", LoopbackAnswer::ok(note("fresh")),
       "note fresh", "fresh"},
  };
  for (const auto& c : cases) {
    memoryCache->shouldClearCache();
    std::filesystem::remove_all(environment.paths().cachesDirectory);
    // Clearing the caches took the data set's folder away too, so it is made again for each row,
    // with or without a stored file.
    std::filesystem::create_directories(dataSetFile().parent_path());
    if (c.stored) storeInDataSet(url, kSolution, *c.stored, kLastModified);
    server.answer("GET", "/sync/notes", c.answer);

    auto heard = fetch();

    EXPECT_EQ(heard->answers, std::vector<std::string>{c.heard}) << c.name;
    EXPECT_FALSE(heard->offMain) << c.name;
    EXPECT_EQ(inMemory(), c.inMemory) << c.name;
  }
}

TEST_F(ContentLookupTest, A304ForAFetchThatDeliveredNothingDeliversTheCopyStoredMeanwhile) {
  // Nothing local when the fetch looked; another fetch stores the file before this one's
  // conditional answer comes.
  server.answer("GET", "/sync/notes", [this](const RecordedRequest&) {
    storeInDataSet(url, kSolution, note("stored meanwhile"), kLastModified);
    return LoopbackAnswer::withStatus(304);
  });
  // A 304 carries no content, so the note can only come from the file, which has to be read again
  // after the answer arrives.
  EXPECT_EQ(fetch()->answers, std::vector<std::string>{"note stored meanwhile"});
  EXPECT_EQ(inMemory(), "stored meanwhile");
}

TEST_F(ContentLookupTest, AFailedRefreshAfterALocalDeliveryIsNotReported) {
  storeInDataSet(url, kSolution, note("stored"), kLastModified);
  server.answer("GET", "/sync/notes", LoopbackAnswer::withStatus(500));
  // An error handler is set here, so the missing error means that the lookup held it back after
  // its local delivery.
  EXPECT_EQ(fetch()->answers, std::vector<std::string>{"note stored"});
  EXPECT_EQ(inMemory(), "stored");
  EXPECT_EQ(dataSetFileContent(), note("stored"));
}

TEST_F(ContentLookupTest, WithoutAMemoryCacheEveryFetchReadsTheFilesAgain) {
  // Being offline leaves the files as the only source. With a memory cache the second fetch would
  // deliver "first" again, although the file has changed by then.
  installServices([](HXServices& services) { services.content.memoryCache = nullptr; });
  state->offline = true;
  storeInDataSet(url, kSolution, note("first"));
  EXPECT_EQ(fetch()->answers, std::vector<std::string>{"note first"});
  storeInDataSet(url, kSolution, note("second"));
  EXPECT_EQ(fetch()->answers, std::vector<std::string>{"note second"});
  EXPECT_EQ(Lookup::cached(url), nullptr);
}

TEST_F(ContentLookupTest, ADataSetIdThatIsNoSafeFolderNameReadsAndWritesNothing) {
  Lookup::Fetch request;
  std::vector<std::string> heard;
  request.url = url;
  // As part of a path this id would lead out of the folder that holds the data sets. The request
  // is built by hand because the helper always uses kSolution.
  request.dataSetId = "../escape";
  request.parse = parseNote;
  request.downloadErrorCode = 4242;
  request.deliver = [&heard](const std::shared_ptr<Note>&) { heard.push_back("note"); };
  request.fail = [&heard](const HXError& error) { heard.push_back(std::to_string(error.code)); };
  Lookup::fetch(std::move(request));
  // The callbacks refer to the local list, so they must have run before the test ends.
  ASSERT_TRUE(platform.settle());
  // The fetch still answers once, with the code for a failed download, although no request was
  // sent.
  EXPECT_EQ(heard, std::vector<std::string>{"4242"});
  EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
}  // namespace corvella::testing
