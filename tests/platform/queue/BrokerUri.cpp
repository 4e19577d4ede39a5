// The address of a broker's queue, and what is shown of it.
#include "platform/queue/BrokerUri.h"

#include <gtest/gtest.h>

#include "platform/queue/QueueChoice.h"
#include "support/RaisedErrors.h"

namespace ods {
namespace {

/// The error that must be raised.
template <typename Action>
Error RaisedBy(Action action) {
  return test::ErrorOf(action).value_or(Error(0, "nothing"));
}

TEST(BrokerUri, HasDefaultsForAllButTheQueue) {
  const BrokerUri uri = ParseBrokerUri("amqp://?queue=requests");
  EXPECT_FALSE(uri.tls);
  EXPECT_EQ(uri.hosts, (std::vector<BrokerHost>{{"localhost", 5672}}));
  EXPECT_EQ(uri.user, "guest");
  EXPECT_EQ(uri.password, "guest");
  EXPECT_EQ(uri.vhost, "/");
  EXPECT_EQ(uri.queue, "requests");
  EXPECT_EQ(uri.FailedQueue(), "requests.failed");
  EXPECT_TRUE(uri.declare);
  EXPECT_TRUE(uri.verify);
  EXPECT_EQ(uri.deliveryLimit, 3);
  EXPECT_EQ(uri.expirySeconds, 0);
}

TEST(BrokerUri, TakesEveryPartDecoded) {
  const BrokerUri uri = ParseBrokerUri(
      "AMQPS://m%C3%BCller:p%40ss%3A%2F@one.example,[::1]:5679,two/a%2Fb?queue=q%26a&declare=0&delivery-limit=7"
      "&expiry=60&heartbeat=9&connect-timeout=2&cacert=/etc/ca.pem&cert=/c.pem&key=/k.pem&verify=0");
  EXPECT_TRUE(uri.tls);
  EXPECT_EQ(uri.user, "müller");
  EXPECT_EQ(uri.password, "p@ss:/");
  EXPECT_EQ(uri.hosts, (std::vector<BrokerHost>{{"one.example", 5671}, {"::1", 5679}, {"two", 5671}}));
  EXPECT_EQ(uri.vhost, "a/b");
  EXPECT_EQ(uri.queue, "q&a");
  EXPECT_FALSE(uri.declare);
  EXPECT_EQ(uri.deliveryLimit, 7);
  EXPECT_EQ(uri.expirySeconds, 60);
  EXPECT_EQ(uri.heartbeat, 9);
  EXPECT_EQ(uri.connectSeconds, 2);
  EXPECT_EQ(uri.caFile, "/etc/ca.pem");
  EXPECT_EQ(uri.certificateFile, "/c.pem");
  EXPECT_EQ(uri.keyFile, "/k.pem");
  EXPECT_FALSE(uri.verify);
  EXPECT_EQ(uri.Shown(), "amqps://m%C3%BCller@one.example:5671,[::1]:5679,two:5671/a%2Fb?queue=q%26a");
}

TEST(BrokerUri, APasswordMayLieInAFile) {
  const BrokerUri uri = ParseBrokerUri("amqp://ann@host/?queue=q&password-file=/etc/secret%20one");
  EXPECT_EQ(uri.user, "ann");
  EXPECT_EQ(uri.passwordFile, "/etc/secret one");
}

TEST(BrokerUri, RefusesWhatIsBrokenAndNeverShowsThePassword) {
  struct Case {
    const char* uri;
    const char* told;
  };
  const std::string tooLong(249, 'q');
  const std::string longUri = "amqp://u:geheim@h/?queue=" + tooLong;
  const Case cases[] = {
      {"amqp://u:geheim@h/", "lacks the option queue"},
      {"amqp://u:geheim@h/?queue=", "queue is empty"},
      {"amqp://u:geheim@h/?queue=a&queue=b", "stands twice"},
      {"amqp://u:geheim@h/?queue=a&geheim=1", "not known"},
      {"amqp://u:geheim@h/?queue=amq.gen", "the broker's own"},
      {"amqp://u:geheim@h/?queue=%ff", "not UTF-8"},
      {"amqp://u:geheim@h/?queue=a%00", "zero byte"},
      {"amqp://u:geheim%@h/?queue=a", "The password has"},
      {"amqp://u:geheim%4@h/?queue=a", "The password has"},
      {"amqp://u:geheim@h:0/?queue=a", "A port"},
      {"amqp://u:geheim@h:65536/?queue=a", "A port"},
      {"amqp://u:geheim@h:12x/?queue=a", "A port"},
      {"amqp://u:geheim@h:/?queue=a", "A port"},
      {"amqp://u:geheim@[::1/?queue=a", "lacks its"},
      {"amqp://u:geheim@[x]/?queue=a", "no IPv6"},
      {"amqp://u:geheim@[::1]x/?queue=a", "behind the"},
      {"amqp://u:geheim@a b/?queue=a", "no name"},
      {"amqp://u:gehe@im@h/?queue=a", "no name"},
      {"amqp://u:gehe/im@h/?queue=a", "%2F"},
      {"amqp://u:geheim@h/a/b?queue=a", "%2F"},
      {"amqp://u:geheim@h/?queue=a#b", "%23"},
      {"amqp://:geheim@h/?queue=a", "The user is empty"},
      {"amqp://u@h/?queue=a", "without a password"},
      {"amqp://u:geheim@h/?queue=a&password-file=/x", "and the option password-file"},
      {"amqp://u:geheim@h/?queue=a&declare=yes", "neither 0 nor 1"},
      {"amqp://u:geheim@h/?queue=a&delivery-limit=0", "no number from 1"},
      {"amqp://u:geheim@h/?queue=a&expiry=-1", "no number"},
      {"amqp://u:geheim@h/?queue=a&heartbeat=99999999999999999999", "no number"},
      {"amqp://u:geheim@h/?queue=a&verify=0", "need amqps"},
      {"amqps://u:geheim@h/?queue=a&cert=/x", "need each other"},
      {"http://u:geheim@h/?queue=a", "does not begin"},
      {longUri.c_str(), "longer than 248"},
  };
  for (const Case& each : cases) {
    const Error error = RaisedBy([&] { (void)ParseBrokerUri(each.uri); });
    EXPECT_EQ(error.Number(), 1000) << each.uri;
    EXPECT_NE(error.Description().find(each.told), std::string::npos) << each.uri << "\n" << error.Description();
    EXPECT_EQ(error.Description().find("geheim"), std::string::npos) << error.Description();
    if (!IsBrokerUri(each.uri)) continue;
    EXPECT_EQ(WithoutPasswords(each.uri).find(":geheim"), std::string::npos) << WithoutPasswords(each.uri);
  }
}

TEST(BrokerUri, HasNoMoreThanSixteenHosts) {
  std::string hosts = "h";
  for (int i = 0; i < 15; ++i) hosts += ",h";
  EXPECT_EQ(ParseBrokerUri("amqp://" + hosts + "/?queue=q").hosts.size(), 16U);
  EXPECT_EQ(RaisedBy([&] { (void)ParseBrokerUri("amqp://" + hosts + ",h/?queue=q"); }).Number(), 1000);
}

TEST(BrokerUri, PasswordsAreTakenOutOfAnyText) {
  EXPECT_EQ(WithoutPasswords("amqp://u:secret@h:1/v?queue=q"), "amqp://u:***@h:1/v?queue=q");
  EXPECT_EQ(WithoutPasswords("AmqpS://u:secret@h"), "AmqpS://u:***@h");
  EXPECT_EQ(WithoutPasswords("inqueue=amqp://u:s1@h/?queue=a \"outqueue=amqp://u:s2@h/?queue=b\""),
            "inqueue=amqp://u:***@h/?queue=b\"");
  // However it is written: with blanks, quotes, slashes, signs and the beginning of a URI in the password.
  EXPECT_EQ(WithoutPasswords("amqp://u:se cret@h"), "amqp://u:***@h");
  EXPECT_EQ(WithoutPasswords("amqp://u:s@e\"c/r,e?t amqp://x@h"), "amqp://u:***@h");
  EXPECT_EQ(WithoutPasswords("amqp://h:5672/?queue=q"), "amqp://h:5672/?queue=q");
  EXPECT_EQ(WithoutPasswords("no@uri: here"), "no@uri: here");
  EXPECT_EQ(WithoutPasswords(""), "");
}

TEST(QueueAddress, IsAFolderAFileUriOrABroker) {
  EXPECT_EQ(ParseQueueAddress("/srv/requests").folder, "/srv/requests");
  EXPECT_EQ(ParseQueueAddress("amqp.folder").folder, "amqp.folder");
  EXPECT_EQ(ParseQueueAddress("file:///srv/re%20quests").folder, "/srv/re quests");
  EXPECT_FALSE(ParseQueueAddress("file:///srv/requests").synced);
  EXPECT_TRUE(ParseQueueAddress("file:///srv/requests?sync=1").synced);
  EXPECT_EQ(ParseQueueAddress("file:///srv/requests?sync=1").folder, "/srv/requests");
  EXPECT_EQ(RaisedBy([] { (void)ParseQueueAddress("file://host/x"); }).Number(), 1000);
  EXPECT_EQ(RaisedBy([] { (void)ParseQueueAddress("file:///a?b"); }).Number(), 1000);
  EXPECT_EQ(RaisedBy([] { (void)ParseQueueAddress("file:///a%zz"); }).Number(), 1000);
#ifdef ODS_WITH_AMQP
  const QueueAddress broker = ParseQueueAddress("amqp://u:geheim@h/?queue=q");
  ASSERT_TRUE(broker.broker);
  EXPECT_EQ(broker.folder, "");
  EXPECT_EQ(broker.Shown(), "amqp://u@h:5672/%2F?queue=q");
#else
  const Error error = RaisedBy([] { (void)ParseQueueAddress("amqp://u:geheim@h/?queue=q"); });
  EXPECT_NE(error.Description().find("WITH_AMQP=OFF"), std::string::npos);
#endif
}

}  // namespace
}  // namespace ods
