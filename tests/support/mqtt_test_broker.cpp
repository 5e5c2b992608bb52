#include "tests/support/mqtt_test_broker.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace corvella::testing {
namespace {

constexpr std::chrono::seconds kStartLimit{10};
constexpr std::chrono::seconds kStopLimit{10};
constexpr int kStartAttempts = 5;

// A port no socket on 127.0.0.1 uses right now. Another process may take it before the
// broker does; the broker then says so and is started again on another one.
int freeLoopbackPort() {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(s);
  return port;
}

// mosquitto lives in an sbin folder, which a plain user's PATH may lack.
std::string mosquittoProgram() {
  std::string folders = std::getenv("PATH") ? std::getenv("PATH") : "";
  folders += ":/usr/sbin:/usr/local/sbin";
  std::stringstream list(folders);
  for (std::string folder; std::getline(list, folder, ':');) {
    std::filesystem::path candidate = std::filesystem::path(folder) / "mosquitto";
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "mosquitto";
}

// The plugin ships with the broker, in the library folder of the system's architecture.
std::filesystem::path dynamicSecurityPlugin() {
  for (const char* folder : {"/usr/lib", "/usr/local/lib"}) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      std::filesystem::path candidate = entry.path() / "mosquitto_dynamic_security.so";
      if (std::filesystem::exists(candidate, ignored)) return candidate;
    }
    std::filesystem::path direct = std::filesystem::path(folder) / "mosquitto_dynamic_security.so";
    if (std::filesystem::exists(direct, ignored)) return direct;
  }
  throw std::runtime_error("mosquitto's dynamic-security plugin is not installed");
}

// The plugin's configuration: clients without a user name get the test's rules, and
// whatever no rule covers is allowed.
std::string dynamicSecurityConfig(const std::vector<MqttAccessRule>& rules) {
  nlohmann::json acls = nlohmann::json::array();
  for (const auto& rule : rules)
    acls.push_back({{"acltype", rule.type}, {"topic", rule.topic}, {"priority", 0}, {"allow", rule.allow}});
  nlohmann::json config = {
      {"defaultACLAccess",
       {{"publishClientSend", true},
        {"publishClientReceive", true},
        {"subscribe", true},
        {"unsubscribe", true}}},
      {"clients", nlohmann::json::array()},
      {"roles", {{{"rolename", "test-rules"}, {"acls", acls}}}},
      {"groups",
       {{{"groupname", "anonymous"},
         {"roles", {{{"rolename", "test-rules"}}}},
         {"clients", nlohmann::json::array()}}}},
      {"anonymousGroup", "anonymous"},
  };
  return config.dump(2);
}

// Started as root, mosquitto changes to the user "mosquitto", which cannot read the test's
// files; it stays the user that starts it when told to be that user.
std::string currentUserName() {
  const passwd* user = ::getpwuid(::geteuid());
  return user ? user->pw_name : "";
}

}  // namespace

MqttTestBroker::MqttTestBroker(MqttBrokerOptions options) : options_(std::move(options)) {
  try {
    start();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "the MQTT test broker could not be prepared: " << e.what();
  }
}

MqttTestBroker::~MqttTestBroker() { kill(); }

void MqttTestBroker::start() {
  authority_ = makeTestCertificateAuthority(folder_.path(), "corvella-test-ca");
  server_ = makeTestServerCertificate(authority_, folder_.path(), "broker", options_.serverNames);
  rules_ = folder_.write("dynamic-security.json", dynamicSecurityConfig(options_.accessRules));
  plugin_ = dynamicSecurityPlugin();
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    port_ = freeLoopbackPort();
    if (launch()) return;
    if (lastLog_.find("Address already in use") == std::string::npos) break;
  }
  ADD_FAILURE() << "the MQTT test broker did not start:\n" << lastLog_;
}

void MqttTestBroker::restart() {
  if (broker_) return;
  // The port of the stopped broker may still be held by its closing connections for a
  // moment; mosquitto reuses listening addresses, so a few attempts suffice.
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (launch()) return;
    if (lastLog_.find("Address already in use") == std::string::npos) break;
  }
  ADD_FAILURE() << "the MQTT test broker did not start again on port " << port_ << ":\n" << lastLog_;
}

bool MqttTestBroker::launch() {
  std::ostringstream config;
  if (std::string user = currentUserName(); !user.empty()) config << "user " << user << "\n";
  config << "per_listener_settings false\n"
         << "allow_anonymous " << (options_.allowAnonymous ? "true" : "false") << "\n"
         << "plugin " << plugin_.string() << "\n"
         << "plugin_opt_config_file " << rules_.string() << "\n";
  if (options_.persistence)
    config << "persistence true\n"
           << "persistence_location " << folder_.path().string() << "/\n";
  else
    config << "persistence false\n";
  config << "log_dest stderr\n"
         << "set_tcp_nodelay true\n"  // acknowledgements go out at once, as the SDK's client sends them
         << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
         << "listener " << port_ << " 127.0.0.1\n"
         << "cafile " << authority_.certificate.string() << "\n"
         << "certfile " << server_.certificate.string() << "\n"
         << "keyfile " << server_.key.string() << "\n";
  std::filesystem::path file = folder_.write("mosquitto.conf", config.str());
  auto broker =
      std::make_unique<ChildProcess>(mosquittoProgram(), std::vector<std::string>{"-c", file.string()});
  if (broker->waitForOutput(" running", kStartLimit)) {
    broker_ = std::move(broker);
    return true;
  }
  lastLog_ = broker->output();
  return false;
}

platform::MqttTransport MqttTestBroker::transport() const {
  return {"127.0.0.1", port_, authority_.certificate};
}

void MqttTestBroker::stop() {
  if (!broker_) return;
  broker_->signal(SIGTERM);
  if (!broker_->waitForExit(kStopLimit)) ADD_FAILURE() << "the MQTT test broker did not stop:\n" << log();
  lastLog_ = broker_->output();
  broker_.reset();
}

void MqttTestBroker::suspend() {
  if (broker_) broker_->signal(SIGSTOP);
}

void MqttTestBroker::resume() {
  if (broker_) broker_->signal(SIGCONT);
}

void MqttTestBroker::kill() {
  if (!broker_) return;
  lastLog_ = broker_->output();
  broker_.reset();  // SIGKILL, and reaped
}

std::string MqttTestBroker::log() const { return broker_ ? broker_->output() : lastLog_; }

bool MqttTestBroker::waitForLog(std::string_view text, std::chrono::milliseconds limit) {
  return broker_ && broker_->waitForOutput(text, limit);
}

}  // namespace corvella::testing
