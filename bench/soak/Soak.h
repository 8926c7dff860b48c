// The soak run's pieces: what a run is asked to do, what each handheld was told, and what the POS simulator applied,
// so that the end of a run can hold one against the other.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/handheld/HandheldClient.h"

namespace soak {

struct TSoakOptions {
  int handhelds = 8;
  int seconds = 10;
  bool faults = true;
  int faultEveryMs = 300;  // mean pause between two armed faults
  // Faults armed in turn in a shuffled order, as the POS simulator reads them; each fires once unless it gives its
  // count. The bursts: three replies cut, two requests dropped, and the read right after a cut SaveOrder reply
  // failing too.
  std::vector<std::string> faultKinds = {"drop", "drop-idle", "cut-reply", "slow=300", "error=99 Simulated POS failure",
                                         "refuse", "silent", "cut-reply*3", "drop*2",
                                         "cut-reply@SaveOrder*1>drop@GetOrder*1"};
  int posRestarts = 0;   // spread evenly over the run: the POS server's process is killed and started empty
  int posDownMs = 2000;  // how long the POS server is away at a restart
  int posRecvTimeout = 3;  // [VQ7SERV] RecvTimeout of the order server, seconds: how long a silent POS holds it
  int dishesPerTable = 12;  // a table with this many saved dishes is paid in full and closed
  int thinkMs = 400;        // mean pause of a waiter between two requests
  int requestTimeoutMs = 30000;
  int sampleMs = 1000;      // memory sampling period
  int idleSeconds = 3;      // quiet time after the run before the last memory sample
  unsigned seed = 0;        // 0: from the clock
  std::string wbx;
  std::string data;
  std::string curve;  // where the memory samples are written, when set
  bool keep = false;  // keep the server's folder
  bool verbose = false;
  // A POS server's life (the program run with --pos-life): its number, its port and the ledger it writes.
  int posLife = -1;
  int posPort = 0;
  std::string ledger;
};

// A dish as its handheld holds it: a menu dish with a modifier whose open name is the dish's tag, unique over the run,
// by which the dish is found on the POS server.
struct TDish {
  std::string tag;
  int32_t id = 0;
  int32_t seat = 1;
  int64_t price = 0;
};

// One payment of a table: its amount is unique within the table, so each application can be told apart.
struct TPayment {
  int64_t amount = 0;
  bool final = false;
  int tries = 0;
  bool told = false;        // an answer "0;" said it was applied
  bool toldFailed = false;  // at least one try was answered with a failure
  bool lost = false;        // at least one try got no answer
  bool unknown = false;     // the server answered that whether the POS server took it cannot be known
};

struct TTable {
  std::string code;
  int32_t visit = 0;
  int32_t order = 0;
  std::vector<TDish> dishes;  // the first `told` were in a SYNC that was answered in full
  std::size_t told = 0;
  std::set<std::string> everSent;  // tags of every dish this table ever sent
  std::vector<TPayment> payments;
  bool closed = false;     // its final payment was told applied
  bool abandoned = false;  // given up: its final payment kept failing, or the POS server lost its order
  bool lostWithPos = false;  // its order was lost with a POS server's life

  int64_t ToldTotal() const;
  int64_t ToldPaid() const;
};

// Counters every handheld adds to.
struct TCounters {
  std::atomic<long> syncOk{0}, syncErr{0}, syncLost{0};
  std::atomic<long> newOk{0}, newErr{0}, newLost{0};
  std::atomic<long> newErrPosAway{0};  // NEWORD failures of a request that met the POS server killed or starting
  std::atomic<long> payOk{0}, payErr{0}, payLost{0};
  std::atomic<long> answersWithoutTable{0};  // a successful SYNC answer that left out an open table of the handheld
  std::atomic<long> answersLackingDishes{0};  // ... that showed a table without a dish it was told is saved
  std::atomic<long> answersForeignDishes{0};  // ... that showed a dish of another table in a table
  std::atomic<long> refused{0};               // NOCOM answers
  std::atomic<long> dishesTold{0};            // dishes told saved so far
  std::atomic<long> tablesLostWithPos{0};     // tables given up because their POS server's life ended
  std::atomic<int> posLife{0};                // the POS server's life now: 0 at the start, one more at each restart
  std::atomic<bool> posAway{false};           // the POS server is killed and not yet listening again
  std::mutex errorsLock;
  std::map<std::string, long> errors;  // first words of the failure texts, counted

  void Error(const std::string& what);
};

// One handheld: a waiter with tables of its own, working until the deadline.
class THandheld {
 public:
  THandheld(int index, const TSoakOptions& options, std::uint16_t port, TCounters& counters);

  const std::string& WaiterCode() const { return m_waiter; }
  const std::string& SourceAddress() const { return m_connect.sourceAddress; }
  // The table codes this handheld uses (made in the restaurant before the run).
  const std::vector<std::string>& TableCodes() const { return m_tableCodes; }
  const std::vector<TTable>& Tables() const { return m_tables; }

  // True once the server knows the waiter (its reference data holds the staff).
  bool Ready();
  // Works until `stop` is set.
  void Run(const std::atomic<bool>& stop);
  // The end of the shift: SYNCs (a few tries) until every dish is told saved.
  void Settle();

 private:
  std::optional<handheld::TReply> Ask(const std::string& command, const std::string& data, bool terminate = true);
  void Step();
  bool OpenTable();
  // Gives up the open tables whose orders a killed POS server took with it.
  void DropTablesOfEndedLives();
  void AddDishes(TTable& table);
  bool Sync();
  void CheckAnswer(const std::string& answer);
  void Pay(TTable& table);
  void Think();
  TTable* OpenTableWithRoom();
  std::size_t OpenCount() const;

  int m_index;
  const TSoakOptions& m_options;
  TCounters& m_counters;
  handheld::TConnectOptions m_connect;
  std::string m_waiter;
  std::vector<std::string> m_tableCodes;
  std::vector<TTable> m_tables;
  long m_nextDish = 0;
  std::minstd_rand m_random;
};

// The menu dishes a handheld orders (identifier and price), and the modifier that carries the tags.
struct TMenuDish {
  int32_t id;
  int64_t price;
};
const std::vector<TMenuDish>& SoakMenu();
inline constexpr int32_t kTagModifier = 5002;

// A handheld's waiter code, source address and table codes.
std::string WaiterCodeOf(int index);
std::string SourceAddressOf(int index);
std::vector<std::string> TableCodesOf(int index);

// Each life of the POS server numbers its visits from its own million on, so a visit tells the life it belongs to.
inline constexpr int32_t kVisitsPerLife = 1000000;
inline int LifeOfVisit(int32_t visit) { return visit / kVisitsPerLife; }

// The POS requests among WBX7's dumps (its TMP folder), each read as a strict POS server reads a request.
struct TDumpCheck {
  long requests = 0;   // dumps that hold a POS request
  long malformed = 0;  // ... that are not one well-formed XML document
  std::vector<std::string> examples;  // the first few of those, with what is wrong
  std::string error;                  // the folder cannot be read
};
TDumpCheck CheckRequestDumps(const std::string& folder);

}  // namespace soak
