// SYNC and SYNCDR: the bill exchange's handlers and the waiter's open orders they answer with.
#include "server/orders/BillExchange.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Datagram.h"
#include "common/TableName.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/orders/BillExchangeJournal.h"
#include "server/orders/BillExchangeSave.h"
#include "server/orders/BillExchangeText.h"
#include "server/orders/Dispatcher.h"
#include "server/orders/OrderNames.h"
#include "server/refdata/HallPlans.h"
#include "server/refdata/RefLockScope.h"

namespace {

// The last-update mark every answered order carries.
constexpr const char* kAnswerLastUpdate = "123456789";

std::atomic<uint64_t> g_lockExchanges{0};
std::atomic<int64_t> g_lockHeldNs{0};

// Counts the time from its construction to its end; declared right after the lock scope, it ends just before the
// lock is released.
class TLockHeldTimer {
 public:
  TLockHeldTimer() : m_start(std::chrono::steady_clock::now()) {}
  ~TLockHeldTimer() {
    const auto held = std::chrono::steady_clock::now() - m_start;
    g_lockHeldNs += std::chrono::duration_cast<std::chrono::nanoseconds>(held).count();
    ++g_lockExchanges;
  }
  TLockHeldTimer(const TLockHeldTimer&) = delete;
  TLockHeldTimer& operator=(const TLockHeldTimer&) = delete;

 private:
  std::chrono::steady_clock::time_point m_start;
};

std::mutex g_soundLock;
TNewOrderSound& Sound() {
  static TNewOrderSound sound = [](int32_t) {
    if (::isatty(STDERR_FILENO) == 1) (void)!::write(STDERR_FILENO, "\a", 1);
  };
  return sound;
}

void PlayNewOrderSound() {
  if (g_iSaveNewOrderSound <= 0) return;
  TNewOrderSound sound;
  {
    std::lock_guard<std::mutex> lock(g_soundLock);
    sound = Sound();
  }
  if (sound) sound(g_iSaveNewOrderSound);
}

// The request's data: FullLength - 30 bytes, never beyond the buffer.
std::string_view RequestData(TSessionRequest& request) {
  const TDatagramHeader& header = request.Header();
  const int64_t length = std::clamp<int64_t>(int64_t{header.FullLength} - int64_t{DATAGRAM_HEADER_SIZE}, 0,
                                             static_cast<int64_t>(request.DataCapacity()));
  return {reinterpret_cast<const char*>(&header) + DATAGRAM_HEADER_SIZE, static_cast<std::size_t>(length)};
}

int32_t WaiterNumber(const TSessionRequest& request) { return DecimalValue(request.WaiterNum(), "waiter number"); }

DishType AnswerKind(const TVQ7OrderItem& item, bool draft) {
  if (draft) return item.Dish == 'd' ? DishType::Bludo : DishType::Modificator;
  switch (item.Dish) {
    case 'd': return item.Parent != 0 ? DishType::ComboMeal : DishType::Bludo;
    case 'c': return DishType::Combo;
    default: return DishType::Modificator;
  }
}

// The checks whose pre-check was asked for are printed; false (with the answer written) when one could not be.
bool PrintPreChecks(TSessionRequest& request, const TNCheckList& checks, int32_t waiter, TVQ7OrderList& orders) {
  for (const TNCheck& check : checks) {
    if (check.FPrintPreCheck == 0) continue;
    for (TVQ7Order& order : orders) {
      if (order.VisitID != check.FVisitID || order.OrderID != check.FOrderID || order.PreCheck) continue;
      std::string message;
      order.PreCheck = PrintPreCheck(waiter, order.VisitID, order.OrderID, message);
      if (!order.PreCheck) {
        VQ7CreateErrorAnswer(request, message, true);
        return false;
      }
      break;
    }
  }
  return true;
}

}  // namespace

const TVQ7Order* FindOrder(const TVQ7OrderList& orders, int32_t visit, int32_t order) {
  for (const TVQ7Order& o : orders)
    if (o.VisitID == visit && o.OrderID == order) return &o;
  return nullptr;
}

bool ReadTables(const std::string& waiterCode, TVQ7OrderList& orders, std::string* error) {
  SaveMessage("Call ReadTables");
  try {
    LoadOrders();
    UpdateOrders();
  } catch (const std::exception& e) {
    SaveMessage(std::string("Exception UpdateOrders: ") + e.what());
  }
  std::string why;
  const std::unique_ptr<TBufOrderList> mine = GetWaiterOrders(CutChars(waiterCode, DATAGRAM_WAITER_SIZE), &why);
  CopyWaiterOrders(*mine, orders);
  if (!why.empty()) {
    SaveMessage("ReadTables failed: " + why);
    if (error != nullptr) *error = why;
    return false;
  }
  SaveMessage("Finish ReadTables");
  return true;
}

namespace {

std::vector<TNamedOrder> NamedOrders(const TVQ7OrderList& orders) {
  std::vector<TNamedOrder> named;
  named.reserve(static_cast<std::size_t>(orders.Count()));
  for (const TVQ7Order& order : orders)
    named.push_back({order.VisitID, order.OrderID, order.TableCode, order.TableName});
  return named;
}

// The restaurant's tables as the hall plans list them; the plans are read first when none are loaded and `needed`.
tablename::TTableNames PlanTableNames(bool needed) {
  tablename::TTableNames tables = HallTableNames();
  if (needed && tables.Empty()) {
    try {
      ReadPlans();
    } catch (const std::exception& e) {
      SaveMessage(std::string("Error: hall plans: ") + e.what());
    }
    tables = HallTableNames();
  }
  return tables;
}

}  // namespace

std::vector<std::string> AnswerNames(const TVQ7OrderList& orders) {
  return NamesOfOrders(PlanTableNames(!orders.Empty()), NamedOrders(orders));
}

void FillAnswers(const TVQ7OrderList& orders, bool draft, TAnswerList& answers, const std::string& waiterCode) {
  const std::vector<std::string> names = AnswerNames(orders);
  std::size_t index = 0;
  for (const TVQ7Order& order : orders) {
    TAnswer& answer = *answers.Add();
    answer.FCommand = TableComm::CRTB;
    answer.FTable1 = names[index++];
    answer.FTable2 = answer.FTable1;
    answer.FLastUpdate = kAnswerLastUpdate;
    // The lines the handheld finds after its stored count are its waiter's own when the journal saved them: it
    // then need not ask the waiter to check them.
    if (!waiterCode.empty()) {
      if (const auto saved = SaveJournal().SavedBy(waiterCode, order.VisitID, order.OrderID)) {
        if (std::string mark = savedlines::Write(*saved); !mark.empty()) answer.FLastUpdate = mark;
      }
    }
    answer.FSumToPay = order.SumToPay;
    answer.FPreCheck = order.PreCheck;
    answer.FVisitID = order.VisitID;
    answer.FOrderID = order.OrderID;
    if (draft) {
      answer.FGuests = 1;
    } else {
      answer.LabelsNumber = std::clamp(order.LabelsNumber, 0, kMaxOrderLabels);
      answer.FGuests = static_cast<int16_t>(answer.LabelsNumber);
      for (int i = 0; i < answer.LabelsNumber; ++i) {
        answer.Labels[static_cast<std::size_t>(i)] = order.Labels[i];
        answer.SeatClosed[static_cast<std::size_t>(i)] = order.SeatClosed[static_cast<std::size_t>(i)];
      }
    }
    for (const TVQ7OrderItem& item : order.OrderItems) {
      TNCheckLine& line = *answer.FCheckLines.Add();
      line.Shifr = item.Sifr;
      line.iQnt = item.Qnt;
      line.iPrice = item.Price;
      line.Flag = AnswerKind(item, draft);
      line.ParShifr = draft ? 0 : item.Parent;
      line.Draft = item.Draft;
      line.Seat = item.Seat;
      line.Name = item.Name;
      line.Session = item.Session;
      line.Printed = item.Printed;
      line.Paid = item.Paid;
      line.UNI = item.UNI;
      line.Amount = item.Amount;
      line.CourceCode = item.CourceCode;
    }
  }
}

void VQ7SynchroTables(TSessionRequest& request) {
  TRefLockScope lock("VQ7SynchroTables");
  TLockHeldTimer timer;
  // Some two dozen dumps are written by the dump writer while the exchange goes on; the handheld's answer does not
  // wait for them.
  TDumpsAside dumps;
  const int32_t waiter = WaiterNumber(request);
  const std::string waiterCode = request.WaiterNum();
  std::shared_ptr<TNCheckList> checks = VQ7GetChecksFromDatagram(RequestData(request));

  if (!g_WBX.sExpDir.empty()) {
    // The export folder is the bills' only destination: a bill not written there must not look saved.
    std::string error;
    if (!checks->WriteToDir(g_WBX.sExpDir, error)) {
      VQ7CreateErrorAnswer(request, "ERR:" + error, false);
      return;
    }
    VQ7CreateAnswerDatagram(request, TAnswerList());
    return;
  }

  TVQ7OrderList orders;
  bool ordersRead = false;
  bool ordersKnown = false;
  bool newBill = false;
  for (const TNCheck& check : *checks) {
    if (check.FCheckLines.Count() > 0 && check.FStoredLines == 0) newBill = true;
    const bool linesToSave = SaveJournal().Start(waiterCode, check).LinesToSave(check);
    if (!linesToSave && check.FDelSessions.empty()) continue;
    if (!ordersRead) {
      // Brings the cache up to date before saving; the answer's own reading below is the one that must succeed.
      ordersKnown = ReadTables(waiterCode, orders);
      ordersRead = true;
    }
    // The order's sessions before saving, by which a save whose reply is lost is recognised.
    std::vector<int32_t> sessions;
    const TVQ7Order* before = ordersKnown ? FindOrder(orders, check.FVisitID, check.FOrderID) : nullptr;
    if (before != nullptr) {
      for (const TVQ7OrderItem& item : before->OrderItems)
        if (item.Session != 0 && std::find(sessions.begin(), sessions.end(), item.Session) == sessions.end())
          sessions.push_back(item.Session);
    }
    std::string result;
    if (!SaveOrder(check, waiter, waiterCode, result, before != nullptr ? &sessions : nullptr)) {
      VQ7CreateErrorAnswer(request, result, false);
      return;
    }
  }

  std::string error;
  if (!ReadTables(waiterCode, orders, &error)) {
    VQ7CreateErrorAnswer(request, "ERR:" + error, false);
    return;
  }
  if (!PrintPreChecks(request, *checks, waiter, orders)) return;
  TAnswerList answers;
  FillAnswers(orders, false, answers, waiterCode);
  if (!VQ7CreateAnswerDatagram(request, answers)) return;

  // What this exchange saved stays in the journal: a reply that left the server may still never reach a handheld
  // that has given up waiting, and its repeated SYNC must not save the lines again. The handheld's next check
  // states its new stored count once it has the answer, and that ends the entry.
  if (newBill) request.AfterReplySent([] { PlayNewOrderSound(); });
}

void VQ7SynchroDraftTables(TSessionRequest& request) {
  TRefLockScope lock("VQ7SynchroDraftTables");
  TLockHeldTimer timer;
  WaiterNumber(request);
  TVQ7OrderList orders;
  std::string error;
  if (!ReadTables(request.WaiterNum(), orders, &error)) {
    VQ7CreateErrorAnswer(request, "ERR:" + error, false);
    return;
  }
  TAnswerList answers;
  FillAnswers(orders, true, answers);
  VQ7CreateAnswerDatagram(request, answers);
}

void RegisterBillExchangeHandlers() {
  RegisterHandler("SYNC", VQ7SynchroTables);
  RegisterHandler("SYNCDR", VQ7SynchroDraftTables);
}

void SetNewOrderSound(TNewOrderSound sound) {
  std::lock_guard<std::mutex> lock(g_soundLock);
  Sound() = std::move(sound);
}

TBillExchangeLockTime BillExchangeLockTime() {
  return {g_lockExchanges.load(), std::chrono::nanoseconds(g_lockHeldNs.load())};
}
