#pragma once
// A conditional download of a sync URL into the data set's file that puts what arrives
// in place only when the caller accepts it: the answer lands beside the file first, and
// content the caller refuses (not JSON, not the kind of document asked for) is deleted
// there, so a good stored copy is never overwritten by a bad one.
//
// The request is conditional on the stored file's Last-Modified (left out when that file
// came from another URL), as a download straight into the file would be. Callers make
// sure one download per URL runs at a time: the file beside the target has one writer.
#include <functional>
#include <string>
#include <string_view>

namespace corvella {

class HXCheckedDownload {
 public:
  enum class Result {
    // No answer, an HTTP error, a status from 300 to 399 other than 304, or no room for it.
    Failed,
    // 304: the stored file is current.
    NotModified,
    // The answer came but `accept` refused it; the stored file is as it was.
    Refused,
    // `accept` took the answer; it is the stored file now.
    Accepted,
  };
  // Takes the downloaded bytes; true when they are usable (the caller keeps what it read).
  using Accept = std::function<bool(std::string_view bytes)>;

  // `completion` runs once, on the HTTP layer's callback queue (at once on the calling
  // thread when the data set has no place for the file).
  static void download(const std::string& url, const std::string& dataSetId, Accept accept,
                       std::function<void(Result)> completion);
};

}  // namespace corvella
