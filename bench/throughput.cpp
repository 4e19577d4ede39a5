// How many requests a second 1, 2 and 4 servers answer on one folder, and on one queue of a broker, to eight clients
// that ask without a pause; and how long a `Ping` takes through each when nobody else asks.
//
// The server is the program named by ODS_BENCH_SERVER, or the one beside the benchmark. The broker's URI, without a
// queue, is in ODS_BENCH_AMQP ("amqp://user:password@127.0.0.1:5672/"); without it the broker is left out. All of it
// shares the processors of this machine: clients, servers, broker and SQLite.
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

#include "RunningServer.h"
#include "common/Error.h"
#include "platform/queue/QueueChoice.h"
#include "platform/system/System.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kClients = 8;
constexpr int kRows = 10000;
constexpr const char* kPing = "<XML><Type>Ping</Type></XML>";

std::string PageOf(int rows) {
  return "<XML><Type>TableData</Type><TableId>[TABLE]item</TableId><PageSize>" + std::to_string(rows) +
         "</PageSize><Navigate>gotofirst</Navigate><Fields><Field><Id>no</Id></Field><Field><Id>name</Id></"
         "Field><Field>"
         "<Id>price</Id></Field><Field><Id>note</Id></Field></Fields></XML>";
}

std::string Broker() { return ods::EnvironmentVariable("ODS_BENCH_AMQP"); }

/// Servers on one database and one pair of queues.
class Servers {
 public:
  Servers(int count, bool byBroker) {
    std::string name = (std::filesystem::temp_directory_path() / "ods-bench-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) return;
    folder_ = name;
    MakeDatabase();
    requests_ = folder_ + "/requests";
    results_ = folder_ + "/results";
    if (byBroker) {
      const std::string queue = "bench." + ods::NewGuidText();
      requests_ = Broker() + "?queue=" + queue;
      results_ = Broker() + "?queue=" + queue + ".answers";
    }
    const std::string beside = std::filesystem::path(ods::ExecutablePath()).parent_path() / "odbc-data-server";
    const std::string named = ods::EnvironmentVariable("ODS_BENCH_SERVER");
    for (int i = 0; i < count; ++i) {
      processes_.push_back(ods::bench::StartProgram({named.empty() ? beside : named, "/hidden", "/exact",
                                                     "/instance=" + std::to_string(i), "/datafolder=" + folder_,
                                                     "/inqueue=" + requests_, "/outqueue=" + results_}));
    }
    results_ = byBroker ? "" : results_;
  }
  ~Servers() {
    for (const pid_t process : processes_) {
      if (process <= 0) continue;
      kill(process, SIGTERM);
      waitpid(process, nullptr, 0);
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  Servers(const Servers&) = delete;
  Servers& operator=(const Servers&) = delete;
  Servers(Servers&&) = delete;
  Servers& operator=(Servers&&) = delete;

  [[nodiscard]] std::unique_ptr<ods::MessageClient> Client() const {
    return ods::CreateMessageClient(requests_, results_, {});
  }

 private:
  void MakeDatabase() const {
    const std::string file = folder_ + "/items.db";
    sqlite3* database = nullptr;
    if (sqlite3_open(file.c_str(), &database) == SQLITE_OK) {
      const std::string script =
          "CREATE TABLE item(no INTEGER PRIMARY KEY, name TEXT NOT NULL, price NUMERIC, note TEXT);"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
          std::to_string(kRows) + ") INSERT INTO item SELECT i, 'name '||i, i*1.25, 'a note of item '||i FROM n;";
      sqlite3_exec(database, script.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(database);
    std::filesystem::create_directories(folder_ + "/config");
    std::ofstream(folder_ + "/config/dataserver.xml")
        << "<Settings><ConnectionString>Driver=SQLite3;Database=" << file << "</ConnectionString></Settings>";
  }

  std::string folder_;
  std::string requests_;
  std::string results_;
  std::vector<pid_t> processes_;
};

/// Asks once; false when no answer comes.
bool Ask(ods::MessageClient& client, const std::string& request) {
  const std::string id = ods::NewGuidText();
  client.Send(id, request);
  return client.Receive(id, std::chrono::seconds(30)).has_value();
}

double Quantile(std::vector<double>& values, double part) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(static_cast<double>(values.size()) * part))];
}

/// `range(0)`: servers; `range(1)`: rows of a page, 0 for a Ping.
void Throughput(benchmark::State& state, bool byBroker) {
  if (byBroker && Broker().empty()) return state.SkipWithError("ODS_BENCH_AMQP is not set");
  const Servers servers(static_cast<int>(state.range(0)), byBroker);
  const std::string request = state.range(1) == 0 ? kPing : PageOf(static_cast<int>(state.range(1)));
  constexpr auto kSeconds = std::chrono::seconds(4);
  std::atomic<bool> failed = false;
  for ([[maybe_unused]] auto _ : state) {
    std::mutex mutex;
    std::vector<double> milliseconds;
    std::atomic<bool> counts = false;
    std::atomic<bool> over = false;
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back([&] {
        try {
          const auto client = servers.Client();
          while (!over) {
            const auto start = Clock::now();
            if (!Ask(*client, request)) failed = true;
            if (!counts || over) continue;
            const std::lock_guard lock(mutex);
            milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
          }
        } catch (const ods::Error& error) {
          std::cerr << error.Description() << '\n';
          failed = true;
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // servers start, caches fill
    counts = true;
    std::this_thread::sleep_for(kSeconds);
    over = true;
    for (std::thread& client : clients) client.join();
    state.counters["requests_per_s"] =
        static_cast<double>(milliseconds.size()) / std::chrono::duration<double>(kSeconds).count();
    if (!milliseconds.empty()) {
      state.counters["median_ms"] = Quantile(milliseconds, 0.5);
      state.counters["p99_ms"] = Quantile(milliseconds, 0.99);
    }
  }
  if (failed) state.SkipWithError("a request was not answered");
}

void Ping(benchmark::State& state, bool byBroker) {
  if (byBroker && Broker().empty()) return state.SkipWithError("ODS_BENCH_AMQP is not set");
  const Servers servers(1, byBroker);
  const auto client = servers.Client();
  if (!Ask(*client, kPing)) return state.SkipWithError("the server does not answer");
  std::vector<double> microseconds;
  for ([[maybe_unused]] auto _ : state) {
    const auto start = Clock::now();
    if (!Ask(*client, kPing)) return state.SkipWithError("no answer");
    microseconds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  state.counters["median_us"] = Quantile(microseconds, 0.5);
  state.counters["p99_us"] = Quantile(microseconds, 0.99);
}

void Cases(benchmark::internal::Benchmark* benchmark) {
  for (const int rows : {0, 100, 1000}) {
    for (const int servers : {1, 2, 4}) benchmark->Args({servers, rows});
  }
  benchmark->ArgNames({"servers", "rows"})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}

BENCHMARK_CAPTURE(Ping, folder, false)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(Ping, broker, true)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(3);
BENCHMARK_CAPTURE(Throughput, folder, false)->Apply(Cases);
BENCHMARK_CAPTURE(Throughput, broker, true)->Apply(Cases);

}  // namespace

BENCHMARK_MAIN();
