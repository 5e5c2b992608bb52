#pragma once
// A real mosquitto broker for one test, on 127.0.0.1 at a free port, speaking MQTT over
// TLS only. It has a certificate authority of its own (made with openssl for the test),
// a server certificate signed by it, and the test's access rules for clients without a
// user name (enforced by mosquitto's dynamic-security plugin, the broker's only way to
// refuse a subscription).
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mqtt/mqtt_session.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_certificates.h"

namespace corvella::testing {

// One rule of the dynamic-security plugin: `type` is one of its ACL types
// ("subscribePattern", "publishClientSend", "publishClientReceive", ...).
struct MqttAccessRule {
  std::string type;
  std::string topic;
  bool allow = false;
};

struct MqttBrokerOptions {
  // Rules for clients without a user name; what no rule covers is allowed.
  std::vector<MqttAccessRule> accessRules;
  // Whether clients without a user name may connect at all.
  bool allowAnonymous = true;
  // The names the server certificate is made out for.
  std::string serverNames = "DNS:localhost,IP:127.0.0.1";
  // Whether the broker saves its sessions (the persistent clients' subscriptions and
  // queued messages) when it stops and reads them back when it starts again (restart()).
  bool persistence = false;
};

class MqttTestBroker {
 public:
  // Starts the broker and waits (bounded) until it listens; a failure is a test failure,
  // and running() is then false.
  explicit MqttTestBroker(MqttBrokerOptions options = {});
  ~MqttTestBroker();
  MqttTestBroker(const MqttTestBroker&) = delete;
  MqttTestBroker& operator=(const MqttTestBroker&) = delete;

  bool running() const { return broker_ != nullptr; }
  int port() const { return port_; }
  const TempDir& folder() const { return folder_; }
  const TestCertificate& authority() const { return authority_; }
  // 127.0.0.1 at the broker's port, trusting the broker's authority.
  platform::MqttTransport transport() const;

  // Stops the broker as an administrator would (SIGTERM) and waits for its end.
  void stop();
  // Starts a stopped broker again on the same port, with the same certificates and rules
  // and, with persistence, the sessions it saved; waits (bounded) until it listens. A
  // failure is a test failure, and running() is then false.
  void restart();
  // Freezes the broker (SIGSTOP): the system still accepts connections and data for it,
  // but it reads and answers nothing until resume(). kill() ends it without a word.
  void suspend();
  void resume();
  void kill();

  // What the broker logged (connections, client ids, errors).
  std::string log() const;
  // Waits (bounded) until the log holds `text`.
  bool waitForLog(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  void start();
  // Starts mosquitto on port_; false when it did not come up (its output in lastLog_).
  bool launch();

  MqttBrokerOptions options_;
  TempDir folder_{"corvella-mqtt"};
  TestCertificate authority_;
  TestCertificate server_;
  std::filesystem::path rules_;
  std::filesystem::path plugin_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> broker_;
  std::string lastLog_;
};

}  // namespace corvella::testing
