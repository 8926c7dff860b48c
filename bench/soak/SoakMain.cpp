// soak: N handhelds against a real WBX7 and the POS simulator for a while, with POS faults armed alone and in bursts
// and the POS server's process killed and started empty on the way; then every dish a handheld was told is saved is
// looked for in what the POS server's lives applied (exactly once, in its own order), every payment it was told is
// applied is looked for among the payments they applied (exactly once), every POS request WBX7 kept in its dumps is
// read as a strict POS server reads it (one well-formed XML document), and WBX7's memory (its RSS and threads,
// sampled all along) is reported. Exits 1 when any of that does not hold.
//
// The POS simulator runs as this program started again with --pos-life: it takes faults and questions on its
// standard input and writes every session and payment it applies to a ledger file as it applies them, so the ledger
// outlives a POS server that is killed.
//
//   soak --handhelds 255 --seconds 1800 --pos-restarts 1
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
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

// The password given both to every life of the POS simulator, as its key, and to WBX7, as ServPWD
// in its ini, so WBX7 is let in by each new life.
constexpr const char* kKey = "soak key";

// Printed after a bad argument, before main returns 2. The options --pos-life, --pos-port,
// --ledger and --verbose are left out of it; the soak passes the first three to its own POS lives.
void Usage() {
  std::cerr
      << "usage: soak [--handhelds N] [--seconds S] [--no-faults] [--fault-every MS] [--faults LIST]\n"
         "            [--pos-restarts K] [--pos-down MS] [--think MS] [--dishes-per-table N] [--seed N]\n"
         "            [--request-timeout MS] [--idle S] [--curve FILE] [--wbx PATH] [--data FILE] [--keep]\n"
         "  --handhelds N      handhelds at once, each from an address of its own (default 8, at most 255)\n"
         "  --seconds S        how long they work (default 10)\n"
         "  --no-faults        arm no POS faults\n"
         "  --fault-every MS   mean pause between two faults armed at random (default 300)\n"
         "  --faults LIST      the faults to choose from, separated by commas, as vq7sim --fault reads them\n"
         "                     (default drop,drop-idle,cut-reply,slow=300,error=99 ...,refuse,silent,\n"
         "                     cut-reply*3,drop*2,cut-reply@SaveOrder*1>drop@GetOrder*1)\n"
         "  --pos-restarts K   kill the POS server's process K times, evenly over the run, and start it empty\n"
         "                     (default 0)\n"
         "  --pos-down MS      how long the POS server is away at a restart (default 2000)\n"
         "  --think MS         mean pause of a waiter between two requests (default 400)\n"
         "  --request-timeout MS  how long a handheld waits for an answer (default 30000)\n"
         "  --idle S           seconds WBX7 stays quiet after the run before its memory is read the last time (3)\n"
         "  --curve FILE       write WBX7's memory and threads, one sample a second, to FILE (CSV)\n"
         "  --keep             keep WBX7's folder (its log and TMP) and the POS server's ledger\n";
}

// Reads argv over the defaults. An unknown argument, a flag with no value, or a number std::stoi
// cannot read throws, and main answers that with the usage and exit 2.
TSoakOptions ParseOptions(int argc, char** argv) {
  TSoakOptions o;
  o.wbx = T7_BIN_DIR "/WBX7";
  o.data = T7_DEMO_DATA "/restaurant.xml";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the argument after the flag and moves i past it, so the loop does not read the value
    // again as a flag.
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
      // A given list replaces the default kinds instead of adding to them.
      o.faultKinds.clear();
      std::stringstream list(value());
      for (std::string kind; std::getline(list, kind, ',');) {
        // Each kind is handed to SimFaultSpec::Parse before it is kept, so a kind it throws on
        // stops the soak here rather than when the fault worker arms it in the middle of the run.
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
    } else if (arg == "--curve") {
      o.curve = value();
    } else if (arg == "--pos-life") {
      // A value of 0 or more makes main run this process as a life of the POS server instead of
      // the soak.
      o.posLife = std::stoi(value());
    } else if (arg == "--pos-port") {
      o.posPort = std::stoi(value());
    } else if (arg == "--ledger") {
      o.ledger = value();
    } else {
      throw std::invalid_argument("unknown argument " + arg);
    }
  }
  if (o.handhelds < 1 || o.handhelds > 255) throw std::invalid_argument("--handhelds takes 1 to 255");
  if (o.seconds < 1 || o.thinkMs < 0 || o.faultEveryMs < 1 || o.dishesPerTable < 1 || o.posRestarts < 0)
    throw std::invalid_argument("a value is out of range");
  // A seed of 0 is replaced by one taken from the clock. The seed in use is printed when the run
  // starts.
  if (o.seed == 0) o.seed = static_cast<unsigned>(Clock::now().time_since_epoch().count());
  return o;
}

// The restaurant with a waiter and four tables for each handheld; the waiters have the rights of the first
// employee.
void AddStaffAndTables(simpos::SimRestaurant& restaurant, int handhelds) {
  pugi::xml_node employees = restaurant.Section("Employees");
  pugi::xml_node tables = restaurant.Section("Tables");
  // Every waiter is a copy of the first employee item, which is how the waiters get that
  // employee's rights. The copy's Tables attribute is then removed.
  const pugi::xml_node model = employees.child("Item");
  if (!employees || !tables || !model) throw std::runtime_error("the restaurant has no Employees or Tables");
  // One counter numbers waiters and tables together, so no two items share an ident. With four
  // table codes per handheld, handheld 0 gets waiter 70001 and tables 80002 to 80005, and handheld
  // 1 starts at waiter 70006. At 255 handhelds the counter ends at 1275, so the 70000 and 80000
  // ranges never meet.
  int ident = 0;
  for (int h = 0; h < handhelds; ++h) {
    const std::string code = soak::WaiterCodeOf(h);
    pugi::xml_node waiter = employees.append_copy(model);
    waiter.attribute("Ident") = 70000 + ++ident;
    waiter.attribute("Code") = code.c_str();
    waiter.attribute("Name") = ("Soak " + code).c_str();
    waiter.remove_attribute("Tables");
    for (const std::string& tableCode : soak::TableCodesOf(h)) {
      pugi::xml_node table = tables.append_child("Item");
      table.append_attribute("Ident") = 80000 + ++ident;
      table.append_attribute("Code") = tableCode.c_str();
      table.append_attribute("Name") = ("Table " + tableCode).c_str();
      table.append_attribute("TableUseKind") = "0";
      table.append_attribute("Status") = "3";
    }
  }
}

// ---- the POS server's life: this program run with --pos-life ----

// Appends lines to the ledger with one write each, so that what was written stays when the process is killed.
class TLedgerWriter {
 public:
  // O_APPEND puts every write at the current end of the file, even though each life opens the same
  // file again after the one before. O_CREAT creates the file for the first life.
  explicit TLedgerWriter(const std::string& path) : m_fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644)) {
    if (m_fd < 0) throw std::runtime_error("cannot open the ledger " + path);
  }
  ~TLedgerWriter() { ::close(m_fd); }
  // The lock keeps writes made from different threads from interleaving. The count returned by
  // write is ignored.
  void Write(const std::string& line) {
    std::lock_guard<std::mutex> g(m_lock);
    (void)!::write(m_fd, line.data(), line.size());
  }

 private:
  std::mutex m_lock;
  int m_fd;
};

// The POS simulator with the soak's restaurant, numbering its visits from its life's million on. Every session it
// saves goes into the ledger as "S visit order tag" per tagged dish, every payment as "P visit order amount applied".
// Standard input: "fault TEXT" arms a fault, "clear" clears them, "count" is answered "count N" with the requests
// handled; the simulator stops at the end of the input (when the soak has gone).
int RunPosLife(const TSoakOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);
  simpos::SimOptions simOptions;
  simOptions.port = options.posPort;
  simOptions.key = kKey;
  simOptions.journalLimit = 100;
  simpos::PosSimulator pos(simOptions);
  TLedgerWriter ledger(options.ledger);
  try {
    pos.Restaurant().Load(options.data);
    AddStaffAndTables(pos.Restaurant(), options.handhelds);
    // Each life starts its visit numbers posLife times kVisitsPerLife, so lives number their
    // visits kVisitsPerLife apart and the ledger's (visit, order) pairs from different lives can
    // be told apart.
    pos.Restaurant().State<simpos::SimOrderBook>().NumberAfter(options.posLife * soak::kVisitsPerLife);
    // The built-in SaveOrder runs first. Only when its reply has not failed is the session logged:
    // one "S visit order tag" line for each Modi whose openName is not empty.
    pos.SetHandler("SaveOrder", [&ledger](simpos::SimCommandContext& ctx) {
      simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
      if (ctx.reply.Failed()) return;
      const pugi::xml_node asked = ctx.cmd.child("Order");
      const std::string ids =
          std::to_string(asked.attribute("visit").as_int()) + " " + std::to_string(asked.attribute("orderIdent").as_int());
      std::string lines;
      for (const pugi::xml_node& dish : ctx.cmd.child("Session").children("Dish"))
        for (const pugi::xml_node& modi : dish.children("Modi"))
          if (*modi.attribute("openName").value() != 0)
            lines += "S " + ids + " " + modi.attribute("openName").value() + "\n";
      // All the lines of one save go into a single write. A save with no tagged dish writes an
      // empty string.
      ledger.Write(lines);
    });
    // The applied amount is ToPay read before the built-in PayOrder minus ToPay after it. For
    // example, 5000 owing before and 2000 after gives 3000 applied, while the line also keeps the
    // amount that was asked.
    pos.SetHandler("PayOrder", [&ledger](simpos::SimCommandContext& ctx) {
      const pugi::xml_node asked = ctx.cmd.child("Order");
      simpos::SimOrderBook& book = ctx.restaurant.State<simpos::SimOrderBook>();
      const simpos::SimOrder* order =
          book.FindOrder(asked.attribute("visit").as_int(), asked.attribute("orderIdent").as_int());
      const int64_t before = order != nullptr ? simpos::SimOrderBook::ToPay(*order) : 0;
      simpos::SimCommandTable::Builtin().Find("PayOrder")(ctx);
      // A failed reply or an order the book does not know leaves no line in the ledger.
      if (ctx.reply.Failed() || order == nullptr) return;
      ledger.Write("P " + std::to_string(asked.attribute("visit").as_int()) + " " +
                   std::to_string(asked.attribute("orderIdent").as_int()) + " " +
                   std::to_string(ctx.cmd.child("Payment").attribute("amount").as_llong()) + " " +
                   std::to_string(before - simpos::SimOrderBook::ToPay(*order)) + "\n");
    });
    // Start is inside the try, so a Start that throws ends the life with a "failed" line that
    // TPosProcess reads instead of "listening".
    pos.Start();
  } catch (const std::exception& e) {
    std::cout << "failed " << e.what() << std::endl;
    return 1;
  }
  // "listening" is the line TPosProcess::Start waits for. Standard output carries only this line,
  // "failed" and the count answers, because errors go to standard error. That keeps the replies on
  // the pipe in step with the questions.
  std::cout << "listening" << std::endl;
  // Reads commands until the input ends. The soak closes the pipe to end a life gently; a killed
  // life never leaves this loop.
  for (std::string line; std::getline(std::cin, line);) {
    try {
      // The text after "fault " (six characters) is the fault as ArmText made it.
      if (line.rfind("fault ", 0) == 0) {
        pos.InjectFault(line.substr(6));
      } else if (line == "clear") {
        pos.ClearFaults();
      } else if (line == "count") {
        std::cout << "count " << pos.ExchangeCount() << std::endl;
      }
    } catch (const std::exception& e) {
      std::cerr << "soak POS: " << e.what() << "\n";
    }
  }
  pos.Stop();
  return 0;
}

// A life of the POS server, seen from the soak: started as a process, asked over a pipe, killed without warning.
class TPosProcess {
 public:
  // Keeps a reference to the options, so they must outlive this object, and posPort must be set in
  // them before the first Start.
  TPosProcess(const TSoakOptions& options, std::string ledger) : m_options(options), m_ledger(std::move(ledger)) {}
  ~TPosProcess() { End(false); }

  // Starts the life `life` with an empty order book; false when it does not listen.
  bool Start(int life) {
    std::lock_guard<std::mutex> g(m_lock);
    // Runs this same binary again through /proc/self/exe as a POS life. It passes the same port,
    // handheld count, restaurant data and ledger path, so every life builds the same restaurant
    // and appends to one ledger.
    const std::vector<std::string> args = {
        "/proc/self/exe",      "--pos-life", std::to_string(life), "--pos-port", std::to_string(m_options.posPort),
        "--handhelds",         std::to_string(m_options.handhelds), "--data", m_options.data, "--ledger", m_ledger};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int toChild[2];
    int fromChild[2];
    // Both pipes are close-on-exec, so the POS life keeps only its standard input and output. dup2
    // makes descriptors 0 and 1 without that flag, while the original pipe ends close at execv.
    if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
      ::close(toChild[0]);
      ::close(toChild[1]);
      return false;
    }
    const pid_t pid = ::fork();
    // In the child, _exit(127) ends it when execv fails, without running the parent's destructors
    // or flushing its streams.
    if (pid == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (pid < 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      return false;
    }
    m_pid = pid;
    m_in = toChild[1];
    m_out = ::fdopen(fromChild[0], "r");
    // The first line must be "listening". A life that failed prints "failed ...", and a child
    // whose execv failed closes its output, which Hear returns as an empty string. Either way the
    // process is killed and reaped here, and the call returns false.
    if (Hear() == "listening") return true;
    EndLocked(true);
    return false;
  }

  // Kills the process: its orders are gone.
  void Kill() { End(true); }
  // Ends the process by closing its input.
  void Stop() { End(false); }
  bool Running() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_pid > 0;
  }

  void Fault(const std::string& text) { Say("fault " + text); }
  void ClearFaults() { Say("clear"); }
  // Requests the life handled so far; 0 when it cannot tell.
  long ExchangeCount() {
    // The lock is held across both question and answer, so no other call writes to the pipe
    // between them. The call returns 0 while no life runs or when the answer is not a count; the
    // fault worker treats that as a life counting from 0.
    std::lock_guard<std::mutex> g(m_lock);
    if (!SayLocked("count")) return 0;
    const std::string answer = Hear();
    return answer.rfind("count ", 0) == 0 ? std::atol(answer.c_str() + 6) : 0;
  }

 private:
  void Say(const std::string& line) {
    std::lock_guard<std::mutex> g(m_lock);
    SayLocked(line);
  }
  // Returns false when no life is running or the pipe did not take the whole line. The latter
  // happens, for instance, after the child died, since SIGPIPE is ignored and write then fails
  // instead.
  bool SayLocked(const std::string& line) {
    if (m_pid <= 0) return false;
    const std::string text = line + "\n";
    return ::write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  // Blocks until the life writes a line or closes its output. It reads at most 255 characters and
  // strips trailing CR and LF.
  std::string Hear() {
    char buffer[256];
    if (m_out == nullptr || std::fgets(buffer, sizeof buffer, m_out) == nullptr) return {};
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
  }
  void End(bool kill) {
    std::lock_guard<std::mutex> g(m_lock);
    EndLocked(kill);
  }
  // With kill set, SIGKILL comes first. Otherwise, closing m_in gives the life end of input, after
  // which it stops the simulator and exits. waitpid waits for the process either way, so Stop
  // returns only once the life is gone; m_pid of -1 makes a second call do nothing.
  void EndLocked(bool kill) {
    if (m_pid <= 0) return;
    if (kill) ::kill(m_pid, SIGKILL);
    ::close(m_in);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    if (m_out != nullptr) std::fclose(m_out);
    m_out = nullptr;
    m_in = -1;
    m_pid = -1;
  }

  const TSoakOptions& m_options;
  std::string m_ledger;
  std::mutex m_lock;
  pid_t m_pid = -1;
  int m_in = -1;
  FILE* m_out = nullptr;
};

// What the POS server's lives applied, read back from the ledger: the orders each dish tag went into, and per order
// the payments (amount asked, amount applied).
struct TPosLedger {
  // dishes holds, for each tag, every (visit, order) a save put it in, in ledger order. payments
  // holds, for each (visit, order), every (amount asked, amount applied).
  std::map<std::string, std::vector<std::pair<int32_t, int32_t>>> dishes;
  std::map<std::pair<int32_t, int32_t>, std::vector<std::pair<int64_t, int64_t>>> payments;
};

// A ledger that cannot be opened reads as empty, which makes every told dish count as missing.
// Lines of any other kind are skipped.
TPosLedger ReadLedger(const std::string& path) {
  TPosLedger ledger;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind;
    int32_t visit = 0, order = 0;
    fields >> kind >> visit >> order;
    if (kind == "S") {
      std::string tag;
      fields >> tag;
      ledger.dishes[tag].emplace_back(visit, order);
    } else if (kind == "P") {
      int64_t amount = 0, applied = 0;
      fields >> amount >> applied;
      ledger.payments[{visit, order}].emplace_back(amount, applied);
    }
  }
  return ledger;
}

// A number of /proc/<pid>/status ("VmRSS:" in kB, "Threads:"); 0 when it cannot be read.
long ProcStatus(pid_t pid, const std::string& field) {
  // For a line such as "VmRSS:   12345 kB", atol skips the blanks after the field name and stops
  // at " kB", giving 12345. Once the process is gone, the file cannot be opened and the result is
  // 0.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
  return 0;
}
long RssKb(pid_t pid) { return ProcStatus(pid, "VmRSS:"); }

// WBX7's memory and threads through the run, one sample per period: the curve and its figures.
struct TMemory {
  struct TSample {
    double seconds;
    long kb, threads;
  };
  std::mutex lock;
  Clock::time_point began = Clock::now();
  // start is the first sample kept and last the latest; min and peak cover all samples. A sample
  // with no RSS (0 once the process is gone) is dropped by Add, its thread count too.
  long start = 0, min = 0, peak = 0, last = 0, lastThreads = 0;
  long samples = 0;
  long threadsPeak = 0;
  std::vector<TSample> curve;
  void Add(long kb, long threads) {
    if (kb <= 0) return;
    std::lock_guard<std::mutex> g(lock);
    threadsPeak = std::max(threadsPeak, threads);
    if (samples++ == 0) start = min = kb;
    min = std::min(min, kb);
    peak = std::max(peak, kb);
    last = kb;
    lastThreads = threads;
    curve.push_back({std::chrono::duration<double>(Clock::now() - began).count(), kb, threads});
  }
  // About `rows` samples spread over the run, the last one included.
  void Print(std::ostream& out, std::size_t rows) {
    std::lock_guard<std::mutex> g(lock);
    // With 1800 samples and 40 rows the step is 45, so rows 0, 45, …, 1755 are printed. Sample
    // 1799 is then added because 1799 % 45 is 44, making 41 rows. Fewer samples than rows gives
    // step 1, which prints every sample.
    const std::size_t step = std::max<std::size_t>(1, curve.size() / rows);
    out << "WBX7 memory curve (s, RSS kB, threads):\n";
    auto row = [&](const TSample& e) {
      out << "  " << static_cast<long>(e.seconds) << " " << e.kb << " " << e.threads << "\n";
    };
    for (std::size_t i = 0; i < curve.size(); i += step) row(curve[i]);
    if (!curve.empty() && (curve.size() - 1) % step != 0) row(curve.back());
  }
  void Write(const std::string& path) {
    std::lock_guard<std::mutex> g(lock);
    std::ofstream out(path);
    out << "seconds,rss_kb,threads\n";
    for (const TSample& e : curve) out << e.seconds << "," << e.kb << "," << e.threads << "\n";
  }
};

// A thread that runs `body` until Stop(); body gets a function that waits a while and says whether to go on.
class TWorker {
 public:
  // m_thread is declared last, so the lock, the condition and the stop flag are built before the
  // thread starts using them.
  template <class Body>
  explicit TWorker(Body body)
      : m_thread([this, body] { body([this](std::chrono::milliseconds ms) { return Wait(ms); }); }) {}
  ~TWorker() { Stop(); }
  // Setting the flag under the lock means a Wait cannot check the flag, miss the notify and then
  // sleep its full pause. Calling Stop twice is harmless because of the joinable check.
  void Stop() {
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  // Returns true when the whole pause passed, and false as soon as Stop is called (at once if it
  // already was). A loop such as while (wait(...)) therefore ends promptly.
  bool Wait(std::chrono::milliseconds ms) {
    std::unique_lock<std::mutex> g(m_lock);
    return !m_wake.wait_for(g, ms, [this] { return m_stop; });
  }
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};

// A fault text as it is armed: each fault that gives no count fires once ("slow=300" becomes "slow*1=300"); a burst's
// faults joined by ">" each keep their own count.
std::string ArmText(const std::string& kind) {
  // For example, "drop" becomes "drop*1" and "error=99 ..." becomes "error*1=99 ...", while
  // "drop*2" and each part of "cut-reply@SaveOrder*1>drop@GetOrder*1" stay as given. A '*' counts
  // only before the '='.
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t next = kind.find('>', from);
    const std::string part = kind.substr(from, next == std::string::npos ? std::string::npos : next - from);
    const std::size_t equals = part.find('=');
    const std::string name = part.substr(0, equals);
    out += name.find('*') != std::string::npos ? part
                                               : name + "*1" + (equals == std::string::npos ? "" : part.substr(equals));
    if (next == std::string::npos) return out;
    out += ">";
    from = next + 1;
  }
}

// The counts Check makes. Only the first 12 examples are kept, to keep the report short.
struct TFigures {
  long dishesTold = 0, foundOnce = 0, duplicates = 0, missing = 0, misplaced = 0, savedNotTold = 0;
  long paymentsTold = 0, paidOnce = 0, paidTwice = 0, paidMissing = 0, paidThoughToldFailed = 0, paidAnswerLost = 0;
  long tablesClosed = 0, tablesAbandoned = 0, tablesLost = 0;
  std::vector<std::string> examples;

  void Example(const std::string& what) {
    if (examples.size() < 12) examples.push_back(what);
  }
};

// Holds what the handhelds were told against what the POS server's lives applied.
TFigures Check(const TPosLedger& ledger, const std::vector<std::unique_ptr<soak::THandheld>>& handhelds) {
  // For each table, every dish below t.told is looked up by its tag. No entry counts as missing, n
  // entries add n-1 duplicates, and a single entry under another (visit, order) counts as
  // misplaced.
  TFigures f;
  const auto& found = ledger.dishes;
  for (const auto& h : handhelds) {
    for (const soak::TTable& t : h->Tables()) {
      f.tablesClosed += t.closed;
      f.tablesAbandoned += t.abandoned && !t.lostWithPos;
      f.tablesLost += t.lostWithPos;
      // The table's own visit and order, against which a dish's ledger entry and the order's
      // payments are matched.
      const std::pair<int32_t, int32_t> ids{t.visit, t.order};
      for (std::size_t i = 0; i < t.dishes.size(); ++i) {
        const std::string& tag = t.dishes[i].tag;
        const auto it = found.find(tag);
        const std::size_t n = it == found.end() ? 0 : it->second.size();
        // Only the first t.told dishes were told saved. A later one found in the ledger was saved
        // although its answer never reached the handheld, and it is only counted.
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
      // A payment is matched by amount among its order's ledger entries. For example, a told
      // payment of 3000 whose order shows two entries asked at 3000 counts as applied 2 and adds 1
      // to paidTwice.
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
  // In a POS life nothing more of main runs.
  if (options.posLife >= 0) return RunPosLife(options);
  ::signal(SIGPIPE, SIG_IGN);
  std::cout << "soak: " << options.handhelds << " handhelds, " << options.seconds << " s, faults "
            << (options.faults ? "every ~" + std::to_string(options.faultEveryMs) + " ms" : std::string("off"))
            << ", " << options.posRestarts << " POS restart(s), seed " << options.seed << std::endl;

  // WBX7's port is drawn again while it lies within one of posPort; with posPort 5000, the values
  // 4999, 5000 and 5001 are rejected. A 0 from either draw means no free port.
  const std::uint16_t posPort = handheld::FreePortPair();
  std::uint16_t port = handheld::FreePortPair();
  while (port == posPort || port == posPort + 1 || port + 1 == posPort) port = handheld::FreePortPair();
  if (posPort == 0 || port == 0) {
    std::cerr << "soak: no free port\n";
    return 1;
  }
  // Set here, before TPosProcess reads it to start each life.
  options.posPort = posPort;

  soak::TCounters counters;
  std::vector<std::unique_ptr<soak::THandheld>> handhelds;
  for (int i = 0; i < options.handhelds; ++i)
    handhelds.push_back(std::make_unique<soak::THandheld>(i, options, port, counters));

  std::error_code ignored;
  // The folder is named after the soak's pid, so two soaks on one machine do not share a ledger.
  // Every life appends to the same file in it.
  const std::filesystem::path ledgerDir = std::filesystem::temp_directory_path() /
                                          ("soak-ledger-" + std::to_string(::getpid()));
  std::filesystem::create_directories(ledgerDir, ignored);
  const std::string ledgerFile = (ledgerDir / "ledger").string();
  TPosProcess pos(options, ledgerFile);
  if (!pos.Start(0)) {
    std::cerr << "soak: the POS simulator did not start\n";
    return 1;
  }
  const std::string posAddress = "127.0.0.1:" + std::to_string(posPort);

  handheld::TServerProcess server;
  handheld::TServerSetup setup;
  setup.program = options.wbx;
  // The ini points WBX7 at the first life's address and gives it the shared key. Its RecvTimeout
  // comes from the options.
  setup.ini = "[WBX]\r\nPort=" + std::to_string(port) + "\r\nDTWT=0\r\n[VQ7SERV]\r\nServAddr=" + posAddress +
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
  // Only the first handheld is waited for, polling every 100 ms. After 60 s without it the soak
  // fails and prints WBX7's log.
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
  // Takes one sample at once and then one every sampleMs until the sampler is stopped, always from
  // the pid WBX7 had when it started.
  TWorker sampler([&](auto wait) {
    do memory.Add(RssKb(pid), ProcStatus(pid, "Threads:"));
    while (wait(std::chrono::milliseconds(options.sampleMs)));
  });

  // Counts armed faults by the text before '='. For example, "slow=300" counts under "slow", and
  // "error=99 ..." under "error".
  std::map<std::string, long> armed;
  std::mutex armedLock;
  std::unique_ptr<TWorker> faults;
  if (options.faults && !options.faultKinds.empty()) {
    faults = std::make_unique<TWorker>([&](auto wait) {
      // Seeded with options.seed, so the order of the kinds and the pauses between them follow the
      // seed.
      std::minstd_rand random(options.seed);
      // Every kind in turn, in a shuffled order, so that even a short run arms each burst.
      std::vector<std::string> deck;
      long armedAt = 0;
      // Each pause lies between faultEveryMs/2 and faultEveryMs/2 + faultEveryMs. With the default
      // 300, that is 150 to 450 ms, about 300 on average.
      while (wait(std::chrono::milliseconds(options.faultEveryMs / 2 + random() % (options.faultEveryMs + 1)))) {
        // A fault waits for a request to fire on: while the POS server gets few, faults are not piled up. A POS
        // server started afresh counts from 0 again.
        const long count = pos.ExchangeCount();
        // If the last fault was armed at count 120 and a new life now reports 5, armedAt drops to
        // 0, and since 5 is at least 0 + 3 a fault is armed. While the life is down, the count
        // reads 0 and nothing is armed until it has handled 3 requests.
        if (count < armedAt) armedAt = 0;
        if (count < armedAt + 3) continue;
        armedAt = count;
        if (deck.empty()) {
          deck = options.faultKinds;
          std::shuffle(deck.begin(), deck.end(), random);
        }
        const std::string kind = deck.back();
        deck.pop_back();
        pos.Fault(ArmText(kind));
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
      // Kill k of K happens at k/(K+1) of the run. For 1800 s, one restart comes at 900 s, and two
      // come at 600 and 1200 s.
      const auto at = began + runFor * k / (options.posRestarts + 1);
      while (Clock::now() < at)
        if (!wait(std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now()))) return;
      // posAway is set before the kill and cleared once a new life has been started. Failures
      // between the two are therefore reported as happening while the POS server was away.
      counters.posAway = true;
      pos.Kill();
      counters.posLife = k;
      std::cout << "POS server killed at " << options.seconds * k / (options.posRestarts + 1) << " s" << std::endl;
      // The result of this wait is ignored, so a kill is always followed by the start of a new
      // life, even when the soak stops during the pause.
      wait(std::chrono::milliseconds(options.posDownMs));
      // Gives up after about 100 failed starts, 100 ms apart. The check after the run starts a
      // life again if none is running by then.
      for (int tries = 0; !pos.Start(k) && tries < 100; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      counters.posAway = false;
      ++restarts;
      std::cout << "POS server started again, empty" << std::endl;
    }
  });

  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (auto& h : handhelds) threads.emplace_back([&h, &stop] { h->Run(stop); });
  // Progress is printed every tenth of the run, but at least 10 s apart: every 180 s for 1800 s,
  // and every 10 s for a 30 s run.
  const auto progressEvery = std::chrono::seconds(std::max(10, options.seconds / 10));
  for (auto next = began + progressEvery; Clock::now() < began + runFor; next += progressEvery) {
    std::this_thread::sleep_until(std::min(next, began + runFor));
    // When the sleep ended at the run's end before the next mark, no line is printed and the loop
    // ends.
    if (Clock::now() < next) continue;
    std::cout << "  " << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began).count()
              << " s: SYNC " << counters.syncOk << " ok " << counters.syncErr << " failed " << counters.syncLost
              << " unanswered, RSS " << RssKb(pid) << " kB, threads " << ProcStatus(pid, "Threads:")
              << ", dishes told saved " << counters.dishesTold << (server.Running() ? "" : ", WBX7 has ended")
              << std::endl;
  }
  // The handhelds' flag is set and both workers are stopped before the handhelds are joined. The
  // faults are then cleared and a life is made sure to run, so the settle below meets no fault and
  // no kill.
  stop = true;
  if (faults) faults->Stop();
  restarter.Stop();
  for (std::thread& t : threads) t.join();
  threads.clear();
  pos.ClearFaults();
  // A restart that never came up leaves no life. One is started with the last life number.
  if (!pos.Running()) pos.Start(counters.posLife);

  // The end of the shift: every handheld sends what it still holds, with no fault armed.
  for (auto& h : handhelds) threads.emplace_back([&h] { h->Settle(); });
  for (std::thread& t : threads) t.join();
  std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
  // This last sample, taken after the quiet pause, is the "end" figure in the report.
  memory.Add(RssKb(pid), ProcStatus(pid, "Threads:"));
  sampler.Stop();
  const bool alive = server.Running();

  // An empty status means WBX7 had to be killed, as the report prints. The dumps in its TMP folder
  // are read only after it has stopped.
  const std::optional<int> status = server.Stop(30000);
  pos.Stop();
  const soak::TDumpCheck dumps = soak::CheckRequestDumps(server.Dir() + "TMP");
  // How often a save's outcome had to wait for the handheld's next exchange, and how often a read-back settled it.
  const std::string log = server.Log();
  // Counts every occurrence of text in WBX7's log, overlapping ones included, since each search
  // starts one character after the last match.
  auto occurrences = [&log](const std::string& text) {
    long n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  const long possiblySaved = occurrences("the session is kept as possibly saved");
  const long readBackSaved = occurrences("with the sent dishes: it is saved");
  const long paymentsAskedAgain = occurrences(", was asked again") + occurrences(" was asked again; it was taken");
  const long paymentsNotSent = occurrences("the handheld hung up before the payment");
  // The ledger is read after pos.Stop has waited for the last life to exit, so every line that
  // life wrote is in the file. The folder is removed afterwards unless --keep was given.
  const TFigures f = Check(ReadLedger(ledgerFile), handhelds);
  if (!options.keep) std::filesystem::remove_all(ledgerDir, ignored);

  std::cout << "requests: SYNC " << counters.syncOk << " answered, " << counters.syncErr << " failed, "
            << counters.syncLost << " unanswered; NEWORD " << counters.newOk << "/" << counters.newErr << "/"
            << counters.newLost << " (failed while the POS server was away " << counters.newErrPosAway
            << ", while it was up " << counters.newErr - counters.newErrPosAway << "); PAYORD " << counters.payOk << "/" << counters.payErr << "/" << counters.payLost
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
  std::cout << "tables closed " << f.tablesClosed << ", given up " << f.tablesAbandoned << ", lost with a POS life "
            << f.tablesLost << "\n";
  std::cout << "SYNC answers that left out an open table " << counters.answersWithoutTable
            << ", lacked a saved dish " << counters.answersLackingDishes << ", showed another table's dish "
            << counters.answersForeignDishes << "\n";
  std::cout << "saves whose reply was lost and read back as saved " << readBackSaved
            << ", kept as possibly saved for the next exchange " << possiblySaved << "\n";
  std::cout << "payments asked again and answered from the journal of payments " << paymentsAskedAgain
            << ", not sent because the handheld had hung up " << paymentsNotSent << "\n";
  memory.Print(std::cout, 40);
  if (!options.curve.empty()) memory.Write(options.curve);
  std::cout << "WBX7 memory (RSS, kB): start " << memory.start << ", min " << memory.min << ", peak " << memory.peak
            << ", end " << memory.last << " after " << options.idleSeconds << " s quiet (" << memory.samples
            << " samples); threads at most " << memory.threadsPeak << ", after the run " << memory.lastThreads
            << "\n";
  std::cout << "WBX7 " << (alive ? "ran to the end" : "ENDED DURING THE RUN") << ", exit status "
            << (status ? std::to_string(*status) : std::string("none (killed)")) << "\n";
  {
    std::lock_guard<std::mutex> g(counters.errorsLock);
    std::vector<std::pair<long, std::string>> errors;
    for (const auto& [text, n] : counters.errors) errors.emplace_back(n, text);
    // Iterating in reverse sorts by count descending, with ties ordered by text descending. Only
    // the ten most frequent failures are printed.
    std::sort(errors.rbegin(), errors.rend());
    if (!errors.empty()) std::cout << "failures the handhelds saw, most frequent first:\n";
    for (std::size_t i = 0; i < errors.size() && i < 10; ++i)
      std::cout << "  " << errors[i].first << " x " << errors[i].second << "\n";
  }
  for (const std::string& e : f.examples) std::cout << "  " << e << "\n";
  std::cout << "POS requests in WBX7's dumps " << dumps.requests << ", not well-formed XML " << dumps.malformed << "\n";
  for (const std::string& e : dumps.examples) std::cout << "  " << e << "\n";
  if (!dumps.error.empty()) std::cout << "  " << dumps.error << "\n";

  // PASS needs all of these: WBX7 alive to the end and exiting with 0, and at least one dish told
  // saved. It also needs no duplicate, missing or misplaced dish, and no payment applied twice,
  // not applied, or applied after being told failed. Finally it needs no faulty SYNC answer, and
  // at least one dump with all dumps well-formed. Untold saves, lost payment answers and given-up
  // tables are reported only.
  const bool sound = alive && status && *status == 0 && f.dishesTold > 0 && f.duplicates == 0 && f.missing == 0 &&
                     f.misplaced == 0 && f.paidTwice == 0 && f.paidMissing == 0 && f.paidThoughToldFailed == 0 &&
                     counters.answersWithoutTable == 0 && counters.answersLackingDishes == 0 &&
                     counters.answersForeignDishes == 0 && dumps.requests > 0 && dumps.malformed == 0 &&
                     dumps.error.empty();
  std::cout << (sound ? "soak: PASS" : "soak: FAIL") << std::endl;
  return sound ? 0 : 1;
}
