// The address of a queue of a broker: amqp://user:password@host:port/vhost?queue=NAME, and what more its query says
// (docs/queue.md has the table). It comes from command lines, files and environments, so nothing of it is believed
// before it is parsed, and its password stands in no text that is made here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ods {

struct BrokerHost {
  std::string name;
  int port = 0;

  [[nodiscard]] bool operator==(const BrokerHost&) const = default;
};

/// What stands in the URI, with defaults where it says nothing.
struct BrokerUri {
  bool tls = false;
  std::vector<BrokerHost> hosts = {};  ///< of one cluster; at least one
  std::string user = "guest";
  std::string password = "guest";
  bool holdsPassword = false;     ///< the text of the URI has it
  std::string passwordFile = {};  ///< "" when the URI itself has the password
  std::string vhost = "/";
  std::string queue = {};

  bool declare = true;     ///< the queue is made where it is missing; else it must be there
  int deliveryLimit = 3;   ///< deliveries without an answer after which a message is set aside
  int expirySeconds = 0;   ///< for which what is sent waits for its receiver; 0: for ever
  int heartbeat = 30;      ///< seconds
  int connectSeconds = 5;  ///< for the connection to one host

  std::string caFile = {};  ///< of the authorities that a broker's certificate is checked with; "" the system's
  std::string certificateFile = {};  ///< this side's own
  std::string keyFile = {};
  bool verify = true;  ///< the broker's certificate and its name in it are checked

  /// The URI without password and options, to be shown.
  [[nodiscard]] std::string Shown() const;
  /// The queue that what cannot be answered is set aside in.
  [[nodiscard]] std::string FailedQueue() const { return queue + ".failed"; }
};

/// The longest name of a queue, in bytes: that of the queue of what failed is a short string of AMQP 0-9-1, too.
inline constexpr std::size_t kMaxQueueName = 248;

/// True for what begins with "amqp://" or "amqps://", in whatever case.
[[nodiscard]] bool IsBrokerUri(std::string_view text);
/// Raises error 1000 that tells what is wrong, and never shows the password.
[[nodiscard]] BrokerUri ParseBrokerUri(const std::string& text);

/// `text`, anything that somebody may read, with "***" for what lies between the first colon behind the beginning of a
/// broker's URI and the last "@": so no password is shown, however broken the URI may be. Of several URIs the last
/// one's host is seen.
[[nodiscard]] std::string WithoutPasswords(std::string_view text);

/// `bytes` as they stand in a part of a URI: all but letters, digits and "-._~" as "%" and two digits.
[[nodiscard]] std::string EncodeUriPart(std::string_view bytes);
/// What a part of a URI stands for; nothing when a "%" lacks its two digits, and for a text with a zero byte.
[[nodiscard]] std::optional<std::string> DecodeUriPart(std::string_view part);

}  // namespace ods
