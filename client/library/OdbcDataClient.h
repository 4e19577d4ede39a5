// A client of the ODBC data server: requests into its incoming queue, answers out of its outgoing one, and tables read
// page by page.
//
//     odbc_data::Client client({.requests = "/srv/requests", .results = "/srv/results"});
//     odbc_data::TableWalk walk(client, {.table = "[TABLE]customer", .fields = {"no", "name"}});
//     while (const auto page = walk.Next()) {
//       for (const auto& row : page->rows) std::cout << row[0].text << '\n';
//     }
//
// This header needs nothing but the standard library. A client is not shared between threads; several clients may use
// the same queues.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ods {
class MessageClient;
}

namespace odbc_data {

/// What every failure of this library is. The text tells what was wrong.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The server answered with an error document.
class ErrorAnswer : public Failure {
 public:
  ErrorAnswer(std::int32_t number, const std::string& message, std::string document)
      : Failure(message), number_(number), document_(std::move(document)) {}
  [[nodiscard]] std::int32_t Number() const { return number_; }
  /// The answer itself.
  [[nodiscard]] const std::string& Document() const { return document_; }

 private:
  std::int32_t number_;
  std::string document_;
};

/// No answer came in time.
class NoAnswer : public Failure {
 public:
  using Failure::Failure;
};

/// The waiting was given up because `Exchange::stop` said so.
class Stopped : public Failure {
 public:
  using Failure::Failure;
};

/// Where the server takes requests and leaves its answers, and how long to wait for one.
struct Exchange {
  /// Folder of the incoming queue, or the URI of a broker's ("amqp://user:password@host/vhost?queue=NAME").
  std::string requests;
  /// Folder of the outgoing queue; "" with a broker, whose answers come by the connection.
  std::string results = {};
  std::chrono::milliseconds timeout{30000};
  /// Asked some times a second while an answer is waited for; true gives the waiting up.
  std::function<bool()> stop = {};
};

struct Capabilities {
  std::string name;
  bool exact = false;                        ///< the server pages exactly
  std::vector<std::string> filterOperators;  ///< keywords
  bool userManagement = false;
  std::int64_t users = 0;
};

struct Table {
  std::string id;  ///< what requests name it by
  std::string caption;
};

struct Field {
  std::string id = {};
  std::string caption = {};
  std::int32_t type = 0;  ///< ADO data type number
  bool exact = false;     ///< the server pages exactly, and tells what follows
  std::string typeName = {};
  std::int64_t size = 0;
  std::int32_t digits = 0;
  bool nullable = true;
};

struct Key {
  std::string id;  ///< key text
  std::string caption;
  std::vector<std::string> fields;
  bool unique = false;
  bool primary = false;
};

struct PrimaryKey {
  std::string id;            ///< key text, "" for none
  bool constructed = false;  ///< made of columns, no index
};

struct User {
  std::string id;
  std::string name;
};

struct Role {
  std::string id;
  std::string name;
  std::vector<std::string> members;  ///< ids of users
};

struct UsersAndRoles {
  std::vector<User> users;
  std::vector<Role> roles;
};

struct Authorization {
  bool authorized = false;
  bool admin = false;
  std::string userName;
  std::vector<std::string> groups;
};

struct SortColumn {
  std::string field;
  bool descending = false;
};

struct Condition {
  std::string field = {};
  std::string filterOperator = {};       ///< keyword, "" for eq
  std::vector<std::string> values = {};  ///< each taken as it is by a server that pages exactly; else joined by "|"
};

/// What is asked of a table.
struct Question {
  std::string table;                ///< identifier
  std::vector<std::string> fields;  ///< ids, at least one
  std::vector<SortColumn> sort = {};
  std::vector<Condition> conditions = {};
  std::string search = {};                     ///< text to look for
  std::vector<std::string> searchFields = {};  ///< the fields that may hold it
  std::string primaryKey = {};                 ///< key text, "" to leave it to the server
  std::size_t pageSize = 100;                  ///< rows
  bool count = false;                          ///< ask for the number of rows
};

struct Column {
  std::string id;
  std::int32_t type = 0;  ///< ADO data type number
};

/// A value as the server writes it.
struct Cell {
  std::string text = {};  ///< "" for null
  bool isNull = false;
  bool isHex = false;  ///< `text` is the hexadecimal digits of what XML cannot carry
};

using Row = std::vector<Cell>;

struct Page {
  std::vector<Column> columns;  ///< the fields that were asked for come first
  std::vector<Row> rows;
  std::string first;  ///< position of the first row, "" without rows
  std::string last;   ///< of the last one
  bool hasNext = false;
  bool hasPrevious = false;
  std::optional<std::int64_t> total;  ///< rows altogether, where it was asked for
  std::size_t bytes = 0;              ///< size of the answer
  /// The page is the last (or first) one once more, since nothing lies beyond the place that was given.
  bool again = false;
};

enum class Navigate : std::uint8_t { kFirst, kNext, kPrevious, kLast, kSame };

/// The positions that a page was left with.
struct Place {
  std::string first;
  std::string last;
};

/// Each question raises `ErrorAnswer`, `NoAnswer`, `Stopped`, and `Failure` for folders that cannot be used and for
/// answers that are not understood.
class Client {
 public:
  /// Raises `Failure` when the folder of requests cannot be used, or the URI of a broker is broken. A broker that
  /// cannot be reached is told by the first question.
  explicit Client(Exchange exchange);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;

  /// Sends a request document and returns its id.
  std::string Send(const std::string& request);
  /// Waits for the answer to a request: a document, which may tell an error.
  [[nodiscard]] std::string Receive(const std::string& id);
  /// Both. The answer is no error document.
  [[nodiscard]] std::string Ask(const std::string& request);

  void Ping();
  [[nodiscard]] Capabilities Initialize();
  [[nodiscard]] std::vector<Table> Tables();
  [[nodiscard]] std::vector<Field> Fields(const std::string& table);
  [[nodiscard]] std::vector<Key> Keys(const std::string& table);
  [[nodiscard]] PrimaryKey FindPrimaryKey(const std::string& table);
  [[nodiscard]] odbc_data::UsersAndRoles UsersAndRoles();
  /// @param authenticated the user is one of whom the caller has made sure
  [[nodiscard]] Authorization Authorize(const std::string& user, const std::string& password, bool authenticated);
  [[nodiscard]] Page ReadPage(const Question& question, Navigate navigate, const Place& from = {});

  /// Asks for a page without waiting for it, and waits for it.
  std::string SendPageRequest(const Question& question, Navigate navigate, const Place& from);
  [[nodiscard]] Page ReceivePage(const std::string& id, Navigate navigate, const Place& from);
  /// Takes an answer that is not wanted any more out of the queue, if it comes in time.
  void Forget(const std::string& id, std::chrono::milliseconds timeout) noexcept;

 private:
  std::optional<std::string> WaitFor(const std::string& id);

  Exchange exchange_;
  std::unique_ptr<ods::MessageClient> queues_;
};

/// How a walk goes through a table.
struct Walk {
  /// Position of the row behind which to begin, as `Page::last` had it; "" for the start of the table.
  std::string after = {};
  /// How large an answer should be. The page size of the question is then that of the first page only, and each later
  /// one follows from the bytes a row took so far. 0: all pages have the page size of the question.
  std::size_t pageBytes = 0;
};

/// A walk through a table to its last row. The next page is asked for before a page is handed out, so that server and
/// client work at the same time. The total, if it is asked for, comes with the first page only.
class TableWalk {
 public:
  /// @param client outlives the walk
  TableWalk(Client& client, Question question, Walk walk = {});
  /// Takes the answer that is still under way out of the queue, if it comes within a second.
  ~TableWalk();
  TableWalk(const TableWalk&) = delete;
  TableWalk& operator=(const TableWalk&) = delete;
  TableWalk(TableWalk&&) = delete;
  TableWalk& operator=(TableWalk&&) = delete;

  /// The next page; nothing behind the last one. Raises as `Client`.
  [[nodiscard]] std::optional<Page> Next();

 private:
  void AskFor(Navigate navigate, Place from);
  [[nodiscard]] Page ReceivePending();
  void FitPageSize(const Page& page);

  Client& client_;
  Question question_;
  std::size_t pageBytes_;
  std::string pending_;  ///< id of the request under way; "" when there is none
  Navigate navigate_ = Navigate::kFirst;
  Place from_;
};

/// A request document.
/// @param elements more elements of the root, as XML
[[nodiscard]] std::string RequestText(std::string_view type, std::string_view elements = {});
/// The document that asks for a page.
[[nodiscard]] std::string PageRequestText(const Question& question, Navigate navigate, const Place& from);
/// A text as it stands in XML. Raises `Failure` for one that XML cannot carry.
[[nodiscard]] std::string EscapeText(std::string_view text);

/// The folders of a server that was started with the name `instance` and without folders of its own, from the folder
/// that this program lies in.
[[nodiscard]] Exchange ExchangeOfInstance(const std::string& instance);

}  // namespace odbc_data
