#pragma once
// Certificates for one test, made with the openssl command: a certificate authority of the
// test's own and server certificates it signs. Keys are EC P-256, valid for two days.
#include <filesystem>
#include <string>

namespace corvella::testing {

struct TestCertificate {
  std::filesystem::path certificate;  // PEM
  std::filesystem::path key;          // PEM, unencrypted
};

// A new authority called `name`, its files in `folder`. Throws when openssl fails.
TestCertificate makeTestCertificateAuthority(const std::filesystem::path& folder, const std::string& name);

// A server certificate signed by `authority` and made out for `subjectAltNames` (openssl's
// form: "DNS:localhost,IP:127.0.0.1"), its files in `folder` named after `name`. Throws
// when openssl fails.
TestCertificate makeTestServerCertificate(const TestCertificate& authority,
                                          const std::filesystem::path& folder, const std::string& name,
                                          const std::string& subjectAltNames);

}  // namespace corvella::testing
