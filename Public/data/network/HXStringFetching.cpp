/*
 * Makes the data provider's asynchronous fetch a blocking one. The caller starts the request and
 * waits on a semaphore; the completion stores body, error and answer in a shared Outcome and
 * signals, and the caller then copies them out and decodes the body to UTF-8 text. The completion
 * must run on another queue than the waiting thread's, which is why the callback queue is refused
 * first.
 */
#include "Public/data/network/HXStringFetching.h"

#include "Private/data/backend/HXDataProvider.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/semaphore.h"
#include "platform/foundation/log.h"
#include "platform/foundation/mutex.h"
#include "platform/foundation/text.h"

namespace corvella {

namespace {

std::optional<std::string> decode(const HXDataProvider::Bytes& bytes, HXStringEncoding encoding) {
  std::string raw(bytes.begin(), bytes.end());
  switch (encoding) {
    case HXStringEncoding::UTF8:
      if (!corvella::platform::isValidUtf8(raw)) return std::nullopt;
      return raw;
    case HXStringEncoding::ASCII:
      for (unsigned char c : raw) {
        // ASCII ends at 0x7F, so one higher byte rejects the whole body.
        if (c > 0x7F) return std::nullopt;
      }
      return raw;
    case HXStringEncoding::ISOLatin1: {
      std::string text;
      for (unsigned char c : raw) {
        if (c < 0x80) {
          text += static_cast<char>(c);
        } else {
          // Latin-1 byte values equal the code points, so each byte from 0x80 up becomes two UTF-8
          // bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
          text += static_cast<char>(0xC0 | (c >> 6));
          text += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
      return text;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> hx_stringWithContentsOfURL(
    const std::string& url, const std::optional<corvella::platform::WallTime>& ifModifiedSince,
    HXStringEncoding encoding, std::optional<HXError>* error,
    std::optional<corvella::platform::HttpResponse>* response, std::chrono::milliseconds timeout) {
  if (HXDataProvider::urlSessionForDataProvider().callbackQueue().isCurrent()) {
    corvella::platform::devLog(
        "hx_stringWithContentsOfURL called on the data provider's callback queue: refused",
        corvella::platform::LogLevel::Error);
    if (error)
      *error = corvella::platform::urlError(HXURLError::Unknown, url,
                                            "called on the callback queue of the answer");
    return std::nullopt;
  }
  struct Outcome {
    platform::Mutex mutex;  // body, error, response
    std::optional<HXDataProvider::Bytes> body CORVELLA_GUARDED_BY(mutex);
    std::optional<HXError> error CORVELLA_GUARDED_BY(mutex);
    std::optional<corvella::platform::HttpResponse> response CORVELLA_GUARDED_BY(mutex);
    corvella::platform::Semaphore done{0};
  };
  // Shared with the completion because after a time-out this function returns while the completion
  // may still write; a local object would be gone by then.
  auto outcome = std::make_shared<Outcome>();
  HXDataProvider::dataWithContentsOfURLIfModifiedSinceAsDate(
      url, ifModifiedSince, std::nullopt, [outcome](auto body, auto fetchError, auto answer) {
        {
          platform::MutexLock lock(outcome->mutex);
          outcome->body = std::move(body);
          outcome->error = std::move(fetchError);
          outcome->response = std::move(answer);
        }
        // Signalled after the fields are stored and the lock released, so the woken caller finds
        // them complete.
        outcome->done.signal();
      });
  if (!outcome->done.wait(timeout)) {
    if (error) *error = corvella::platform::urlError(HXURLError::TimedOut, url, "no answer in time");
    return std::nullopt;
  }
  platform::MutexLock lock(outcome->mutex);
  // Copied whatever the outcome, so an old error in the caller's variable is replaced, by an empty
  // one if the fetch reported none. A body that fails to decode therefore gives nullopt without an
  // error of its own.
  if (error) *error = outcome->error;
  if (response) *response = outcome->response;
  if (!outcome->body) return std::nullopt;
  return decode(*outcome->body, encoding);
}

std::optional<std::string> hx_stringWithContentsOfURL(const std::string& url, HXStringEncoding encoding,
                                                      std::optional<HXError>* error) {
  return hx_stringWithContentsOfURL(url, std::nullopt, encoding, error, nullptr);
}

}  // namespace corvella
