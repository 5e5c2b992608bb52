// The MQTT session against a real mosquitto broker over TLS on loopback: the round trip,
// certificate checks, persistent sessions, the broker going away, refused subscriptions,
// payloads over the limit and operations asked out of turn.
#include "platform/mqtt/mqtt_session.h"

#include <gtest/gtest.h>

#include "platform/dispatch/dispatch_queue.h"
#include "platform/mqtt/mqtt_client_id.h"
#include "platform/mqtt/mqtt_error.h"
#include "tests/platform/mqtt/session_recorder.h"
#include "tests/support/mqtt_test_broker.h"
#include "tests/support/mqtt_test_publisher.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_platform.h"

using namespace corvella::platform;
using namespace corvella::testing;

namespace {

// Runs sessions against a test broker and reads the outcome from two sides: an answer object
// catches the completion of one operation, and a recorder set as the delegate collects events and
// messages. Session, answers and recorder share one serial queue, so the tests can also check that
// callbacks came on it. Events are read by index in order of arrival, with the outcome of a
// recorder's first connect at 0. Where a test expects something not to arrive, it first waits for
// something later that does.
std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Takes the optional as it is, so a check can stream it whether or not an error came.
std::string describe(const std::optional<HXError>& error) {
  return error ? error->description() : "no error";
}

// Members are built in the order declared and destroyed in reverse: the recorder needs the queue
// to exist first, and both go while the platform and the environment still stand. Sessions and
// brokers local to a test are gone before any of them.
class MqttSessionTest : public ::testing::Test {
 protected:
  // Connects and waits for the broker to accept.
  void connect(MqttSession& session, const MqttTransport& transport, bool cleanSession = true) {
    // The ASSERT macros return without a value, so a helper that uses them has to be void, and a
    // failure leaves the helper, not the test that called it.
    ConnectAnswer answer(queue);
    session.connect(transport, cleanSession, answer.handler());
    ASSERT_TRUE(answer.wait());
    ASSERT_FALSE(answer.get<0>()) << describe(answer.get<0>());
  }
  // Asks for QoS 2, the highest, so the subscription lowers no message: one published at QoS 1
  // arrives at 1, one published at 2 arrives at 2.
  void subscribe(MqttSession& session, const std::string& topic) {
    SubscribeAnswer answer(queue);
    session.subscribe(topic, MqttQos::ExactlyOnce, answer.handler());
    ASSERT_TRUE(answer.wait());
    ASSERT_FALSE(answer.get<0>()) << describe(answer.get<0>());
  }
  // Waits for the answer and checks no error. It also serves sessions whose connection is already
  // refused or ended, since a close with nothing to close is answered too.
  void close(MqttSession& session) {
    CloseAnswer answer(queue);
    session.close(answer.handler());
    ASSERT_TRUE(answer.wait());
  }
  // Every session made here reports to the fixture's one recorder, so event indexes and message
  // counts run on across sessions and reconnects within a test.
  std::unique_ptr<MqttSession> makeSession() {
    auto session = std::make_unique<MqttSession>(queue);
    session->setDelegate(recorder);
    return session;
  }
  // Looks only at what has arrived so far and does not wait. A false result proves something only
  // after a message published later has been seen.
  bool received(const std::string& topic) const {
    for (const auto& message : recorder->messages())
      if (message.topic == topic) return true;
    return false;
  }

  TestEnvironment environment;  // the user defaults that keep the installation's client id
  TestPlatform platform;
  std::shared_ptr<DispatchQueue> queue = DispatchQueue::makeSerial("com.corvella.test.mqtt-client");
  std::shared_ptr<SessionRecorder> recorder = std::make_shared<SessionRecorder>(queue);
};

TEST_F(MqttSessionTest, ExactlyOnceRoundTripOverVerifiedTls) {
  MqttTestBroker broker;
  ASSERT_TRUE(broker.running());
  auto session = makeSession();

  // Uses an answer object directly instead of the connect helper, because its call count and queue
  // are checked at the end of the test.
  ConnectAnswer connected(queue);
  session->connect(broker.transport(), true, connected.handler());
  ASSERT_TRUE(connected.wait());
  EXPECT_FALSE(connected.get<0>()) << describe(connected.get<0>());
  auto first = recorder->waitForEvent(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->event, MqttSessionEvent::Connected);
  EXPECT_FALSE(first->error);
  // The broker knows the client by the installation's id.
  EXPECT_EQ(session->clientId(), mqttInstallationClientId());
  EXPECT_TRUE(broker.waitForLog(" as " + session->clientId())) << broker.log();

  // Both subscriptions are asked before either is answered, so each answer has to find its way
  // back to its own request.
  SubscribeAnswer rooms(queue), desks(queue);
  session->subscribe("venue/+/rooms/#", MqttQos::ExactlyOnce, rooms.handler());
  session->subscribe("venue/+/desks/#", MqttQos::ExactlyOnce, desks.handler());
  ASSERT_TRUE(rooms.wait());
  ASSERT_TRUE(desks.wait());
  EXPECT_FALSE(rooms.get<0>()) << describe(rooms.get<0>());
  // The second value of the answer is the QoS the broker granted, here the full 2 that was asked
  // for.
  EXPECT_EQ(rooms.get<1>(), 2);
  EXPECT_EQ(desks.get<1>(), 2);

  MqttTestPublisher publisher(broker);
  publisher.publish("venue/v1/rooms/r1/occupancy", R"({"id":"r1","properties":{"nrOfPeople":3}})", 2);
  ASSERT_TRUE(recorder->waitForMessages(1));
  auto message = recorder->messages().front();
  EXPECT_EQ(message.topic, "venue/v1/rooms/r1/occupancy");
  EXPECT_EQ(text(message.payload), R"({"id":"r1","properties":{"nrOfPeople":3}})");
  EXPECT_EQ(message.qos, 2);
  EXPECT_FALSE(message.retained);

  UnsubscribeAnswer left(queue);
  session->unsubscribe("venue/+/rooms/#", left.handler());
  ASSERT_TRUE(left.wait());
  EXPECT_FALSE(left.get<0>()) << describe(left.get<0>());
  // The broker routes in order: when the desk message arrives, the room message published
  // before it would have arrived too, had the subscription still been there.
  publisher.publish("venue/v1/rooms/r1/occupancy", "after unsubscribing", 2);
  publisher.publish("venue/v1/desks/d1/availability", "still subscribed", 2);
  ASSERT_TRUE(recorder->waitForMessageOn("venue/v1/desks/d1/availability"));
  // Two messages: the first room message and the desk message. A third would be the one published
  // after unsubscribing.
  EXPECT_EQ(recorder->messages().size(), 2u);

  CloseAnswer closed(queue);
  session->close(closed.handler());
  ASSERT_TRUE(closed.wait());
  auto second = recorder->waitForEvent(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->event, MqttSessionEvent::ConnectionClosed);
  EXPECT_FALSE(second->error);

  EXPECT_EQ(recorder->offQueueCalls(), 0);
  // Counted only after the connection has closed, so a handler called a second time at any earlier
  // step shows up here.
  for (int calls : {connected.calls(), rooms.calls(), desks.calls(), left.calls(), closed.calls()})
    EXPECT_EQ(calls, 1);
  for (bool onQueue :
       {connected.onQueue(), rooms.onQueue(), desks.onQueue(), left.onQueue(), closed.onQueue()})
    EXPECT_TRUE(onQueue);
}

TEST_F(MqttSessionTest, BrokersThatFailVerificationAreRefusedWithAClearError) {
  struct Case {
    const char* what;
    std::string serverNames;
    enum class Trust { OtherAuthority, SystemStore, BrokersAuthority } trust;
    std::int64_t code;
    const char* says;
  };
  const Case cases[] = {
      {"an authority the client does not trust", "DNS:localhost,IP:127.0.0.1", Case::Trust::OtherAuthority,
       HXMQTTError::CertificateUntrusted, "is not trusted"},
      {"the system's store, which lacks the test's authority", "DNS:localhost,IP:127.0.0.1",
       Case::Trust::SystemStore, HXMQTTError::CertificateUntrusted, "is not trusted"},
      {"a certificate made out for another host", "DNS:broker.other.example", Case::Trust::BrokersAuthority,
       HXMQTTError::CertificateHostMismatch, "is made out for another host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MqttBrokerOptions options;
    options.serverNames = c.serverNames;
    MqttTestBroker broker(options);
    ASSERT_TRUE(broker.running());
    // Each case changes its own transport. The host mismatch case uses it as the broker hands it
    // out, trusting the broker's authority.
    MqttTransport transport = broker.transport();
    if (c.trust == Case::Trust::OtherAuthority)
      transport.trustedCertificates =
          makeTestCertificateAuthority(broker.folder().path(), "other-ca").certificate;
    // With no certificates of its own, the transport falls back on the system's store.
    if (c.trust == Case::Trust::SystemStore) transport.trustedCertificates.reset();

    // Hides the fixture's recorder, so that index 0 below is this case's event and not one left by
    // the case before.
    auto recorder = std::make_shared<SessionRecorder>(queue);
    MqttSession session(queue);
    session.setDelegate(recorder);
    ConnectAnswer answer(queue);
    session.connect(transport, true, answer.handler());
    ASSERT_TRUE(answer.wait());
    auto error = answer.get<0>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, HXMQTTErrorDomain);
    EXPECT_EQ(error->code, c.code) << error->description();
    std::string description = error->stringInfo(HXErrorDescriptionKey).value_or("");
    EXPECT_NE(description.find(c.says), std::string::npos) << description;
    // The description has to name host and port, so that a log line alone tells which broker was
    // refused.
    EXPECT_NE(description.find("127.0.0.1:" + std::to_string(broker.port())), std::string::npos)
        << description;
    EXPECT_TRUE(error->integerInfo(HXMQTTVerifyResultKey));
    auto event = recorder->waitForEvent(0);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->event, MqttSessionEvent::ConnectionError);
    // The delegate is told the same error as the connect handler, not a more general one.
    EXPECT_EQ(event->error, error);
  }
}

TEST_F(MqttSessionTest, ABrokerRefusingTheConnectionSaysWhy) {
  MqttBrokerOptions options;
  // The TLS handshake still succeeds. The broker turns the client down afterwards, in its reply to
  // the MQTT connect, so the outcome is ConnectionRefused and not the ConnectionError of a failed
  // verification.
  options.allowAnonymous = false;
  MqttTestBroker broker(options);
  ASSERT_TRUE(broker.running());
  auto session = makeSession();
  ConnectAnswer refused(queue);
  session->connect(broker.transport(), true, refused.handler());
  ASSERT_TRUE(refused.wait());
  ASSERT_TRUE(refused.get<0>());
  EXPECT_EQ(refused.get<0>()->code, HXMQTTError::ConnectionRefused);
  EXPECT_EQ(refused.get<0>()->integerInfo(HXMQTTConnackCodeKey), 5);  // not authorised
  auto event = recorder->waitForEvent(0);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->event, MqttSessionEvent::ConnectionRefused);
  EXPECT_EQ(event->error, refused.get<0>());
  // Closing after a refusal must neither answer the connect again nor add a ConnectionClosed
  // event: the count stays at the one refusal.
  close(*session);
  EXPECT_EQ(refused.calls(), 1);
  EXPECT_EQ(recorder->events().size(), 1u);
}

TEST_F(MqttSessionTest, PersistentSessionReceivesWhatWasPublishedWhileAway) {
  MqttTestBroker broker;
  ASSERT_TRUE(broker.running());
  MqttTestPublisher publisher(broker);
  {
    auto session = makeSession();
    // False asks for a session that the broker keeps, with its subscriptions, after the client
    // disconnects.
    connect(*session, broker.transport(), false);
    subscribe(*session, "alerts/#");
    close(*session);
  }
  publisher.publish("alerts/while-away", "1", 2);
  // The broker must hold the message before the client returns. Otherwise it could arrive live on
  // the new connection and prove nothing about the stored session.
  ASSERT_TRUE(publisher.waitUntilDelivered());
  // Another session object of this installation: only the broker's stored session, found
  // by the client id, can bring the message; nothing subscribes again.
  auto session = makeSession();
  connect(*session, broker.transport(), false);
  ASSERT_TRUE(recorder->waitForMessageOn("alerts/while-away"));

  // The same session object again.
  close(*session);
  // At QoS 1 this time: the broker queues messages of QoS 1 and 2 for an absent persistent client.
  publisher.publish("alerts/second", "2", 1);
  ASSERT_TRUE(publisher.waitUntilDelivered());
  connect(*session, broker.transport(), false);
  ASSERT_TRUE(recorder->waitForMessageOn("alerts/second"));

  // A clean session starts afresh: the marker published after the new subscription
  // arrives, the message kept for the old session never does.
  close(*session);
  publisher.publish("alerts/dropped", "3", 2);
  ASSERT_TRUE(publisher.waitUntilDelivered());
  // A clean connect discards the stored subscription along with the queued message, so the test
  // has to subscribe again to receive the marker.
  connect(*session, broker.transport(), true);
  subscribe(*session, "alerts/#");
  publisher.publish("alerts/marker", "4", 2);
  ASSERT_TRUE(recorder->waitForMessageOn("alerts/marker"));
  EXPECT_FALSE(received("alerts/dropped"));
  // The three are while-away, second and marker. A message delivered again after a reconnect would
  // raise the count.
  EXPECT_EQ(recorder->messages().size(), 3u);
}

TEST_F(MqttSessionTest, StoppingTheBrokerEndsTheConnectionWithAnError) {
  MqttTestBroker broker;
  ASSERT_TRUE(broker.running());
  auto session = makeSession();
  connect(*session, broker.transport());
  broker.stop();
  // Index 0 is the Connected event from the helper's connect, so the end of the connection is at 1
  // and the failed reconnect below at 2.
  auto ended = recorder->waitForEvent(1);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->event, MqttSessionEvent::ConnectionClosedByBroker);
  ASSERT_TRUE(ended->error);
  EXPECT_EQ(ended->error->code, HXMQTTError::ConnectionLost) << ended->error->description();

  // With no broker left, a connect fails and says so.
  ConnectAnswer again(queue);
  session->connect(broker.transport(), true, again.handler());
  ASSERT_TRUE(again.wait());
  ASSERT_TRUE(again.get<0>());
  // ConnectionFailed means that no connection came about, while ConnectionLost above is for one
  // that had stood.
  EXPECT_EQ(again.get<0>()->code, HXMQTTError::ConnectionFailed) << describe(again.get<0>());
  auto failed = recorder->waitForEvent(2);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->event, MqttSessionEvent::ConnectionError);
  EXPECT_EQ(recorder->offQueueCalls(), 0);
}

// A subscribe and an unsubscribe go out to a broker that answers nothing (frozen); then the
// connection goes. Both are answered once, with what ended it.
TEST_F(MqttSessionTest, OperationsPendingWhenTheConnectionGoesAreAnsweredOnce) {
  for (bool closedBySession : {true, false}) {
    SCOPED_TRACE(closedBySession ? "closed by the session" : "the broker killed");
    MqttTestBroker broker;
    ASSERT_TRUE(broker.running());
    // A recorder for each round keeps the indexes and the final count of two events free of the
    // other round.
    auto recorder = std::make_shared<SessionRecorder>(queue);
    MqttSession session(queue);
    session.setDelegate(recorder);
    connect(session, broker.transport());
    // Frozen only after the connect was accepted: the connection stays up, but neither request
    // below can be answered by the broker.
    broker.suspend();
    SubscribeAnswer subscribing(queue);
    UnsubscribeAnswer unsubscribing(queue);
    session.subscribe("rooms/#", MqttQos::ExactlyOnce, subscribing.handler());
    session.unsubscribe("desks/#", unsubscribing.handler());
    queue->sync([] {});  // both handed to libmosquitto while the connection stands
    CloseAnswer closed(queue);
    if (closedBySession)
      session.close(closed.handler());
    else
      broker.kill();

    auto ended = recorder->waitForEvent(1);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(subscribing.wait());
    ASSERT_TRUE(unsubscribing.wait());
    if (closedBySession) {
      ASSERT_TRUE(closed.wait());
      EXPECT_EQ(ended->event, MqttSessionEvent::ConnectionClosed);
      EXPECT_FALSE(ended->error);
      // The pending operations get a Closed error although the event carries none: the close was
      // asked for, yet the subscribe did not succeed.
      ASSERT_TRUE(subscribing.get<0>());
      EXPECT_EQ(subscribing.get<0>()->code, HXMQTTError::Closed);
    } else {
      // A reset under TLS reads as a failed connection, an orderly end as the broker's.
      EXPECT_TRUE(ended->event == MqttSessionEvent::ConnectionClosedByBroker ||
                  ended->event == MqttSessionEvent::ConnectionError);
      ASSERT_TRUE(ended->error);
      // When the broker ends the connection, the pending operations get the very error that the
      // delegate is told.
      EXPECT_EQ(subscribing.get<0>(), ended->error);
    }
    // No reply from the broker ever came, so the QoS value is filled with the refusal code and
    // cannot be mistaken for a grant.
    EXPECT_EQ(subscribing.get<1>(), kMqttSubscriptionRefused);
    EXPECT_EQ(unsubscribing.get<0>(), subscribing.get<0>());
    broker.resume();
    // Settled: nothing answers twice.
    close(session);
    EXPECT_EQ(subscribing.calls(), 1);
    EXPECT_EQ(unsubscribing.calls(), 1);
    // Connected and the end of the connection. The extra close above finds nothing to end and adds
    // no event.
    EXPECT_EQ(recorder->events().size(), 2u);
  }
}

TEST_F(MqttSessionTest, TheBrokersAccessRulesRefuseASubscriptionWith0x80) {
  MqttBrokerOptions options;
  // The false denies subscribing under private/#, which covers the narrower filter private/rooms/#
  // asked for below.
  options.accessRules = {{"subscribePattern", "private/#", false}};
  MqttTestBroker broker(options);
  ASSERT_TRUE(broker.running());
  auto session = makeSession();
  connect(*session, broker.transport());

  // One refused and one granted on the same connection, to show that a refusal touches only its
  // own request.
  SubscribeAnswer refused(queue), granted(queue);
  session->subscribe("private/rooms/#", MqttQos::ExactlyOnce, refused.handler());
  session->subscribe("public/rooms/#", MqttQos::ExactlyOnce, granted.handler());
  ASSERT_TRUE(refused.wait());
  ASSERT_TRUE(granted.wait());
  EXPECT_EQ(refused.get<1>(), kMqttSubscriptionRefused);
  ASSERT_TRUE(refused.get<0>());
  EXPECT_EQ(refused.get<0>()->code, HXMQTTError::SubscriptionRefused);
  EXPECT_EQ(refused.get<0>()->integerInfo(HXMQTTGrantedQosKey), 0x80);
  EXPECT_FALSE(granted.get<0>()) << describe(granted.get<0>());
  EXPECT_EQ(granted.get<1>(), 2);
  // A refusal ends nothing.
  EXPECT_EQ(recorder->events().size(), 1u);
}

TEST(MqttGrantedQos, OnlyZeroOneAndTwoAreGrants) {
  EXPECT_EQ(mqttGrantedQos(0), MqttQos::AtMostOnce);
  EXPECT_EQ(mqttGrantedQos(1), MqttQos::AtLeastOnce);
  EXPECT_EQ(mqttGrantedQos(2), MqttQos::ExactlyOnce);
  // The values around the edges: 3 is the first above the grants, 0x7F and 0x81 lie on either side
  // of the refusal code 0x80, and -1 is below the range.
  for (int refusal : {kMqttSubscriptionRefused, 3, 7, 0x7F, 0x81, 0xFF, -1})
    EXPECT_FALSE(mqttGrantedQos(refusal)) << refusal;
}

TEST_F(MqttSessionTest, MessagesOverThePayloadLimitAreDroppedWithALogLine) {
  MqttTestBroker broker;
  ASSERT_TRUE(broker.running());
  auto session = makeSession();
  session->setMaxPayloadBytes(1000);
  connect(*session, broker.transport());
  subscribe(*session, "venue/#");
  MqttTestPublisher publisher(broker);
  // The limit itself is allowed: with 1000 set, 1001 bytes are dropped and 1000 delivered. The
  // large message goes first, so the arrival of the other shows that it has already been dealt
  // with.
  publisher.publish("venue/v1/too-large", std::string(1001, 'x'), 1);
  publisher.publish("venue/v1/fits", std::string(1000, 'y'), 1);
  ASSERT_TRUE(recorder->waitForMessageOn("venue/v1/fits"));
  EXPECT_FALSE(received("venue/v1/too-large"));
  EXPECT_EQ(recorder->messages().size(), 1u);
  EXPECT_TRUE(platform.logContains("dropped a message of 1001 bytes on \"venue/v1/too-large\""));
  // The connection goes on.
  EXPECT_EQ(recorder->events().size(), 1u);
}

TEST_F(MqttSessionTest, OperationsOutOfTurnFailAtOnceOnTheQueue) {
  MqttTestBroker broker;
  ASSERT_TRUE(broker.running());
  auto session = makeSession();

  SubscribeAnswer early(queue);
  UnsubscribeAnswer earlyLeave(queue);
  CloseAnswer nothingToClose(queue);
  // The session has not been connected yet. Subscribe and unsubscribe fail with NotConnected,
  // while close is simply answered.
  session->subscribe("rooms/#", MqttQos::ExactlyOnce, early.handler());
  session->unsubscribe("rooms/#", earlyLeave.handler());
  session->close(nothingToClose.handler());
  ASSERT_TRUE(early.wait());
  ASSERT_TRUE(earlyLeave.wait());
  ASSERT_TRUE(nothingToClose.wait());
  EXPECT_EQ(early.get<0>()->code, HXMQTTError::NotConnected);
  EXPECT_EQ(earlyLeave.get<0>()->code, HXMQTTError::NotConnected);

  // The second connect is turned down with AlreadyConnected and must leave the first undisturbed,
  // which still succeeds.
  ConnectAnswer first(queue), second(queue);
  session->connect(broker.transport(), true, first.handler());
  session->connect(broker.transport(), true, second.handler());
  ASSERT_TRUE(second.wait());
  EXPECT_EQ(second.get<0>()->code, HXMQTTError::AlreadyConnected);
  ASSERT_TRUE(first.wait());
  EXPECT_FALSE(first.get<0>()) << describe(first.get<0>());

  // In a topic filter # may stand only as the last level, and + has to fill a whole level, which
  // rules out rooms/#/occupancy and rooms/occ+.
  for (const char* filter : {"rooms/#/occupancy", "rooms/occ+", ""}) {
    SCOPED_TRACE(filter);
    SubscribeAnswer invalid(queue);
    session->subscribe(filter, MqttQos::ExactlyOnce, invalid.handler());
    ASSERT_TRUE(invalid.wait());
    ASSERT_TRUE(invalid.get<0>());
    EXPECT_EQ(invalid.get<0>()->code, HXMQTTError::InvalidTopic);
  }

  // A connect asked while closing waits for the close.
  CloseAnswer closed(queue);
  ConnectAnswer reconnected(queue);
  session->close(closed.handler());
  session->connect(broker.transport(), true, reconnected.handler());
  ASSERT_TRUE(reconnected.wait());
  EXPECT_FALSE(reconnected.get<0>()) << describe(reconnected.get<0>());
  // Needs no wait of its own: the reconnect starts only after the close is done, so its answer
  // implies this one.
  EXPECT_EQ(closed.calls(), 1);
  auto events = recorder->events();
  // Connected, ConnectionClosed, Connected. The rejected second connect and the invalid filters
  // reach only their own handlers, not the delegate.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].event, MqttSessionEvent::ConnectionClosed);
  EXPECT_EQ(events[2].event, MqttSessionEvent::Connected);
  EXPECT_EQ(recorder->offQueueCalls(), 0);
  EXPECT_TRUE(early.onQueue() && earlyLeave.onQueue() && nothingToClose.onQueue() && second.onQueue());
}

// A broker that takes the connection but answers nothing (frozen) keeps a connect pending.
TEST_F(MqttSessionTest, ClosingOrDestroyingAConnectingSessionAnswersTheConnect) {
  MqttTestBroker broker;
  ASSERT_TRUE(broker.running());
  // Frozen before the connect: the system can still accept the TCP connection for the listening
  // process, but the TLS handshake gets no reply.
  broker.suspend();
  auto session = makeSession();

  ConnectAnswer abandoned(queue);
  CloseAnswer closed(queue);
  session->connect(broker.transport(), true, abandoned.handler());
  session->close(closed.handler());
  ASSERT_TRUE(abandoned.wait());
  ASSERT_TRUE(closed.wait());
  ASSERT_TRUE(abandoned.get<0>());
  EXPECT_EQ(abandoned.get<0>()->code, HXMQTTError::Closed);
  // The first event is already the close, since Connected was never reached.
  auto event = recorder->waitForEvent(0);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->event, MqttSessionEvent::ConnectionClosed);

  ConnectAnswer dropped(queue);
  session->connect(broker.transport(), true, dropped.handler());
  // Destroys the session with its connect pending. The answer object outlives it, so the handler
  // can still be called, with Closed.
  session.reset();
  ASSERT_TRUE(dropped.wait());
  ASSERT_TRUE(dropped.get<0>());
  EXPECT_EQ(dropped.get<0>()->code, HXMQTTError::Closed);
  // Lets outstanding work finish first, so that a second answer or a late event would be seen by
  // the counts below.
  ASSERT_TRUE(platform.settle());
  EXPECT_EQ(dropped.calls(), 1);
  // A destroyed session tells its delegate nothing more.
  EXPECT_EQ(recorder->events().size(), 1u);
}

}  // namespace
