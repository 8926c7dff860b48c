// soak: N handhelds against a real WBX7 and the POS simulator for a while, with POS faults armed at random and the
// POS server restarted on the way; then every dish a handheld was told is saved is looked for on the POS server
// (exactly once, in its own order), every payment it was told is applied in the POS server's payments (exactly once),
// and WBX7's memory (its RSS, sampled all along) is reported. Exits 1 when any of that does not hold.
//
//   soak --handhelds 255 --seconds 1800 --pos-restarts 1
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "bench/soak/Soak.h"
#include "sim/handheld/ServerProcess.h"
#include "sim/pos/PosSimulator.h"
#include "sim/pos/SimOrders.h"

namespace {

using Clock = std::chrono::steady_clock;
using soak::TSoakOptions;

constexpr const char* kKey = "soak key";

void Usage() {
  std::cerr
      << "usage: soak [--handhelds N] [--seconds S] [--no-faults] [--fault-every MS] [--faults LIST]\n"
         "            [--pos-restarts K] [--pos-down MS] [--think MS] [--dishes-per-table N] [--seed N]\n"
         "            [--wbx PATH] [--data FILE] [--keep] [--verbose]\n"
         "  --handhelds N      handhelds at once, each from an address of its own (default 8, at most 255)\n"
         "  --seconds S        how long they work (default 10)\n"
         "  --no-faults        arm no POS faults\n"
         "  --fault-every MS   mean pause between two faults armed at random (default 300)\n"
         "  --faults LIST      the faults to choose from, separated by commas, as vq7sim --fault reads them\n"
         "                     (default drop,drop-idle,cut-reply,slow=300,error=99 ...,refuse,silent)\n"
         "  --pos-restarts K   restart the POS server K times, evenly over the run (default 0)\n"
         "  --pos-down MS      how long the POS server is away at a restart (default 2000)\n"
         "  --think MS         mean pause of a waiter between two requests (default 400)\n"
         "  --request-timeout MS  how long a handheld waits for an answer (default 30000)\n"
         "  --idle S           seconds WBX7 stays quiet after the run before its memory is read the last time (3)\n"
         "  --keep             keep WBX7's folder (its log and TMP)\n";
}

TSoakOptions ParseOptions(int argc, char** argv) {
  TSoakOptions o;
  o.wbx = T7_BIN_DIR "/WBX7";
  o.data = T7_DEMO_DATA "/restaurant.xml";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--handhelds") {
      o.handhelds = std::stoi(value());
    } else if (arg == "--seconds") {
      o.seconds = std::stoi(value());
    } else if (arg == "--no-faults") {
      o.faults = false;
    } else if (arg == "--fault-every") {
      o.faultEveryMs = std::stoi(value());
    } else if (arg == "--faults") {
      o.faultKinds.clear();
      std::stringstream list(value());
      for (std::string kind; std::getline(list, kind, ',');) {
        simpos::SimFaultSpec::Parse(kind);
        o.faultKinds.push_back(kind);
      }
    } else if (arg == "--pos-restarts") {
      o.posRestarts = std::stoi(value());
    } else if (arg == "--pos-down") {
      o.posDownMs = std::stoi(value());
    } else if (arg == "--idle") {
      o.idleSeconds = std::stoi(value());
    } else if (arg == "--request-timeout") {
      o.requestTimeoutMs = std::stoi(value());
    } else if (arg == "--think") {
      o.thinkMs = std::stoi(value());
    } else if (arg == "--dishes-per-table") {
      o.dishesPerTable = std::stoi(value());
    } else if (arg == "--seed") {
      o.seed = static_cast<unsigned>(std::stoul(value()));
    } else if (arg == "--wbx") {
      o.wbx = value();
    } else if (arg == "--data") {
      o.data = value();
    } else if (arg == "--keep") {
      o.keep = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else {
      throw std::invalid_argument("unknown argument " + arg);
    }
  }
  if (o.handhelds < 1 || o.handhelds > 255) throw std::invalid_argument("--handhelds takes 1 to 255");
  if (o.seconds < 1 || o.thinkMs < 0 || o.faultEveryMs < 1 || o.dishesPerTable < 1 || o.posRestarts < 0)
    throw std::invalid_argument("a value is out of range");
  if (o.seed == 0) o.seed = static_cast<unsigned>(Clock::now().time_since_epoch().count());
  return o;
}

// The restaurant with a waiter and four tables for each handheld; the waiters have the rights of the first
// employee.
void AddStaffAndTables(simpos::SimRestaurant& restaurant, const std::vector<std::unique_ptr<soak::THandheld>>& all) {
  pugi::xml_node employees = restaurant.Section("Employees");
  pugi::xml_node tables = restaurant.Section("Tables");
  const pugi::xml_node model = employees.child("Item");
  if (!employees || !tables || !model) throw std::runtime_error("the restaurant has no Employees or Tables");
  int ident = 0;
  for (const auto& h : all) {
    pugi::xml_node waiter = employees.append_copy(model);
    waiter.attribute("Ident") = 70000 + ++ident;
    waiter.attribute("Code") = h->WaiterCode().c_str();
    waiter.attribute("Name") = ("Soak " + h->WaiterCode()).c_str();
    waiter.remove_attribute("Tables");
    for (const std::string& code : h->TableCodes()) {
      pugi::xml_node table = tables.append_child("Item");
      table.append_attribute("Ident") = 80000 + ++ident;
      table.append_attribute("Code") = code.c_str();
      table.append_attribute("Name") = ("Table " + code).c_str();
      table.append_attribute("TableUseKind") = "0";
      table.append_attribute("Status") = "3";
    }
  }
}

// A number of /proc/<pid>/status ("VmRSS:" in kB, "Threads:"); 0 when it cannot be read.
long ProcStatus(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
  return 0;
}
long RssKb(pid_t pid) { return ProcStatus(pid, "VmRSS:"); }

struct TMemory {
  std::mutex lock;
  long start = 0, min = 0, peak = 0, last = 0;
  long samples = 0;
  long threadsPeak = 0;
  void Add(long kb, long threads = 0) {
    if (kb <= 0) return;
    std::lock_guard<std::mutex> g(lock);
    threadsPeak = std::max(threadsPeak, threads);
    if (samples++ == 0) start = min = kb;
    min = std::min(min, kb);
    peak = std::max(peak, kb);
    last = kb;
  }
};

// A thread that runs `body` until Stop(); body gets a function that waits a while and says whether to go on.
class TWorker {
 public:
  template <class Body>
  explicit TWorker(Body body)
      : m_thread([this, body] { body([this](std::chrono::milliseconds ms) { return Wait(ms); }); }) {}
  ~TWorker() { Stop(); }
  void Stop() {
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  bool Wait(std::chrono::milliseconds ms) {
    std::unique_lock<std::mutex> g(m_lock);
    return !m_wake.wait_for(g, ms, [this] { return m_stop; });
  }
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};

// A fault text armed to fire once: "slow=300" becomes "slow*1=300".
std::string Once(const std::string& kind) {
  const std::size_t equals = kind.find('=');
  return equals == std::string::npos ? kind + "*1" : kind.substr(0, equals) + "*1" + kind.substr(equals);
}

struct TFigures {
  long dishesTold = 0, foundOnce = 0, duplicates = 0, missing = 0, misplaced = 0, savedNotTold = 0;
  long paymentsTold = 0, paidOnce = 0, paidTwice = 0, paidMissing = 0, paidThoughToldFailed = 0, paidAnswerLost = 0;
  long tablesClosed = 0, tablesAbandoned = 0;
  std::vector<std::string> examples;

  void Example(const std::string& what) {
    if (examples.size() < 12) examples.push_back(what);
  }
};

// Holds what the handhelds were told against the POS simulator's orders and payments.
TFigures Check(simpos::PosSimulator& pos, soak::TPosLedger& ledger,
               const std::vector<std::unique_ptr<soak::THandheld>>& handhelds) {
  TFigures f;
  std::map<std::string, std::vector<std::pair<int32_t, int32_t>>> found;  // tag -> the orders that hold it
  {
    auto lock = pos.LockRestaurant();
    const simpos::SimOrderBook& book = pos.Restaurant().State<simpos::SimOrderBook>();
    for (const auto& visit : book.Visits())
      for (const auto& order : visit->orders)
        for (const simpos::SimSession& session : order->sessions)
          for (const simpos::SimDish& dish : session.dishes)
            for (const simpos::SimModifier& modifier : dish.modifiers)
              if (!modifier.openName.empty()) found[modifier.openName].emplace_back(visit->visitID, order->orderID);
  }
  std::lock_guard<std::mutex> g(ledger.lock);
  for (const auto& h : handhelds) {
    for (const soak::TTable& t : h->Tables()) {
      f.tablesClosed += t.closed;
      f.tablesAbandoned += t.abandoned;
      const std::pair<int32_t, int32_t> ids{t.visit, t.order};
      for (std::size_t i = 0; i < t.dishes.size(); ++i) {
        const std::string& tag = t.dishes[i].tag;
        const auto it = found.find(tag);
        const std::size_t n = it == found.end() ? 0 : it->second.size();
        if (i >= t.told) {
          f.savedNotTold += n > 0;
          continue;
        }
        ++f.dishesTold;
        if (n == 0) {
          ++f.missing;
          f.Example("missing: dish " + tag + " of order " + std::to_string(t.visit) + "/" + std::to_string(t.order));
        } else if (n > 1) {
          f.duplicates += static_cast<long>(n - 1);
          f.Example("saved " + std::to_string(n) + " times: dish " + tag);
        } else if (it->second.front() != ids) {
          ++f.misplaced;
          f.Example("in another order: dish " + tag);
        } else {
          ++f.foundOnce;
        }
      }
      const auto paid = ledger.payments.find(ids);
      for (const soak::TPayment& p : t.payments) {
        long applied = 0;
        if (paid != ledger.payments.end())
          applied = std::count_if(paid->second.begin(), paid->second.end(),
                                  [&](const auto& entry) { return entry.first == p.amount; });
        const std::string which = "payment of " + std::to_string(p.amount) + " on order " + std::to_string(t.visit) +
                                  "/" + std::to_string(t.order);
        if (p.told) {
          ++f.paymentsTold;
          if (applied == 1) ++f.paidOnce;
          if (applied > 1) {
            f.paidTwice += applied - 1;
            f.Example("applied " + std::to_string(applied) + " times: " + which);
          }
          if (applied == 0) {
            ++f.paidMissing;
            f.Example("told applied, not applied: " + which);
          }
        } else if (applied > 1) {
          f.paidTwice += applied - 1;
          f.Example("never told applied, applied " + std::to_string(applied) + " times: " + which);
        } else if (applied > 0 && p.toldFailed) {
          ++f.paidThoughToldFailed;
          f.Example("told failed, applied: " + which);
        } else if (applied > 0) {
          ++f.paidAnswerLost;
        }
      }
    }
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  TSoakOptions options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "soak: " << e.what() << "\n";
    Usage();
    return 2;
  }
  std::cout << "soak: " << options.handhelds << " handhelds, " << options.seconds << " s, faults "
            << (options.faults ? "every ~" + std::to_string(options.faultEveryMs) + " ms" : std::string("off"))
            << ", " << options.posRestarts << " POS restart(s), seed " << options.seed << std::endl;

  const std::uint16_t posPort = handheld::FreePortPair();
  std::uint16_t port = handheld::FreePortPair();
  while (port == posPort || port == posPort + 1 || port + 1 == posPort) port = handheld::FreePortPair();
  if (posPort == 0 || port == 0) {
    std::cerr << "soak: no free port\n";
    return 1;
  }

  soak::TCounters counters;
  std::vector<std::unique_ptr<soak::THandheld>> handhelds;
  for (int i = 0; i < options.handhelds; ++i)
    handhelds.push_back(std::make_unique<soak::THandheld>(i, options, port, counters));

  simpos::SimOptions simOptions;
  simOptions.port = posPort;
  simOptions.key = kKey;
  simOptions.journalLimit = 100;
  simpos::PosSimulator pos(simOptions);
  soak::TPosLedger ledger;
  try {
    pos.Restaurant().Load(options.data);
    AddStaffAndTables(pos.Restaurant(), handhelds);
    pos.SetHandler("PayOrder", [&ledger](simpos::SimCommandContext& ctx) {
      const pugi::xml_node asked = ctx.cmd.child("Order");
      simpos::SimOrderBook& book = ctx.restaurant.State<simpos::SimOrderBook>();
      const simpos::SimOrder* order =
          book.FindOrder(asked.attribute("visit").as_int(), asked.attribute("orderIdent").as_int());
      const int64_t before = order != nullptr ? simpos::SimOrderBook::ToPay(*order) : 0;
      simpos::SimCommandTable::Builtin().Find("PayOrder")(ctx);
      if (ctx.reply.Failed() || order == nullptr) return;
      std::lock_guard<std::mutex> g(ledger.lock);
      ledger.payments[{asked.attribute("visit").as_int(), asked.attribute("orderIdent").as_int()}].emplace_back(
          ctx.cmd.child("Payment").attribute("amount").as_llong(), before - simpos::SimOrderBook::ToPay(*order));
    });
    pos.Start();
  } catch (const std::exception& e) {
    std::cerr << "soak: POS simulator: " << e.what() << "\n";
    return 1;
  }

  handheld::TServerProcess server;
  handheld::TServerSetup setup;
  setup.program = options.wbx;
  setup.ini = "[WBX]\r\nPort=" + std::to_string(port) + "\r\nDTWT=0\r\n[VQ7SERV]\r\nServAddr=" + pos.Address() +
              "\r\nServPWD=" + kKey + "\r\nStationID=15\r\nPayStationID=15\r\nRefUpdateTime=3600\r\nRecvTimeout=" +
              std::to_string(options.posRecvTimeout) + "\r\n[PAYOFF]\r\nReceiptMaketCode=1\r\nPaymentCode=1\r\n";
  if (!server.Start(setup) || !server.WaitListening(port)) {
    std::cerr << "soak: WBX7 did not start: " << server.Error() << "\n" << server.Log();
    return 1;
  }
  if (options.keep) {
    server.KeepFolder();
    std::cout << "WBX7 folder: " << server.Dir() << std::endl;
  }
  const auto readyBy = Clock::now() + std::chrono::seconds(60);
  while (!handhelds.front()->Ready()) {
    if (Clock::now() > readyBy) {
      std::cerr << "soak: WBX7 never knew the waiters\n" << server.Log();
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  TMemory memory;
  const pid_t pid = server.Pid();
  TWorker sampler([&](auto wait) {
    do memory.Add(RssKb(pid), ProcStatus(pid, "Threads:"));
    while (wait(std::chrono::milliseconds(options.sampleMs)));
  });

  std::map<std::string, long> armed;
  std::mutex armedLock;
  std::unique_ptr<TWorker> faults;
  if (options.faults && !options.faultKinds.empty()) {
    faults = std::make_unique<TWorker>([&](auto wait) {
      std::minstd_rand random(options.seed);
      std::size_t armedAt = 0;
      while (wait(std::chrono::milliseconds(options.faultEveryMs / 2 + random() % (options.faultEveryMs + 1)))) {
        // A fault waits for a request to fire on: while the POS server gets few, faults are not piled up.
        if (pos.ExchangeCount() < armedAt + 3) continue;
        armedAt = pos.ExchangeCount();
        const std::string& kind = options.faultKinds[random() % options.faultKinds.size()];
        pos.InjectFault(Once(kind));
        std::lock_guard<std::mutex> g(armedLock);
        ++armed[kind.substr(0, kind.find('='))];
      }
    });
  }

  const auto began = Clock::now();
  const auto runFor = std::chrono::seconds(options.seconds);
  int restarts = 0;
  TWorker restarter([&](auto wait) {
    for (int k = 1; k <= options.posRestarts; ++k) {
      const auto at = began + runFor * k / (options.posRestarts + 1);
      while (Clock::now() < at)
        if (!wait(std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now()))) return;
      pos.Stop();
      std::cout << "POS server stopped at " << options.seconds * k / (options.posRestarts + 1) << " s" << std::endl;
      wait(std::chrono::milliseconds(options.posDownMs));
      {
        auto lock = pos.LockRestaurant();
        pos.Restaurant().State<simpos::SimOrderBook>().RestartVersions();
      }
      for (int tries = 0; !pos.Running() && tries < 100; ++tries) {
        try {
          pos.Start();
        } catch (const std::exception& e) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
      ++restarts;
      std::cout << "POS server back, its versions from 0 again" << std::endl;
    }
  });

  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (auto& h : handhelds) threads.emplace_back([&h, &stop] { h->Run(stop); });
  const auto progressEvery = std::chrono::seconds(std::max(10, options.seconds / 10));
  for (auto next = began + progressEvery; Clock::now() < began + runFor; next += progressEvery) {
    std::this_thread::sleep_until(std::min(next, began + runFor));
    if (Clock::now() < next) continue;
    std::cout << "  " << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began).count()
              << " s: SYNC " << counters.syncOk << " ok " << counters.syncErr << " failed " << counters.syncLost
              << " unanswered, RSS " << RssKb(pid) << " kB, threads " << ProcStatus(pid, "Threads:")
              << ", dishes told saved " << counters.dishesTold << (server.Running() ? "" : ", WBX7 has ended")
              << std::endl;
  }
  stop = true;
  if (faults) faults->Stop();
  restarter.Stop();
  for (std::thread& t : threads) t.join();
  threads.clear();
  pos.ClearFaults();
  if (!pos.Running()) pos.Start();

  // The end of the shift: every handheld sends what it still holds, with no fault armed.
  for (auto& h : handhelds) threads.emplace_back([&h] { h->Settle(); });
  for (std::thread& t : threads) t.join();
  std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
  memory.Add(RssKb(pid));
  sampler.Stop();
  const bool alive = server.Running();

  const TFigures f = Check(pos, ledger, handhelds);
  const std::optional<int> status = server.Stop(30000);
  pos.Stop();

  std::cout << "requests: SYNC " << counters.syncOk << " answered, " << counters.syncErr << " failed, "
            << counters.syncLost << " unanswered; NEWORD " << counters.newOk << "/" << counters.newErr << "/"
            << counters.newLost << "; PAYORD " << counters.payOk << "/" << counters.payErr << "/" << counters.payLost
            << "; refused (NOCOM) " << counters.refused << "\n";
  std::cout << "faults armed:";
  for (const auto& [kind, n] : armed) std::cout << " " << kind << " " << n;
  std::cout << "; POS restarts " << restarts << "\n";
  std::cout << "dishes told saved " << f.dishesTold << ", found exactly once " << f.foundOnce << ", duplicates "
            << f.duplicates << ", missing " << f.missing << ", in another order " << f.misplaced
            << "; saved without being told (unanswered at the end) " << f.savedNotTold << "\n";
  std::cout << "payments told applied " << f.paymentsTold << ", applied once " << f.paidOnce << ", applied again "
            << f.paidTwice << ", not applied " << f.paidMissing << "; told failed but applied "
            << f.paidThoughToldFailed << "; unanswered or told unknown, applied once " << f.paidAnswerLost << "\n";
  std::cout << "tables closed " << f.tablesClosed << ", given up " << f.tablesAbandoned << "\n";
  std::cout << "SYNC answers that left out an open table " << counters.answersWithoutTable
            << ", lacked a saved dish " << counters.answersLackingDishes << ", showed another table's dish "
            << counters.answersForeignDishes << "\n";
  std::cout << "WBX7 memory (RSS, kB): start " << memory.start << ", min " << memory.min << ", peak " << memory.peak
            << ", end " << memory.last << " after " << options.idleSeconds << " s quiet (" << memory.samples
            << " samples); threads at most " << memory.threadsPeak
            << "\n";
  std::cout << "WBX7 " << (alive ? "ran to the end" : "ENDED DURING THE RUN") << ", exit status "
            << (status ? std::to_string(*status) : std::string("none (killed)")) << "\n";
  {
    std::lock_guard<std::mutex> g(counters.errorsLock);
    std::vector<std::pair<long, std::string>> errors;
    for (const auto& [text, n] : counters.errors) errors.emplace_back(n, text);
    std::sort(errors.rbegin(), errors.rend());
    if (!errors.empty()) std::cout << "failures the handhelds saw, most frequent first:\n";
    for (std::size_t i = 0; i < errors.size() && i < 10; ++i)
      std::cout << "  " << errors[i].first << " x " << errors[i].second << "\n";
  }
  for (const std::string& e : f.examples) std::cout << "  " << e << "\n";

  const bool sound = alive && status && *status == 0 && f.dishesTold > 0 && f.duplicates == 0 && f.missing == 0 &&
                     f.misplaced == 0 && f.paidTwice == 0 && f.paidMissing == 0 && f.paidThoughToldFailed == 0 &&
                     counters.answersWithoutTable == 0 && counters.answersLackingDishes == 0 &&
                     counters.answersForeignDishes == 0;
  std::cout << (sound ? "soak: PASS" : "soak: FAIL") << std::endl;
  return sound ? 0 : 1;
}
