/*
 * Builds a client TLS context that makes OpenSSL check the broker's chain and name, and interprets
 * the results. Each setup step that fails frees the context and returns a reason, so the caller
 * gets a fully configured context or none. During the handshake recordFailure() finds the caller's
 * verdict through the context and notes the failure there.
 */
#include "platform/mqtt/mqtt_tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace corvella::platform {
namespace {

bool isIpAddress(const std::string& host) {
  // Only whether the text parses matters; 16 bytes hold the larger, IPv6, form.
  unsigned char address[16];
  return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

int recordFailure(int ok, X509_STORE_CTX* store) {
  if (!ok) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* verdict = static_cast<CertificateVerdict*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (verdict && !verdict->failure) verdict->failure = X509_STORE_CTX_get_error(store);
  }
  // Handing back OpenSSL's own result keeps its decision; returning 1 after a failure would let
  // the handshake go on.
  return ok;
}

std::string openSslError() {
  char text[256] = "unknown error";
  if (unsigned long code = ERR_peek_last_error()) ERR_error_string_n(code, text, sizeof text);
  // Empties the thread's error queue so that a leftover entry is not taken for the cause of a
  // later failure.
  ERR_clear_error();
  return text;
}

}  // namespace

VerifiedTlsContext makeVerifiedTlsContext(const std::string& host,
                                          const std::optional<std::filesystem::path>& trusted,
                                          CertificateVerdict& verdict) {
  // OpenSSL reads an empty name as "check no name".
  if (host.empty()) return {nullptr, "no host to verify the certificate for"};
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) return {nullptr, "no TLS context: " + openSslError()};
  auto fail = [&](std::string why) {
    SSL_CTX_free(context);
    return VerifiedTlsContext{nullptr, std::move(why)};
  };
  if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) return fail("TLS 1.2: " + openSslError());
  if (trusted) {
    if (SSL_CTX_load_verify_locations(context, trusted->c_str(), nullptr) != 1)
      return fail("cannot load the trusted certificates in " + trusted->string() + ": " + openSslError());
  } else if (SSL_CTX_set_default_verify_paths(context) != 1) {
    return fail("cannot load the system's trusted certificates: " + openSslError());
  }
  X509_VERIFY_PARAM* param = SSL_CTX_get0_param(context);
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // Certificates list IP addresses apart from DNS names, and OpenSSL matches each kind through its
  // own parameter.
  int named = isIpAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                                : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
  if (named != 1) return fail("cannot check certificates for the host \"" + host + "\"");
  SSL_CTX_set_app_data(context, &verdict);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, recordFailure);
  return {context, {}};
}

bool isHostMismatch(long verifyResult) {
  return verifyResult == X509_V_ERR_HOSTNAME_MISMATCH || verifyResult == X509_V_ERR_IP_ADDRESS_MISMATCH;
}

std::string verifyResultText(long verifyResult) { return X509_verify_cert_error_string(verifyResult); }

}  // namespace corvella::platform
