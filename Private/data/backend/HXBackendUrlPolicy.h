#pragma once
// Which backend URLs the SDK accepts from outside (the gateway's list of regional
// backends, the list stored from an earlier run): such a backend later receives the
// session and access tokens, so only an https URL whose host is the service's domain or
// lies below it is taken. Tests that run backends on loopback allow plain http to
// 127.0.0.1, ::1 and localhost in the installed services (HXServices).
#include <string>
#include <vector>

namespace corvella {

bool HXIsAcceptableBackendUrl(const std::string& url);
// The acceptable URLs of `urls`, in their order.
std::vector<std::string> HXAcceptableBackendUrls(const std::vector<std::string>& urls);

}  // namespace corvella
