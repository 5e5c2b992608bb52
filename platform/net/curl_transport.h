#pragma once
// HTTP transfers on libcurl. One process-wide transfer thread drives a curl multi
// handle for every session; handlers of a transfer's events run on that thread and
// must hand work on quickly (sessions post to their callback queues).
//
// Behaviour chosen to match the phone platform's URL loading:
// - time-outs are idle intervals (connect time-out plus a low-speed limit of one byte
//   per interval), never a limit on the whole transfer, so large downloads finish;
// - redirects are followed and the final URL is reported; the body of a followed
//   redirect is never handed on;
// - compressed answers are decoded (any encoding libcurl supports);
// - no status is treated as a failure: 304 and 4xx/5xx answers arrive with their body;
// - header fields go out exactly as given (If-Modified-Since included); a body is sent
//   with an empty "Expect:" so libcurl does not wait for "100 Continue";
// - cookies live in memory, shared by every session of the process;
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
