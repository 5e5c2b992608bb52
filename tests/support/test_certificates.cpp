/*
 * Creates key and certificate files by running the openssl command as a child process. An
 * authority takes one self-signing command; a server certificate takes two, a request with a new
 * key and then the signing of that request with the authority's key. The authority's files must
 * therefore exist first. A failing command throws, so returned paths mean that openssl reported
 * success.
 */
#include "tests/support/test_certificates.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "tests/support/child_process.h"

namespace corvella::testing {
namespace {

void runOpenssl(const std::vector<std::string>& arguments) {
  ChildProcess openssl("openssl", arguments);
  std::optional<int> status = openssl.waitForExit(std::chrono::seconds(30));
  // An empty optional also differs from 0, so a command that gives no exit status within the 30
  // seconds counts as failed.
  if (status != 0) throw std::runtime_error("openssl " + arguments.front() + " failed:\n" + openssl.output());
}

// Shared by both kinds of request. "-nodes" leaves the key unencrypted, so openssl asks for no
// passphrase.
const std::vector<std::string> kNewKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"};

}  // namespace

TestCertificate makeTestCertificateAuthority(const std::filesystem::path& folder, const std::string& name) {
  TestCertificate authority{folder / (name + ".crt"), folder / (name + ".key")};
  // "-x509" makes `req` write a self-signed certificate instead of a signing request.
  std::vector<std::string> arguments{"req", "-x509"};
  arguments.insert(arguments.end(), kNewKey.begin(), kNewKey.end());
  arguments.insert(arguments.end(), {"-keyout", authority.key.string(), "-out",
                                     authority.certificate.string(), "-days", "2", "-subj", "/CN=" + name});
  runOpenssl(arguments);
  return authority;
}

TestCertificate makeTestServerCertificate(const TestCertificate& authority,
                                          const std::filesystem::path& folder, const std::string& name,
                                          const std::string& subjectAltNames) {
  TestCertificate server{folder / (name + ".crt"), folder / (name + ".key")};
  std::filesystem::path request = folder / (name + ".csr");
  std::filesystem::path extensions = folder / (name + ".ext");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before openssl reads it.
  std::ofstream(extensions) << "subjectAltName=" << subjectAltNames << "\n"
                            << "basicConstraints=CA:FALSE\n"
                            << "keyUsage=digitalSignature\n"
                            << "extendedKeyUsage=serverAuth\n";
  std::vector<std::string> arguments{"req"};
  arguments.insert(arguments.end(), kNewKey.begin(), kNewKey.end());
  // A common name that is no host name: only the subject alternative names can match.
  arguments.insert(arguments.end(), {"-keyout", server.key.string(), "-out", request.string(), "-subj",
                                     "/CN=Corvella test server"});
  runOpenssl(arguments);
  runOpenssl({"x509", "-req", "-in", request.string(), "-CA", authority.certificate.string(), "-CAkey",
              authority.key.string(), "-days", "2", "-extfile", extensions.string(), "-out",
              server.certificate.string()});
  return server;
}

}  // namespace corvella::testing
