#include "Public/data/providers/HXPngImageProvider.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "Private/data/backend/HXDataProvider.h"
#include "Private/data/datasets/HXDataSetPaths.h"
#include "Private/data/services/HXServices.h"
#include "Public/data/text/HXURLText.h"
#include "corvella_build_config.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/number_text.h"
#include "platform/foundation/text.h"
#include "platform/graphics/image_codec.h"
#include "platform/graphics/main_screen.h"
#include "platform/net/url.h"
#include "platform/net/url_text.h"
#include "platform/storage/paths.h"

namespace corvella {

namespace {

using corvella::platform::DispatchQueue;
using corvella::platform::Url;

// Starts the downloads, so that several images load at once.
DispatchQueue& sharedImageProviderQueue() {
  static const std::shared_ptr<DispatchQueue> queue =
      DispatchQueue::makeConcurrent(std::string(CORVELLA_BUILD_REVERSE_DOMAIN) + ".HXPngImageProvider");
  return *queue;
}

// Every answer, errors included, reaches the caller on the main queue.
void answerNotFound(HXImageCompletion completion) {
  DispatchQueue::main().async(
      [completion = std::move(completion)] { completion(nullptr, HXSDKError(HXErrorCode::ImageNotFound)); });
}

void deliverOnMain(HXImagePtr image, HXImageCompletion completion) {
  DispatchQueue::main().async(
      [image = std::move(image), completion = std::move(completion)] { completion(image, std::nullopt); });
}

// The text as a URL: unchanged when it is one, else percent-encoded; nullopt when neither.
std::optional<std::string> urlFromText(const std::string& text) {
  auto url = URLByPercentEncodingPath(text);
  if (!url || url->empty()) return std::nullopt;
  return url;
}

bool isScheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

// The URL's path, escapes decoded, as NSURL's relative path gives it: without query and
// fragment, and without scheme and authority when the text has them (even an empty host).
std::string relativePathOf(const std::string& url) {
  std::string_view path(url);
  path = path.substr(0, path.find_first_of("?#"));
  const auto authority = path.find("://");
  if (authority != std::string_view::npos && isScheme(path.substr(0, authority))) {
    const auto start = path.find('/', authority + 3);
    path = start == std::string_view::npos ? std::string_view() : path.substr(start);
  }
  return platform::percentDecode(path);
}

// "res/cr<path, "/" as "_">" in the application's resources; nullopt for a name no file
// can have.
std::optional<std::filesystem::path> resourceFileFor(const std::string& url) {
  const std::string name = "cr" + platform::replacingOccurrences(relativePathOf(url), "/", "_");
  if (name.find('\0') != std::string::npos) return std::nullopt;
  return platform::paths().appResourcesDirectory / "res" / name;
}

// The URL with "width", "height" (pixels) and "fitMode" after its own query items, before
// its fragment.
std::string sizedUrl(const std::string& url, const Url& parts, double pixelWidth, double pixelHeight) {
  const std::string items = "width=" + platform::formatShortest(pixelWidth) +
                            "&height=" + platform::formatShortest(pixelHeight) + "&fitMode=cover";
  const std::size_t fragment = parts.fragment() ? url.find('#') : std::string::npos;
  std::string head = url.substr(0, fragment);
  const std::string tail = fragment == std::string::npos ? std::string() : url.substr(fragment);
  if (!parts.query()) {
    head += "?";
  } else if (!parts.query()->empty()) {
    head += "&";
  }
  return head + items + tail;
}

// The data-set file of a URL for the current API key; nullopt without a usable key.
std::optional<std::string> dataSetFileFor(const std::string& url) {
  auto apiKey = HXServices::currentAPIKey();
  if (!apiKey) return std::nullopt;
  return HXDataSetPaths::pathForCachingUrl(url, *apiKey);
}

bool isUsableSize(platform::Size size) {
  return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0 && size.height >= 0;
}

// The stored image of a URL that is known to be valid.
void lookUpLocally(const std::string& url, HXImageCompletion completion) {
  auto file = dataSetFileFor(url);
  if (!file) {
    answerNotFound(completion);
    return;
  }
  auto image = platform::decodeImageFile(*file);
  if (!image) {
    if (auto resource = resourceFileFor(url)) image = platform::decodeImageFile(*resource);
  }
  if (image) {
    deliverOnMain(std::move(image), std::move(completion));
  } else {
    answerNotFound(completion);
  }
}

bool checkCompletion(const HXImageCompletion& completion, const char* operation) {
  if (completion) return true;
  platform::devLog(
      std::string("Invalid parameter not satisfying: completionHandler != nil in HXPngImageProvider ") +
          operation,
      platform::LogLevel::Error);
  return false;
}

}  // namespace

HXPngImageProvider::HXPngImageProvider() : HXImageProvider(AnswersItself{}) {}

void HXPngImageProvider::getImageFromUrlStringAsync(const std::string& text, platform::Size size,
                                                    HXImageCompletion completion) {
  if (!checkCompletion(completion, "getImageFromUrlStringAsync")) return;
  auto url = urlFromText(text);
  if (!url || !isUsableSize(size)) {
    answerNotFound(completion);
    return;
  }
  if (HXServices::currentOfflineMode()) {
    lookUpLocally(*url, std::move(completion));
    return;
  }
  auto parts = Url::parse(*url);
  if (!parts) {
    answerNotFound(completion);
    return;
  }
  std::string requested = *url;
  double scale = 1.0;
  if (size.width != 0 || size.height != 0) {
    scale = platform::MainScreen::scale();
    requested = sizedUrl(*url, *parts, size.width * scale, size.height * scale);
  }
  auto file = dataSetFileFor(requested);
  if (!file) {
    answerNotFound(completion);
    return;
  }
  sharedImageProviderQueue().async(
      [url = *url, requested, file = *file, scale, completion = std::move(completion)]() mutable {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
        HXDataProvider::downloadContentsOfURL(
            requested, file, std::nullopt,
            [url, file, scale, completion = std::move(completion)](auto, std::optional<HXError> error, auto) {
              if (error) {
                // A copy stored without size, or the application's resource, may serve.
                lookUpLocally(url, completion);
                return;
              }
              auto image = platform::decodeImageFile(file, scale);
              if (image) {
                deliverOnMain(std::move(image), completion);
              } else {
                answerNotFound(completion);
              }
            });
      });
}

void HXPngImageProvider::getLocalImageFromUrlStringAsync(const std::string& text,
                                                         HXImageCompletion completion) {
  if (!checkCompletion(completion, "getLocalImageFromUrlStringAsync")) return;
  auto url = urlFromText(text);
  if (!url) {
    answerNotFound(completion);
    return;
  }
  lookUpLocally(*url, std::move(completion));
}

}  // namespace corvella
