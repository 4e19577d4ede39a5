// The broker that the tests' environment names, and raw access to it, past the system's own queues.
#pragma once

#include <amqp.h>
#include <amqp_framing.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/queue/BrokerUri.h"
#include "platform/queue/Queue.h"

namespace ods::test {

/// "amqp://user:password@host:port/" of ODS_TEST_AMQP; "" when there is none.
[[nodiscard]] std::string BrokerRoot();
/// A file or program in the broker's own folder (ODS_TEST_AMQP_FOLDER).
[[nodiscard]] std::string BrokerFile(const std::string& name);

/// The port on which it speaks TLS.
[[nodiscard]] std::string BrokerTlsPort();

/// A connection of a stranger: it sends and reads whatever AMQP allows.
class RawBroker {
 public:
  RawBroker();
  ~RawBroker();
  RawBroker(const RawBroker&) = delete;
  RawBroker& operator=(const RawBroker&) = delete;
  RawBroker(RawBroker&&) = delete;
  RawBroker& operator=(RawBroker&&) = delete;

  /// A queue of this connection alone, with a name that the broker makes; arguments may be added.
  [[nodiscard]] std::string MakeReplyQueue(const amqp_table_t& arguments = amqp_empty_table) const;
  void Publish(const std::string& queue, const std::string& body, const amqp_basic_properties_t& properties) const;
  /// The next message of a queue, acknowledged; nothing when none has come in time. Sets the properties when asked.
  struct Message {
    std::string body;
    std::string correlationId;
    std::string contentType;
    std::string expiration;
    bool persistent = false;
  };
  [[nodiscard]] std::optional<Message> Get(const std::string& queue, double seconds = 20) const;
  /// How many messages wait in a queue that is there.
  [[nodiscard]] std::uint32_t Waiting(const std::string& queue) const;
  void Delete(const std::string& queue) const;

  /// Must not fail the test: used with mistakes on purpose.
  [[nodiscard]] amqp_connection_state_t Get() const { return connection_; }

 private:
  amqp_connection_state_t connection_;
};

/// Two queues with names of their own, that of requests and that of answers; they are deleted with the object.
class BrokerQueues {
 public:
  BrokerQueues();
  ~BrokerQueues();
  BrokerQueues(const BrokerQueues&) = delete;
  BrokerQueues& operator=(const BrokerQueues&) = delete;
  BrokerQueues(BrokerQueues&&) = delete;
  BrokerQueues& operator=(BrokerQueues&&) = delete;

  [[nodiscard]] const std::string& Name() const { return name_; }
  [[nodiscard]] std::string Answers() const { return name_ + ".answers"; }
  /// With more options, each begun by "&".
  [[nodiscard]] std::string Requests(const std::string& options = "") const;
  [[nodiscard]] std::string Results(const std::string& options = "") const;

 private:
  std::string name_;
};

/// Properties of a message, set by name.
class Properties {
 public:
  Properties& MessageId(std::string text) {
    return Set(AMQP_BASIC_MESSAGE_ID_FLAG, values_.message_id, std::move(text));
  }
  Properties& CorrelationId(std::string text) {
    return Set(AMQP_BASIC_CORRELATION_ID_FLAG, values_.correlation_id, std::move(text));
  }
  Properties& ReplyTo(std::string text) { return Set(AMQP_BASIC_REPLY_TO_FLAG, values_.reply_to, std::move(text)); }
  Properties& ContentType(std::string text) {
    return Set(AMQP_BASIC_CONTENT_TYPE_FLAG, values_.content_type, std::move(text));
  }
  Properties& ContentEncoding(std::string text) {
    return Set(AMQP_BASIC_CONTENT_ENCODING_FLAG, values_.content_encoding, std::move(text));
  }
  Properties& Expiration(std::string text) {
    return Set(AMQP_BASIC_EXPIRATION_FLAG, values_.expiration, std::move(text));
  }
  Properties& Timestamp(std::uint64_t seconds) {
    values_._flags |= AMQP_BASIC_TIMESTAMP_FLAG;
    values_.timestamp = seconds;
    return *this;
  }
  Properties& Headers(const amqp_table_t& table) {
    values_._flags |= AMQP_BASIC_HEADERS_FLAG;
    values_.headers = table;
    return *this;
  }
  [[nodiscard]] const amqp_basic_properties_t& Get() const { return values_; }

 private:
  Properties& Set(amqp_flags_t flag, amqp_bytes_t& field, std::string text);

  amqp_basic_properties_t values_{};
  std::vector<std::shared_ptr<std::string>> texts_;
};

}  // namespace ods::test
