#pragma once
// The TLS context of one MQTT connection: TLS 1.2 or later; the broker's certificate chain
// verified against the trusted authorities; the certificate checked to be made out for
// the host (by OpenSSL's host and IP address matching, no partial wildcards). The context
// has no setting that turns either check off.
#include <filesystem>
#include <optional>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace corvella::platform {

// The first failure OpenSSL reported while it verified the broker's certificate. Written
// on the connection's network thread during the handshake, read there after it.
struct CertificateVerdict {
  std::optional<long> failure;
};

struct VerifiedTlsContext {
  SSL_CTX* context = nullptr;  // owned by the caller (SSL_CTX_free); null on failure
  std::string error;           // why there is none
};

// `trusted`: a PEM file of authorities; none: the system's store. Verification failures go
// to `verdict`, which must outlive the context.
VerifiedTlsContext makeVerifiedTlsContext(const std::string& host,
                                          const std::optional<std::filesystem::path>& trusted,
                                          CertificateVerdict& verdict);

// Whether a verification result says the certificate names another host.
bool isHostMismatch(long verifyResult);
// OpenSSL's text for a verification result.
std::string verifyResultText(long verifyResult);

}  // namespace corvella::platform
