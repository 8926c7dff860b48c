// One soak handheld: a waiter who opens tables, orders dishes, sends them with SYNC, pays in parts and closes the
// table with the last payment, as a handheld does, remembering what the server told it at each step.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <thread>

#include "bench/soak/Soak.h"
#include "sim/handheld/SyncPayload.h"

namespace soak {

namespace {

// Each handheld owns four table codes of its own; TableCodesOf numbers them 5000 + index * 4 + t,
// so handheld 2 gets 5008 to 5011 and no two handhelds share a code.
constexpr int kTablesPerHandheld = 4;
// Step opens a new table whenever fewer than two of this handheld's tables are open.
constexpr std::size_t kOpenTables = 2;
// A payment is tried at most three times; a final payment that runs out of tries gives its table
// up.
constexpr int kPaymentTries = 3;
// Dishes go to seat 1 or 2, and SYNC reports this count as the table's guests.
constexpr int32_t kSeats = 2;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// Built once; AddDishes picks from these identifiers and prices, and ToldTotal sums the prices of
// the saved dishes.
const std::vector<TMenuDish>& SoakMenu() {
  static const std::vector<TMenuDish> menu = {{1001, 450}, {1002, 520}, {1003, 1290}, {1004, 1150}, {1005, 490}};
  return menu;
}

// Index 3 gives the waiter code "7003".
std::string WaiterCodeOf(int index) { return std::to_string(7000 + index); }

// Every handheld comes from an address of its own, as the server counts its clients by address (255 at most): the
// first from 127.0.0.1, which the start-up check of the server's listener uses too, the others from 127.0.1.1 on.
std::string SourceAddressOf(int index) {
  if (index == 0) return "127.0.0.1";
  return "127.0." + std::to_string(1 + (index - 1) / 250) + "." + std::to_string(1 + (index - 1) % 250);
}

std::vector<std::string> TableCodesOf(int index) {
  std::vector<std::string> codes;
  for (int t = 0; t < kTablesPerHandheld; ++t) codes.push_back(std::to_string(5000 + index * kTablesPerHandheld + t));
  return codes;
}

// Only the first `told` dishes count, those a fully answered SYNC saved, so the final payment
// never pays for dishes still unsent.
int64_t TTable::ToldTotal() const {
  int64_t sum = 0;
  for (std::size_t i = 0; i < told; ++i) sum += dishes[i].price;
  return sum;
}

// Payments that failed, got no answer or were answered unknown are not counted as paid.
int64_t TTable::ToldPaid() const {
  int64_t sum = 0;
  for (const TPayment& p : payments) sum += p.told ? p.amount : 0;
  return sum;
}

// Texts are cut to 110 characters with newlines made spaces, so failures that differ only in their
// tails share a key; the lock guards the map that every handheld adds to.
void TCounters::Error(const std::string& what) {
  std::string key = what.substr(0, 110);
  std::replace(key.begin(), key.end(), '\n', ' ');
  std::lock_guard<std::mutex> lock(errorsLock);
  ++errors[key];
}

// The seed mixes the run's seed with the index, so each handheld draws its own sequence and a
// given seed repeats the run's choices.
THandheld::THandheld(int index, const TSoakOptions& options, std::uint16_t port, TCounters& counters)
    : m_index(index),
      m_options(options),
      m_counters(counters),
      m_waiter(WaiterCodeOf(index)),
      m_tableCodes(TableCodesOf(index)),
      m_random(options.seed * 7919u + static_cast<unsigned>(index) * 104729u + 1u) {
  m_connect.port = port;
  m_connect.sourceAddress = SourceAddressOf(index);
  m_connect.timeoutMs = options.requestTimeoutMs;
}

// A visit numbered in a life before the current one is of a POS server that was killed; closed and
// already abandoned tables are skipped, so each table is counted lost once. Visit 1000042 is of
// life 1 and is dropped once posLife reaches 2.
void THandheld::DropTablesOfEndedLives() {
  for (TTable& t : m_tables) {
    if (t.closed || t.abandoned || LifeOfVisit(t.visit) >= m_counters.posLife) continue;
    t.abandoned = true;
    t.lostWithPos = true;
    ++m_counters.tablesLostWithPos;
  }
}

// Each request goes over a connection of its own; a failed connect, a missing reply and a NOCOM
// refusal all return nothing, and END is sent only before a reply is returned.
std::optional<handheld::TReply> THandheld::Ask(const std::string& command, const std::string& data, bool terminate) {
  handheld::THandheldConnection c;
  if (!c.Connect(m_connect)) {
    m_counters.Error(command + " connect: " + c.LastError());
    return std::nullopt;
  }
  handheld::TRequest request;
  request.command = command;
  request.data = data;
  request.waiter = m_waiter;
  request.terminateData = terminate;
  std::optional<handheld::TReply> reply = c.Request(request);
  if (!reply) {
    m_counters.Error(command + ": " + c.LastError());
    return std::nullopt;
  }
  if (reply->Command() == "NOCOM") {
    ++m_counters.refused;
    return std::nullopt;
  }
  c.End();
  return reply;
}

// The waiter is known when the RIGHTS reply's data starts with "0;".
bool THandheld::Ready() {
  const std::optional<handheld::TReply> reply = Ask("RIGHTS", m_waiter);
  return reply && StartsWith(reply->DataText(), "0;");
}

void THandheld::Think() {
  // The pause is drawn from thinkMs/2 to thinkMs/2 + thinkMs; with 400 that is 200 to 600 ms, a
  // mean of 400.
  const int ms = m_options.thinkMs / 2 + static_cast<int>(m_random() % static_cast<unsigned>(m_options.thinkMs + 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Open means neither closed nor abandoned.
std::size_t THandheld::OpenCount() const {
  return static_cast<std::size_t>(
      std::count_if(m_tables.begin(), m_tables.end(), [](const TTable& t) { return !t.closed && !t.abandoned; }));
}

bool THandheld::OpenTable() {
  // A table code that holds no open order of this handheld.
  std::vector<std::string> free;
  for (const std::string& code : m_tableCodes) {
    // Only closed tables free their code, so an abandoned table's code is never opened again by
    // this handheld.
    const bool busy = std::any_of(m_tables.begin(), m_tables.end(),
                                  [&](const TTable& t) { return t.code == code && !t.closed; });
    if (!busy) free.push_back(code);
  }
  if (free.empty()) return false;
  const std::string code = free[m_random() % free.size()];
  // The POS server's life and absence are taken before the request, so a restart during it can
  // still be seen after the reply.
  const int life = m_counters.posLife;
  const bool awayBefore = m_counters.posAway;
  const std::optional<handheld::TReply> reply = Ask("NEWORD", code + ";" + m_waiter + ";2;A|B|");
  if (!reply) {
    ++m_counters.newLost;
    return false;
  }
  TTable table;
  table.code = code;
  // Success is data "0;visit;order;"; on anything else the table is not kept.
  if (std::sscanf(reply->DataText().c_str(), "0;%d;%d;", &table.visit, &table.order) != 2) {
    ++m_counters.newErr;
    // A request that met the POS server away could not create an order; any other failure must be the POS
    // server's own refusal (an armed fault).
    if (awayBefore || m_counters.posAway || life != m_counters.posLife) ++m_counters.newErrPosAway;
    m_counters.Error("NEWORD " + reply->DataText());
    return false;
  }
  ++m_counters.newOk;
  m_tables.push_back(std::move(table));
  return true;
}

void THandheld::AddDishes(TTable& table) {
  // One to three dishes, never past dishesPerTable; each tag is "h<index>-<count>", so handheld
  // 2's fifth dish is tagged "h2-5", unique over the run.
  const std::size_t n = 1 + m_random() % 3;
  for (std::size_t i = 0; i < n && table.dishes.size() < static_cast<std::size_t>(m_options.dishesPerTable); ++i) {
    const TMenuDish& menu = SoakMenu()[m_random() % SoakMenu().size()];
    TDish dish;
    dish.tag = "h";
    dish.tag += std::to_string(m_index);
    dish.tag += '-';
    dish.tag += std::to_string(++m_nextDish);
    dish.id = menu.id;
    dish.price = menu.price;
    dish.seat = 1 + static_cast<int32_t>(m_random() % kSeats);
    table.dishes.push_back(std::move(dish));
  }
}

bool THandheld::Sync() {
  std::vector<handheld::TSyncTable> payload;
  for (const TTable& t : m_tables) {
    if (t.closed || t.abandoned) continue;
    handheld::TSyncTable table;
    table.name = t.code;
    table.visit = t.visit;
    table.order = t.order;
    table.guests = kSeats;
    // Every dish stands as two lines, itself and its tag modifier, so three saved dishes give 6;
    // the state is 1 while dishes are unsent and 2 when all are saved.
    table.storedLines = static_cast<int32_t>(2 * t.told);
    table.state = t.told < t.dishes.size() ? 1 : 2;
    for (std::size_t i = 0; i < t.dishes.size(); ++i) {
      const TDish& d = t.dishes[i];
      handheld::TSyncLine dish = handheld::TSyncLine::Dish(d.id, d.seat, 1);
      dish.price = d.price;
      handheld::TSyncLine tag = handheld::TSyncLine::Modifier(kTagModifier, d.id, d.seat, 1, d.tag);
      // Saved dishes go as already sent, new ones as new.
      table.lines.push_back(i < t.told ? dish.Sent() : dish);
      table.lines.push_back(i < t.told ? tag.Sent() : tag);
    }
    payload.push_back(std::move(table));
  }
  // Unsent tags are recorded before the request, so a dish the server saved although its answer
  // was lost is not taken for another table's.
  for (TTable& t : m_tables)
    for (std::size_t i = t.told; i < t.dishes.size(); ++i) t.everSent.insert(t.dishes[i].tag);

  // The SYNC data is sent without the terminating step Ask applies by default.
  const std::optional<handheld::TReply> reply = Ask("SYNC", handheld::BuildSyncPayload(payload, m_waiter, true), false);
  if (!reply) {
    ++m_counters.syncLost;
    DropTablesOfEndedLives();
    return false;
  }
  const std::string text = reply->DataText();
  // A full answer starts with "TIME\n"; any other text is a failure and marks nothing saved.
  if (!StartsWith(text, "TIME\n")) {
    ++m_counters.syncErr;
    m_counters.Error("SYNC " + text);
    // A waiter whose tables the POS server lost when it was started afresh opens new ones.
    DropTablesOfEndedLives();
    return false;
  }
  ++m_counters.syncOk;
  // Only a full answer marks every dish of the open tables saved, and adds them to dishesTold.
  for (TTable& t : m_tables) {
    if (t.closed || t.abandoned) continue;
    m_counters.dishesTold += static_cast<long>(t.dishes.size() - t.told);
    t.told = t.dishes.size();
  }
  CheckAnswer(text);
  DropTablesOfEndedLives();
  return true;
}

// Every open table must be in the answer with every dish it was told is saved, and with no dish of another table.
void THandheld::CheckAnswer(const std::string& answer) {
  // Maps each TABL record's visit and order to the open names of the modifier lines (CKLN with
  // field 3 "m") that follow it.
  std::map<std::pair<int32_t, int32_t>, std::set<std::string>> shown;
  std::set<std::string>* current = nullptr;
  for (const handheld::TSyncRecord& r : handheld::SplitSyncAnswer(answer)) {
    if (r.Keyword() == "TABL") {
      current = &shown[{std::atoi(r.Field(2).c_str()), std::atoi(r.Field(3).c_str())}];
    } else if (r.Keyword() == "CKLN" && current != nullptr && r.Field(3) == "m" && !r.Field(10).empty()) {
      current->insert(r.Field(10));
    }
  }
  bool without = false, lacking = false, foreign = false;
  for (const TTable& t : m_tables) {
    if (t.closed || t.abandoned) continue;
    const auto it = shown.find({t.visit, t.order});
    if (it == shown.end()) {
      // An order of a POS server's ended life is rightly gone; any other must be there.
      without |= LifeOfVisit(t.visit) >= m_counters.posLife;
      continue;
    }
    // A saved tag missing is lacking; a shown tag this table never sent is foreign.
    for (std::size_t i = 0; i < t.told; ++i) lacking |= it->second.count(t.dishes[i].tag) == 0;
    for (const std::string& tag : it->second) foreign |= t.everSent.count(tag) == 0;
  }
  // Each answer adds at most one to each counter, however many tables it gets wrong.
  m_counters.answersWithoutTable += without;
  m_counters.answersLackingDishes += lacking;
  m_counters.answersForeignDishes += foreign;
}

void THandheld::Pay(TTable& table) {
  TPayment* payment = nullptr;
  // The last unapplied payment with tries left is tried again with its same amount, so an
  // application on the POS server can be told apart from a new payment.
  for (TPayment& p : table.payments)
    if (!p.told && p.tries < kPaymentTries) payment = &p;
  if (payment == nullptr) {
    const bool full = table.told >= static_cast<std::size_t>(m_options.dishesPerTable);
    TPayment p;
    p.final = full;
    // Parts of 100 and a little more, each amount the table's own; the last one pays the rest.
    p.amount = full ? table.ToldTotal() - table.ToldPaid() : 100 + static_cast<int64_t>(table.payments.size());
    // Nothing left to pay closes the table without a request.
    if (p.amount <= 0) {
      table.closed = true;
      return;
    }
    table.payments.push_back(p);
    payment = &table.payments.back();
  }
  ++payment->tries;
  const std::optional<handheld::TReply> reply = Ask(
      "PAYORD", std::to_string(table.visit) + ";" + std::to_string(table.order) + ";" + m_waiter + ";" +
                    std::to_string(payment->amount) + ";");
  if (!reply) {
    ++m_counters.payLost;
    payment->lost = true;
  } else if (StartsWith(reply->DataText(), "0;")) {
    ++m_counters.payOk;
    payment->told = true;
    if (payment->final) table.closed = true;
    return;
  } else if (reply->DataText().find("unknown") != std::string::npos) {
    // The waiter is told to look at the order before paying again: this payment is not tried again.
    ++m_counters.payErr;
    payment->unknown = true;
    // Spending all tries keeps this payment from being tried again.
    payment->tries = kPaymentTries;
    m_counters.Error("PAYORD " + reply->DataText());
  } else {
    ++m_counters.payErr;
    payment->toldFailed = true;
    m_counters.Error("PAYORD " + reply->DataText());
  }
  // A part payment that runs out of tries only stops being retried; the next Pay makes a new part.
  if (payment->final && payment->tries >= kPaymentTries) table.abandoned = true;
}

TTable* THandheld::OpenTableWithRoom() {
  std::vector<TTable*> open;
  for (TTable& t : m_tables)
    if (!t.closed && !t.abandoned) open.push_back(&t);
  return open.empty() ? nullptr : open[m_random() % open.size()];
}

void THandheld::Step() {
  // When NEWORD fails the step goes on with a table already open.
  if (OpenCount() < kOpenTables && OpenTable()) return;
  TTable* table = OpenTableWithRoom();
  if (table == nullptr) return;
  const bool unsent = table->told < table->dishes.size();
  const bool pending = std::any_of(table->payments.begin(), table->payments.end(),
                                   [](const TPayment& p) { return !p.told && p.tries < kPaymentTries; });
  // With every dish saved, a table pays when a payment is pending or it has all its dishes.
  if (!unsent && (pending || table->told >= static_cast<std::size_t>(m_options.dishesPerTable))) {
    Pay(*table);
    return;
  }
  // Otherwise, one time in six, a part is paid once more than 2000 of saved dishes are unpaid.
  if (!unsent && table->told > 0 && table->ToldTotal() - table->ToldPaid() > 2000 && m_random() % 6 == 0) {
    Pay(*table);
    return;
  }
  // A full table with unsent dishes adds none here but still sends them with SYNC.
  AddDishes(*table);
  Sync();
}

void THandheld::Run(const std::atomic<bool>& stop) {
  // `stop` is read only between steps, so the run ends after the current step and pause.
  while (!stop) {
    Step();
    Think();
  }
}

void THandheld::Settle() {
  // Up to five SYNCs, 500 ms apart; it returns as soon as nothing is unsent or a SYNC is answered
  // in full.
  for (int i = 0; i < 5; ++i) {
    const bool unsent = std::any_of(m_tables.begin(), m_tables.end(), [](const TTable& t) {
      return !t.closed && !t.abandoned && t.told < t.dishes.size();
    });
    if (!unsent || Sync()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

}  // namespace soak
