#pragma once
// Blocking text fetches through the SDK's HTTP data provider, for applications.
//
// They block the calling thread until the answer is there, or until `timeout` of the
// platform clock passed, whichever comes first (then they fail with a time-out error;
// the late answer is dropped). Called on the data provider's callback queue, where the
// answer could never be delivered, they fail at once instead of hanging. On the main
// thread they stall the user interface for the length of the request.
#include <chrono>
#include <optional>
#include <string>

#include "Public/data/base/HXError.h"
#include "platform/dispatch/clock.h"
#include "platform/foundation/export.h"
#include "platform/net/http.h"

namespace corvella {

enum class HXStringEncoding { UTF8, ASCII, ISOLatin1 };

inline constexpr std::chrono::seconds HXStringFetchDefaultTimeout{90};

// GET of `url` (with "If-Modified-Since" when a date is given). Returns the body decoded
// with `encoding` (nullopt without a body or when it is not valid in that encoding); the
// error and the answer go to the out-parameters the caller gives.
CORVELLA_EXPORT std::optional<std::string> hx_stringWithContentsOfURL(
    const std::string& url, const std::optional<corvella::platform::WallTime>& ifModifiedSince,
    HXStringEncoding encoding, std::optional<HXError>* error,
    std::optional<corvella::platform::HttpResponse>* response,
    std::chrono::milliseconds timeout = HXStringFetchDefaultTimeout);
CORVELLA_EXPORT std::optional<std::string> hx_stringWithContentsOfURL(const std::string& url,
                                                                      HXStringEncoding encoding,
                                                                      std::optional<HXError>* error);

}  // namespace corvella
