// The print queue, the print thread and the printer library behind it, and the layout of a printed bill.
#include "client/core/Printing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "client/core/ClientSettings.h"
#include "client/core/Log.h"
#include "client/core/Quantity.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/TextFile.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "platform/os/DeviceClock.h"
#include "platform/os/DeviceFiles.h"
#include "platform/os/WideFormat.h"

CPrintQueue* g_pPrintQueue = nullptr;

namespace {

constexpr std::size_t kJobTableName = 10;
constexpr std::size_t kPortMax = 18;

// The print thread and what only it uses.
struct TPrinting {
  std::unique_ptr<CPrintQueue> queue;
  std::thread thread;
  std::mutex stopLock;
  std::condition_variable stopWake;
  bool stop = false;
  std::unique_ptr<CPrinterDll> dll;  // made by the first job, kept until the queue stops
  bool refused = false;              // print.xml was refused at start
  std::string refusedPort;           // the port it named
  bool refusedWithSerial = false;    // the serial printer of the settings prints the bills instead
};


TPrinting& Printing() {
  static TPrinting printing;
  return printing;
}

bool SerialPrinterConfigured() { return g_Settings.EXTDEV.Use == 3 || g_Settings.EXTDEV.Use == 4; }

// Why a print.xml that names no known port is not used, in the language of the settings.
std::u16string RefusedPrintFileText(const std::string& port, bool serialPrinter) {
  const std::u16string named = port.empty() ? std::u16string(GetString(kTextPrintFileNoPort))
                                            : os::WFormat(GetString(kTextPrintFileBadPort), Utf8ToWideString(port));
  return named + u" " + GetString(serialPrinter ? kTextBillsOnSerial : kTextBillsNotPrinted);
}

// What \Telvra\print.xml says: no PRINT element (kind 0), a connection kind (1 IRDA, 2 BT) or an unknown port
// (-1, `port` then holds what the file names); `printAll` is set when the element has a What attribute.
int ReadPrintFile(int& printAll, std::string& port) {
  CFileBuffer file(os::DevicePath(u"\\Telvra\\print.xml"));
  static const char kNames[2][CTagScanner::kNameSize] = {"Port", "What"};
  CTagScanner scanner(&file, "PRINT", kNames, 2);
  if (!scanner.ElementExtent()) return 0;
  char name[kPortMax + 1] = {};
  if (!scanner.GetAttribute(0, name, sizeof name)) return -1;
  port = name;
  int kind = port == "IRDA" ? 1 : port == "BT" ? 2 : -1;
  if (kind < 0) return kind;
  char what[32] = {};
  if (scanner.GetAttribute(1, what, sizeof what)) printAll = std::strcmp(what, "All") == 0;
  return kind;
}

bool SleepUnlessStopped(std::chrono::milliseconds ms) {
  TPrinting& p = Printing();
  std::unique_lock<std::mutex> hold(p.stopLock);
  return !p.stopWake.wait_for(hold, ms, [&] { return p.stop; });
}

void PrintThread(CPrintQueue* queue) {
  do {
    std::unique_ptr<CPrintJob> job = queue->TakeFirstJob();
    if (!job) continue;
    CPrinterSession session;
    if (g_Settings.EXTDEV.CHRST != 0) session.SetCharSet(g_Settings.EXTDEV.CHRST);
    session.Print(JobText(*job));
    // Printed or not, the job is done: a printer that failed drops it.
    queue->RemoveJob(job->number);
  } while (SleepUnlessStopped(std::chrono::milliseconds(100)));
}

std::u16string Blanks(std::size_t n) { return std::u16string(n, u' '); }

std::u16string Narrow(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c; ++c) wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
  return wide;
}

// A number in a printf format, as ASCII text made wide.
std::u16string Number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return Narrow(text);
}

}  // namespace

// ---- queue ----

std::unique_ptr<CPrintJob> CPrintQueue::TakeFirstJob() {
  std::lock_guard<std::mutex> hold(m_Lock);
  if (m_Jobs.empty()) return nullptr;
  return std::make_unique<CPrintJob>(m_Jobs.front());
}

void CPrintQueue::RemoveJob(std::int32_t number) {
  std::lock_guard<std::mutex> hold(m_Lock);
  auto job = std::find_if(m_Jobs.begin(), m_Jobs.end(), [&](const CPrintJob& j) { return j.number == number; });
  if (job != m_Jobs.end()) m_Jobs.erase(job);
}

std::int32_t CPrintQueue::AddJob(CPrintJob job) {
  std::lock_guard<std::mutex> hold(m_Lock);
  job.number = m_JobCounter++;
  m_Jobs.push_back(std::move(job));
  return m_Jobs.back().number;
}

std::size_t CPrintQueue::JobCount() {
  std::lock_guard<std::mutex> hold(m_Lock);
  return m_Jobs.size();
}

// ---- printer library ----

CPrinterDll::CPrinterDll() {
  if (!m_Lib.Load(os::DevicePath(std::string("\\Telvra\\") + PRINTER_LIBRARY_FILE))) {
    WriteAppTextFile("Load BixolonPrn.dll error", u"CScanPrintDLL.txt");
    return;
  }
  m_pOpenReader = m_Lib.Bind<TOpenReader>(PRINTER_OPEN_READER);
  m_pOpenPrinter = m_Lib.Bind<TOpenPrinter>(PRINTER_OPEN_PRINTER);
  m_pClosePrinter = m_Lib.Bind<TClosePrinter>(PRINTER_CLOSE_PRINTER);
  m_pReadTracks = m_Lib.Bind<TReadTracks>(PRINTER_READ_TRACKS);
  m_pCancelReadTracks = m_Lib.Bind<TCancelReadTracks>(PRINTER_CANCEL_READ_TRACKS);
  m_pPrintText = m_Lib.Bind<TPrintText>(PRINTER_PRINT_TEXT);
  m_pSetCharSett = m_Lib.Bind<TSetCharSett>(PRINTER_SET_CHAR_SETT);
}

CPrinterDll::~CPrinterDll() {
  if (Loaded() && m_pClosePrinter) m_pClosePrinter();
  m_bOpened = 0;
}

int PrinterOpen(const std::u16string& port, char* answer) {
  CPrinterDll* dll = Printing().dll.get();
  if (!dll || !dll->Loaded()) return -10;
  if (!dll->m_pOpenPrinter) return -2;
  int result = dll->m_pOpenPrinter(port.c_str(), answer);
  dll->m_bOpened = result == 0;
  return result;
}

int PrinterPrintText(const std::u16string& text, char* answer) {
  CPrinterDll* dll = Printing().dll.get();
  if (!dll || !dll->Loaded()) return -10;
  if (!dll->m_bOpened) return -3;
  if (!dll->m_pPrintText) return -2;
  std::string bytes = PrinterBytes(text);
  std::u16string widened;
  for (unsigned char b : bytes) widened += static_cast<char16_t>(b);
  return dll->m_pPrintText(PRINT_MODE, widened.c_str(), answer);
}

CPrinterSession::CPrinterSession() {
  if (!SerialPrinterConfigured()) return;
  std::unique_ptr<CPrinterDll>& dll = Printing().dll;
  if (!dll) {
    dll = std::make_unique<CPrinterDll>();
    // Without the library the next job tries to load it again.
    if (!dll->Loaded()) {
      dll.reset();
      return;
    }
  }
  if (dll->m_bOpened) {
    m_bSuccess = 1;
    return;
  }
  // Not open yet, or a former open failed: this job tries again.
  char answer[PRINTER_ANSWER_SIZE] = {};
  m_bSuccess = PrinterOpen(u"COM" + Narrow(std::to_string(g_Settings.EXTDEV.COM).c_str()) + u":", answer) == 0;
}

void CPrinterSession::SetCharSet(int charSet) {
  CPrinterDll* dll = Printing().dll.get();
  if (m_bSuccess && dll && dll->m_pSetCharSett) dll->m_pSetCharSett(charSet);
}

void CPrinterSession::Print(const std::u16string& text) {
  if (!m_bSuccess) return;
  char answer[PRINTER_ANSWER_SIZE] = {};
  m_bSuccess = PrinterPrintText(text, answer) == 0;
}

// ---- start and stop ----

void StartPrintQueue() {
  StopPrintQueue();
  TPrinting& p = Printing();
  p.refused = false;
  int printAll = 1;
  std::string port;
  int kind = ReadPrintFile(printAll, port);
  if (kind < 0) {
    // A queue that no thread serves would keep every bill in memory: the file is refused, as if it named no
    // printer, and whoever set the handheld up is told why.
    p.refused = true;
    p.refusedPort = port;
    p.refusedWithSerial = SerialPrinterConfigured();
    WriteAppTextFile(WideToUtf8String(PrintSetupProblem()), u"CScanPrintDLL.txt");
    kind = 0;
    printAll = 1;
  }
  // Printing is on with a known print.xml port, or with the serial printer of the settings.
  if (kind == 0 && !SerialPrinterConfigured()) return;
  p.queue = std::make_unique<CPrintQueue>();
  p.queue->m_bPrintAll = static_cast<std::uint8_t>(printAll);
  g_pPrintQueue = p.queue.get();
  {
    std::lock_guard<std::mutex> hold(p.stopLock);
    p.stop = false;
  }
  p.thread = std::thread(PrintThread, p.queue.get());
}

void StopPrintQueue() {
  TPrinting& p = Printing();
  {
    std::lock_guard<std::mutex> hold(p.stopLock);
    p.stop = true;
  }
  p.stopWake.notify_all();
  // The thread is gone before the queue it reads is freed.
  if (p.thread.joinable()) p.thread.join();
  g_pPrintQueue = nullptr;
  p.queue.reset();
  p.dll.reset();
}

std::u16string PrintSetupProblem() {
  const TPrinting& p = Printing();
  return p.refused ? RefusedPrintFileText(p.refusedPort, p.refusedWithSerial) : std::u16string();
}

// ---- bills ----

std::string PrinterBytes(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    if (bytes.size() >= PRINT_BYTES_MAX || c == 0) break;
    unsigned char b = '?';
    if (c == u'\n' || (c >= 0x20 && c < 0x7F)) {
      b = static_cast<unsigned char>(c);
    } else if (c >= 0x80) {
      b = WideToDevice(c);
      // A code page without the character answers "?" or, in some slots, the character's low byte: neither a
      // character below 128 nor that low byte stands for it.
      if (b < 0x80 || (c > 0xFF && b == (c & 0xFF))) b = '?';
    }
    bytes += static_cast<char>(b);
  }
  return bytes;
}

std::u16string JobText(const CPrintJob& job) {
  std::u16string text;
  for (const std::u16string& line : job.lines) text += line + u"\n";
  text += u"\n-\n";
  if (text.size() > PRINT_TEXT_MAX) text.resize(PRINT_TEXT_MAX);
  return text;
}

std::vector<std::u16string> ComposeBill(const CTableOrder& order, const std::u16string& waiterName, bool printAll,
                                        double* total, const CMenuModel* menu) {
  const TChkFmSettings& fm = g_Settings.CHKFM;
  const std::size_t width = static_cast<std::size_t>(std::max(fm.PW, 0));
  const std::size_t qro = static_cast<std::size_t>(std::max(fm.QRO, 0));
  const std::size_t nameWidth = width > qro + 4 ? width - qro - 4 : 0;
  const std::size_t quantityEnd = width > qro ? width - qro : 0;
  std::vector<std::u16string> lines;
  lines.push_back(std::u16string(GetString(58)) + std::u16string(order.Name()));
  lines.emplace_back();
  os::SystemTime now = os::GetDeviceLocalTime();
  char date[64];
  std::snprintf(date, sizeof date, "%d.%.2d.%.2d  %.2d:%.2d", now.year, now.month, now.day, now.hour, now.minute);
  lines.push_back(Narrow(date));
  lines.emplace_back();
  lines.push_back(std::u16string(GetString(102)) + u":");
  lines.push_back(waiterName);
  lines.emplace_back();
  // The header: Name at the left, Quant. ending at W - QRO, Sum ending at W.
  std::u16string header = Blanks(width);
  auto place = [&](std::u16string_view text, std::size_t end) {
    std::size_t at = end >= text.size() ? end - text.size() : 0;
    if (header.size() < at + text.size()) header.resize(at + text.size(), u' ');
    header.replace(at, text.size(), text);
  };
  place(GetString(104), std::u16string_view(GetString(104)).size());
  place(GetString(105), quantityEnd);
  place(GetString(107), width);
  lines.push_back(header);

  const std::string sumFormat = "%" + std::to_string(fm.SW) + "." + std::to_string(fm.SAD) + "f";
  double sum = 0;
  std::int32_t dishQuantity = 0;
  const int first = printAll ? 0 : std::max(order.firstUnsent, 0);
  for (int i = first; i < order.LineCount(); ++i) {
    const COrderItem& item = order.lines[static_cast<std::size_t>(i)];
    // A quantity prints whole, as it was entered, ending where the header's Quant. ends: one longer than three
    // characters takes its room from the name.
    std::u16string quantity = u"   ";
    if (!item.IsModifier() && item.owner == 0)
      quantity = Narrow(QuantityNumber(item.quantity, std::max(1, QuantityDecimals(menu, item))).c_str());
    std::size_t room = nameWidth;
    if (quantity.size() > 3) {
      const std::size_t before = quantityEnd > quantity.size() ? quantityEnd - quantity.size() - 1 : 0;
      room = std::min(nameWidth, before);
    }
    std::u16string line(WideView(item.name).substr(0, room));
    line += Blanks(room - line.size()) + u" " + quantity;
    if ((item.kind == kItemDish && item.owner == 0) || item.kind == kItemServerCombo) {
      double lineSum = item.price / 100.0 * (item.quantity / 1000.0);
      std::u16string text = Number(sumFormat.c_str(), lineSum);
      if (text.size() > static_cast<std::size_t>(std::max(fm.SW, 0))) text = u"***";
      while (line.size() + text.size() + 1 < width) line += u' ';
      line += u" " + text;
      sum += lineSum;
      dishQuantity = item.quantity;
    } else if (item.IsModifier()) {
      sum += item.price / 100.0 * (dishQuantity / 1000.0);
    }
    lines.push_back(line);
  }
  lines.emplace_back();
  lines.push_back(os::WFormat(GetString(13), sum));
  if (total) *total = sum;
  return lines;
}

void PrintBill(CPrintQueue* queue, const CTableOrder& order, const CWaiterSession& session) {
  if (!queue || order.firstUnsent >= order.LineCount()) return;
  CPrintJob job;
  job.tableName = std::u16string(order.Name().substr(0, kJobTableName));
  job.lines = ComposeBill(order, session.m_WaiterName, queue->m_bPrintAll != 0, nullptr, session.m_pMenu.get());
  queue->AddJob(std::move(job));
}
