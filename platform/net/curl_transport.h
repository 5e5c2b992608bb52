#pragma once
// HTTP transfers on libcurl. One process-wide transfer thread drives a curl multi
// handle for every session; handlers of a transfer's events run on that thread and
// must hand work on quickly (sessions post to their callback queues).
//
// Behaviour chosen to match the phone platform's URL loading:
// - a request's time-out is an idle interval: the connection must be made within it and
//   the transfer fails (TimedOut) once no byte moved for that long, however long the whole
//   transfer takes, so large downloads finish. A request's total time-out, when it sets
//   one, bounds the whole transfer, redirects included, so that a server dripping bytes
//   cannot hold it open for ever;
// - only http and https are spoken: other schemes fail with UnsupportedURL, URLs with a
//   control character (NUL, CR, LF ...) with BadURL, header values with CR, LF or NUL
//   with Unknown, all before any connection is made;
// - redirects (301, 302, 303, 307, 308; at most 16) are followed to http and https URLs
//   only, and the final URL is reported; the body of a followed redirect is never handed
//   on; credential fields (kCredentialHeaderNames and the request's credentialHeaders)
//   are not sent on once a redirect leads to another origin;
// - "." and ".." path segments go out as written, never resolved on the way;
// - compressed answers are decoded (any encoding libcurl supports); bodies are bounded
//   by the session's maxResponseBytes and maxDecompressionRatio (DataLengthExceedsMaximum);
// - no status is treated as a failure: 304 and 4xx/5xx answers arrive with their body;
// - header fields go out exactly as given (If-Modified-Since included); a body is sent
//   with an empty "Expect:" so libcurl does not wait for "100 Continue";
// - cookies live in memory, shared by every session of the process;
// - a transfer counts as outstanding work of the worker pool until its outcome has been
//   handed on, so a test that settles waits for it;
// - transport failures are HXURLErrorDomain errors with the platform's codes.
#include <memory>

#include "platform/net/http.h"

namespace corvella::platform {

class CurlTransport final : public HttpTransport {
 public:
  // The process's transport; its thread starts on first use and lives as long as the process.
  static std::shared_ptr<CurlTransport> shared();

  std::shared_ptr<HttpTask> start(HttpRequest, const HttpSessionConfig&, HttpTransferSink) override;

  struct Engine;

 private:
  explicit CurlTransport(Engine* engine) : engine_(engine) {}
  Engine* engine_;
};

}  // namespace corvella::platform
