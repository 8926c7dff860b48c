// One synchronisation of the handheld with a waiter's 15 tables of 30 new lines each, against a real WBX7 and the
// POS simulator on loopback: the client's two passes, the server's saving (15 SaveOrder requests) and its answer of
// 450 lines, read back into the working list. Besides the wall time of a synchronisation it reports where the
// processor time went: the client (the thread that runs the exchange), the server (the WBX7 process) and the
// simulator (the rest of this process).
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "bench/BenchBrief.h"
#include "client/core/ClientSettings.h"
#include "client/core/LinkMonitor.h"
#include "client/core/Registration.h"
#include "client/core/Strings.h"
#include "client/core/Sync.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "platform/os/DeviceFiles.h"
#include "platform/os/Registry.h"
#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/ServerProcess.h"
#include "sim/pos/PosSimulator.h"
#include "sim/pos/SimOrders.h"

namespace {

// 15 tables of 30 lines: a successful synchronisation must leave 450 lines marked as sent.
constexpr int kTables = 15;
constexpr int kLines = 30;
// The registration thread and the REGIS poll spell this code out in their own literals, so
// changing it here alone does not change those.
constexpr const char* kWaiter = "1002";

// Fifteen tables of the demo restaurant's hall plans, by code and name. Orders go by their table's name, as the
// order server and the handheld both name them, so the handheld's tables must carry those names to be found in the
// server's answer.
struct TDemoTable {
  const char* code;
  const char* name;
};
constexpr TDemoTable kDemoTables[kTables] = {
    {"1", "Table 1"},     {"2", "Table 2"},     {"3", "Table 3"},     {"4", "Table 4"},     {"5", "Table 5"},
    {"6", "Table 6"},     {"7", "Table 7"},     {"8", "Table 8"},     {"11", "Terrace 11"}, {"12", "Terrace 12"},
    {"13", "Terrace 13"}, {"14", "Terrace 14"}, {"15", "Terrace 15"}, {"16", "Terrace 16"}, {"21", "Бар 21"},
};

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Processor time of another process, from /proc.
double ProcessSeconds(pid_t pid) {
  // The command name in parentheses may itself hold spaces, so fields are counted from after the
  // last ')'. Skipping ") " makes the first token field 3. Fields 14 and 15 (user and system time)
  // are in clock ticks. An unreadable file gives empty text and 0.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Owns the whole rig. Construction runs device folders, POS simulator, WBX7, staff wait, client
// settings, link monitor, then the registered session. Each step needs the ones before it, and the
// destructor undoes them in reverse.
class TBench {
 public:
  TBench() {
    root_ = std::filesystem::temp_directory_path() / ("client_sync_bench_" + std::to_string(::getpid()));
    // Clears anything left by an earlier run that had the same process id.
    std::filesystem::remove_all(root_);
    os::SetDeviceRoot(root_.string());
    os::SetRegistryFile((root_ / "Registry.reg").string());
    SetLanguageSlot(12);

    simpos::SimOptions options;
    options.dataFile = T7_DEMO_DATA "/restaurant.xml";
    options.key = "demo key";
    options.journalLimit = 100;
    pos_ = std::make_unique<simpos::PosSimulator>(options);
    pos_->Start();
    port_ = handheld::FreePortPair();
    handheld::TServerSetup setup;
    setup.program = T7_BIN_DIR "/WBX7";
    setup.ini = "[WBX]\r\nPort=" + std::to_string(port_) + "\r\nDTWT=0\r\n[VQ7SERV]\r\nServAddr=" + pos_->Address() +
                "\r\nServPWD=demo key\r\nStationID=15\r\nRefUpdateTime=3600\r\n[DRAFTTODO]\r\nActiveCourseCode=1\r\n";
    // Without a listening server nothing can be timed, so the run stops and prints the server's
    // error and log.
    if (!server_.Start(setup) || !server_.WaitListening(port_)) {
      std::cerr << "WBX7 did not start: " << server_.Error() << "\n" << server_.Log();
      std::exit(1);
    }
    // Lets WBX7 answer REGIS for this waiter before the client session registers against it.
    WaitForStaff();

    // Starts again from default settings and points the client at the loopback port. Language 12
    // matches the slot set above.
    g_Settings = CClientSettings();
    g_Settings.SERV.IP = "127.0.0.1";
    g_Settings.SERV.PORT = port_;
    g_Settings.LANG.Use = 12;
    g_Settings.TIMES.ST = 60;
    StartLinkMonitor(TLinkMonitorConfig{"127.0.0.1", 0, 3});
    session_ = std::make_unique<CWaiterSession>();
    g_pSession = session_.get();
    session_->StartRegistrationThread(u"1002");
    // Waiting here means the session is registered before the first synchronisation.
    session_->WaitForWorkers();
  }
  ~TBench() {
    // The global pointer is cleared before the session it points to is destroyed.
    g_pSession = nullptr;
    session_.reset();
    StopLinkMonitor();
    server_.Stop();
    pos_->Stop();
    os::SetDeviceRoot("");
    std::filesystem::remove_all(root_);
  }

  // Fresh orders on the POS server for the waiter's 15 tables, and the same tables on the handheld with 30 lines
  // each that are still to be sent.
  void PrepareTables() {
    {
      // The simulator's book is changed only under its lock. Orders made by the previous iteration
      // are closed first, so every iteration syncs against freshly created orders.
      auto lock = pos_->LockRestaurant();
      simpos::SimOrderBook& book = pos_->Restaurant().State<simpos::SimOrderBook>();
      for (auto& [visit, order] : orders_)
        if (simpos::SimOrder* o = book.FindOrder(visit, order)) book.CloseOrder(*o);
      orders_.clear();
      for (int t = 0; t < kTables; ++t) {
        simpos::SimOrderHead head;
        head.tableCode = kDemoTables[t].code;
        head.orderName = kDemoTables[t].name;
        head.waiterCode = kWaiter;
        head.waiterID = 2002;
        simpos::SimOrder& order = book.CreateOrder({{"G1", false}, {"G2", false}}, 0, head);
        book.Touch(order);
        orders_.emplace_back(book.VisitOf(order)->visitID, order.orderID);
      }
    }
    CTableList& tables = *session_->m_pTables;
    // Wipes the previous iteration's synchronisation result, including its sent flags.
    tables.Clear();
    tables.ResetAll();
    for (int t = 0; t < kTables; ++t) {
      CTableOrder& table = *tables.At(t);
      table.SetName(Utf8ToWideString(kDemoTables[t].name));
      table.state = 1;
      table.changedSinceSync = 1;
      table.guests = 2;
      // Each handheld table carries the visit and order ids of the POS order made for it above.
      table.visitId = orders_[static_cast<std::size_t>(t)].first;
      table.orderId = orders_[static_cast<std::size_t>(t)].second;
      for (int l = 0; l < kLines; ++l) {
        COrderItem line;
        // Menu ids cycle 1001 to 1005, and seats alternate between 1 and 2.
        line.menuId = 1001 + l % 5;
        line.quantity = 1000;
        line.price = 450;
        line.seat = 1 + l % 2;
        line.courseSession = 1;
        table.lines.push_back(line);
      }
      table.RecalcSums();
    }
  }

  bool Synchronise() {
    // Held like every other user of the session. SyncTables returns 1 on success.
    std::lock_guard<std::recursive_mutex> hold(session_->m_Lock);
    return session_->SyncTables() == 1;
  }

  int SentLines() const {
    int sent = 0;
    for (int t = 0; t < session_->m_pTables->Size(); ++t)
      if (const CTableOrder* table = session_->m_pTables->At(t))
        for (const COrderItem& line : table->lines) sent += line.sent != 0;
    return sent;
  }

  pid_t ServerPid() const { return server_.Pid(); }

 private:
  void WaitForStaff() {
    // Polls up to 600 times, 100 ms apart, which is about a minute. A reply beginning "2\n" counts
    // as ready.
    for (int i = 0; i < 600; ++i) {
      handheld::THandheldConnection c;
      handheld::TConnectOptions o;
      o.port = port_;
      handheld::TRequest r;
      r.command = "REGIS";
      // Seven bytes with embedded NULs, so the length is given explicitly and no terminator is
      // appended.
      r.data = std::string("71002\0\2", 7);
      r.terminateData = false;
      if (c.Connect(o)) {
        std::optional<handheld::TReply> reply = c.Request(r);
        if (reply && reply->DataText().rfind("2\n", 0) == 0) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::cerr << "WBX7 never read the staff\n";
    std::exit(1);
  }

  std::filesystem::path root_;
  std::unique_ptr<simpos::PosSimulator> pos_;
  handheld::TServerProcess server_;
  std::uint16_t port_ = 0;
  std::unique_ptr<CWaiterSession> session_;
  std::vector<std::pair<int32_t, int32_t>> orders_;
};

void BM_OneSynchronisationOf15TablesOf30Lines(benchmark::State& state) {
  TBench bench;
  double client = 0, server = 0, simulator = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.PrepareTables();
    // Table preparation is untimed. CPU clocks are read just around Synchronise.
    const double process0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thread0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double server0 = ProcessSeconds(bench.ServerPid());
    state.ResumeTiming();
    const bool synchronised = bench.Synchronise();
    state.PauseTiming();
    const double clientTime = Seconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    client += clientTime;
    // Simulator time is this process's CPU time minus the exchanging thread's. Example: 30 ms
    // process and 12 ms thread give 18 ms.
    simulator += Seconds(CLOCK_PROCESS_CPUTIME_ID) - process0 - clientTime;
    // /proc counts whole clock ticks, so a single sample is coarse. Only the mean over iterations
    // is reported.
    server += ProcessSeconds(bench.ServerPid()) - server0;
    if (!synchronised || bench.SentLines() != kTables * kLines) {
      state.SkipWithError("the synchronisation did not bring every line back as sent");
      // Stops the loop at the first failed synchronisation, before timing resumes.
      break;
    }
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["client_cpu_ms"] = 1000 * client / n;
  state.counters["server_cpu_ms"] = 1000 * server / n;
  state.counters["simulator_cpu_ms"] = 1000 * simulator / n;
}
// A brief run does one iteration instead of 20. Wall-clock time is used because the work spans
// threads and another process.
BENCHMARK(BM_OneSynchronisationOf15TablesOf30Lines)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(20))->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
