// Bill printing: the layout of a bill, the bytes the printer gets in each language's code page, the print thread
// with a recording printer library, each of a table's orders printing its own bill, and our own library printing
// into a file and onto a serial line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/core/Printing.h"
#include "platform/os/CodePage.h"
#include "platform/os/DeviceClock.h"
#include "platform/os/WideFormat.h"
#include "tests/client/commands/CommandsTestSupport.h"
#include "tests/client/commands/SyncTestSupport.h"

namespace commandstest {
namespace {

class PrintingTest : public TClientTest {
 protected:
  void SetUp() override {
    TClientTest::SetUp();
    g_Settings.EXTDEV.Use = 3;
    os::SetNow(os::DateTime{2026, 12, 13, 20, 5, 0});
    m_session->SetWaiterName(u"Anna");
  }
  void TearDown() override {
    StopPrintQueue();
    os::UseSystemClock();
    SetLanguageSlot(12);
    TClientTest::TearDown();
  }

  // An order of dishes (name, quantity in thousandths, price in hundredths) and modifiers (quantity 0).
  CTableOrder& Order(std::vector<std::tuple<std::u16string, int, int, int>> lines) {
    CTableOrder& t = OpenTable(0, u"Table 7", 55, 66);
    for (auto& [name, kind, quantity, price] : lines) {
      COrderItem line;
      line.kind = kind;
      line.quantity = quantity;
      line.price = price;
      CopyWide(line.name, 80, name);
      t.lines.push_back(line);
    }
    return t;
  }

  // Puts a printer library into the device's \Telvra\ under the name the handheld loads.
  void InstallLibrary(const std::string& built) {
    std::filesystem::create_directories(m_root / "Telvra");
    std::filesystem::copy_file(built, m_root / "Telvra" / "libBixolonPrn.so",
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Waits until the print thread has taken every job and the calls file holds `lines` lines.
  std::vector<std::string> Calls(std::size_t lines) {
    std::vector<std::string> calls;
    for (int i = 0; i < 4000; ++i) {
      calls.clear();
      std::string text = DeviceFile("Telvra/printer-calls.txt");
      for (std::size_t at = 0, lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1)
        calls.push_back(text.substr(at, lf - at));
      if (calls.size() >= lines && g_pPrintQueue && g_pPrintQueue->JobCount() == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return calls;
  }
  // The texts of the printed bills, in the order printed, as lines without the "-" that ends each.
  std::vector<std::vector<std::string>> PrintedBills(std::size_t bills) {
    std::vector<std::vector<std::string>> printed;
    for (const std::string& call : Calls(bills + 1)) {
      if (call.rfind("PrintText 28 ", 0) != 0) continue;
      std::string text;
      for (std::size_t at = 13; at + 1 < call.size(); at += 2)
        text += static_cast<char>(std::stoi(call.substr(at, 2), nullptr, 16));
      std::vector<std::string> lines;
      for (std::size_t at = 0, lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1)
        lines.push_back(text.substr(at, lf - at));
      if (lines.size() >= 2 && lines.back() == "-" && lines[lines.size() - 2].empty()) lines.resize(lines.size() - 2);
      printed.push_back(lines);
    }
    return printed;
  }
  static std::string Hex(const std::string& bytes) {
    std::string hex;
    char two[4];
    for (unsigned char b : bytes) {
      std::snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    return hex;
  }
};

TEST_F(PrintingTest, ABillListsItsLinesInColumnsAndItsTotal) {
  CTableOrder& t = Order({{u"Soup", kItemDish, 2000, 350},
                          {u"   No salt", kItemModifier, 0, 50},
                          {u"Lemonade", kItemDish, 12500, 100},
                          {u"Banquet", kItemDish, 1000, 123456}});
  double total = 0;
  std::vector<std::u16string> lines = ComposeBill(t, u"Anna", true, &total);
  std::vector<std::string> text;
  for (const std::u16string& l : lines) text.push_back(WideToUtf8String(l));
  EXPECT_EQ(text, (std::vector<std::string>{
                      "Order: Table 7",
                      "",
                      "2026.12.13  20:05",
                      "",
                      "Waiter:",
                      "Anna",
                      "",
                      "Name             Quant.    Sum",
                      "Soup                2.0   7.00",
                      "   No salt             ",
                      "Lemonade           12.5  12.50",
                      "Banquet             1.0    ***",
                      "",
                      "Sum:    1255.06",
                  }));
  // The modifier counts with the quantity of its dish: 2 x 0.50.
  EXPECT_NEAR(total, 7.00 + 1.00 + 12.50 + 1234.56, 1e-9);

  // Only the lines added since the order was opened, unless everything is to be printed.
  t.firstUnsent = 2;
  lines = ComposeBill(t, u"Anna", false);
  EXPECT_EQ(WideToUtf8String(lines[8]), "Lemonade           12.5  12.50");
}

// A quantity prints as it was entered, with the decimals of its dish (at least one) and all it holds, ending under
// the header's Quant.: a longer one shortens the name, never the number, and the sum beside it stays in place.
TEST_F(PrintingTest, AQuantityPrintsAsItWasEntered) {
  struct TCase {
    int decimals;  // ORDFCL QDN, for dishes the menu does not hold
    int quantity;
    const char* line;
  } cases[] = {
      {0, 2000, "Fries               2.0   5.00"},
      {0, 1500, "Fries               1.5   3.75"},
      {3, 350, "Fries             0.350   0.88"},
      {1, 350, "Fries              0.35   0.88"},
      {2, 12500, "Fries             12.50  31.25"},
      {3, 1234567, "Fries          1234.567    ***"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.line);
    g_Settings.QDN = c.decimals;
    CTableOrder& t = Order({{u"Fries", kItemDish, c.quantity, 250}});
    const std::vector<std::u16string> lines = ComposeBill(t, u"Anna", true);
    ASSERT_GT(lines.size(), 8u);
    EXPECT_EQ(WideToUtf8String(lines[8]), c.line);
  }
}

TEST_F(PrintingTest, PrinterBytesNeverCarryControlCharactersOrStrangers) {
  SetLanguageSlot(14);
  EXPECT_EQ(PrinterBytes(u"K\u00e4se\x1b@\n\t\u20ac\u0107"), "K\x84se?@\n???");
  std::u16string longText(5000, u'x');
  EXPECT_EQ(PrinterBytes(longText).size(), PRINT_BYTES_MAX);
}

TEST_F(PrintingTest, EachLanguageSlotPrintsInItsCodePage) {
  InstallLibrary(T7_BIN_DIR "/libBixolonPrnRecorder.so");
  g_Settings.EXTDEV.CHRST = 17;
  struct TSlot {
    int slot;
    const char* utf8;
    std::string bytes;
  };
  const std::vector<TSlot> slots = {
      {0, "Борщ", os::FromUtf8("Борщ", "CP1251")},
      {1, "Ёлка", os::FromUtf8("Ёлка", "CP1251")},
      {2, "Café", os::FromUtf8("Café", "CP850")},
      {3, "Borsch Є", "Borsch ?"},
      {4, "Šaltibarščiai", "\xF6" "altibar\xF7\xDF" "iai"},
      {5, "Šķēle", "\xD0\xF3\xF1" "le"},
      {6, "Šnitsel Õ", "\xE6nitsel \xE2"},
      {7, "Gulyás", os::FromUtf8("Gulyás", "CP852")},
      {8, "Svíčková", os::FromUtf8("Svíčková", "CP852")},
      {9, "Żurek", os::FromUtf8("Żurek", "CP852")},
      {10, "Mămăligă", os::FromUtf8("Mămăligă", "CP852")},
      {11, "Crème brûlée", os::FromUtf8("Crème brûlée", "CP850")},
      {12, "Fish €", "Fish ?"},
      {13, "Ćevapčići", os::FromUtf8("Ćevapčići", "CP852")},
      {14, "Käse ß", os::FromUtf8("Käse ß", "CP850")},
  };
  for (const TSlot& s : slots) {
    SCOPED_TRACE(s.utf8);
    std::filesystem::remove(m_root / "Telvra" / "printer-calls.txt");
    SetLanguageSlot(s.slot);
    StartPrintQueue();
    ASSERT_NE(g_pPrintQueue, nullptr);
    PrintBill(g_pPrintQueue, Order({{Utf8ToWideString(s.utf8), kItemDish, 1000, 100}}), *m_session);
    std::vector<std::string> calls = Calls(3);
    StopPrintQueue();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "OpenPrinter COM8:");
    EXPECT_EQ(calls[1], "SetCharSett 17");
    EXPECT_EQ(calls[2].rfind("PrintText 28 ", 0), 0u);
    EXPECT_NE(calls[2].find(Hex(s.bytes)), std::string::npos) << calls[2];
  }
}

TEST_F(PrintingTest, APrinterThatFailedToOpenIsOpenedAgainForTheNextBill) {
  InstallLibrary(T7_BIN_DIR "/libBixolonPrnRecorder.so");
  std::ofstream(m_root / "Telvra" / "fail-opens.txt") << 1;
  StartPrintQueue();
  CTableOrder& t = Order({{u"Soup", kItemDish, 1000, 350}});
  PrintBill(g_pPrintQueue, t, *m_session);
  std::vector<std::string> calls = Calls(1);
  PrintBill(g_pPrintQueue, t, *m_session);
  calls = Calls(3);
  StopPrintQueue();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "OpenPrinter COM8:");
  EXPECT_EQ(calls[1], "OpenPrinter COM8:");
  EXPECT_EQ(calls[2].rfind("PrintText 28 ", 0), 0u);
  // The printer is closed when printing stops.
  EXPECT_NE(DeviceFile("Telvra/printer-calls.txt").find("\nClosePrinter\n"), std::string::npos);
}

TEST_F(PrintingTest, NothingToPrintOrNoLibrary) {
  g_Settings.EXTDEV.Use = 0;
  StartPrintQueue();
  EXPECT_EQ(g_pPrintQueue, nullptr) << "printing is off";
  g_Settings.EXTDEV.Use = 4;
  StartPrintQueue();
  ASSERT_NE(g_pPrintQueue, nullptr);
  CTableOrder& t = Order({{u"Soup", kItemDish, 1000, 350}});
  t.firstUnsent = 1;
  PrintBill(g_pPrintQueue, t, *m_session);
  EXPECT_EQ(g_pPrintQueue->JobCount(), 0u) << "no new lines, no bill";
  t.firstUnsent = 0;
  PrintBill(g_pPrintQueue, t, *m_session);
  for (int i = 0; i < 4000 && g_pPrintQueue->JobCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(g_pPrintQueue->JobCount(), 0u);
  StopPrintQueue();
  EXPECT_EQ(DeviceFile("Telvra/CScanPrintDLL.txt"), "Load BixolonPrn.dll error");
}

// A print.xml whose port no printer has is refused at start, with the reason in the printing's error file: bills
// then print as the settings alone say, and none waits in memory for a thread that never comes.
TEST_F(PrintingTest, APrintFileNamingAnUnknownPortIsRefusedAtStart) {
  struct TCase {
    const char* what;
    const char* file;
    int use;
    int slot;
    bool queue;
    const char* problem;
  } cases[] = {
      {"unknown port, no serial printer", "<PRINT Port=\"USB\" What=\"All\"/>", 0, 12, false,
       "print.xml names the printer port \"USB\", not IRDA or BT: the file is not used. Bills are not printed."},
      {"no port, serial printer", "<PRINT What=\"All\"/>", 3, 12, true,
       "print.xml names no printer port: the file is not used. Bills print on the serial printer of the settings."},
      {"unknown port on a Russian handheld", "<PRINT Port=\"USB\"/>", 3, 0, true,
       "В print.xml указан порт принтера \"USB\", а не IRDA или BT: файл не используется. "
       "Счета печатаются на последовательном принтере из настроек."},
      {"a known port", "<PRINT Port=\"BT\" What=\"New\"/>", 0, 12, true, ""},
  };
  InstallLibrary(T7_BIN_DIR "/libBixolonPrnRecorder.so");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(m_root / "Telvra" / "CScanPrintDLL.txt");
    std::ofstream(m_root / "Telvra" / "print.xml") << c.file;
    g_Settings.EXTDEV.Use = c.use;
    SetLanguageSlot(c.slot);
    StartPrintQueue();
    EXPECT_EQ(WideToUtf8String(PrintSetupProblem()), c.problem);
    EXPECT_EQ(DeviceFile("Telvra/CScanPrintDLL.txt"), c.problem);
    ASSERT_EQ(g_pPrintQueue != nullptr, c.queue);
    if (c.queue) {
      EXPECT_EQ(g_pPrintQueue->m_bPrintAll, c.problem[0] ? 1 : 0) << "a refused file's What is not taken";
      CTableOrder& t = Order({{u"Soup", kItemDish, 1000, 350}});
      PrintBill(g_pPrintQueue, t, *m_session);
      for (int i = 0; i < 4000 && g_pPrintQueue->JobCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_EQ(g_pPrintQueue->JobCount(), 0u) << "the bill was taken by the print thread";
    }
    StopPrintQueue();
  }
}

// Two open orders of table 5, the further one listed first: each order's ticket at save holds the dish that save
// added to it, and each whole bill its own name and dishes, never the other order's. The orders are found by their
// keys, as the screens find them, also where the server names both alike.
TEST_F(PrintingTest, EachOrderOfATablePrintsItsOwnTicketAndBill) {
  WriteMenu();
  ASSERT_EQ(m_session->m_pMenu->LoadFiles(), 1);
  InstallLibrary(T7_BIN_DIR "/libBixolonPrnRecorder.so");
  std::ofstream(m_root / "Telvra" / "print.xml") << "<PRINT Port=\"IRDA\" What=\"New\"/>";  // the demo's tickets
  struct TCase {
    const char* what;
    const char* furtherName;
  } cases[] = {{"named by WBX7", "Table 5.1"}, {"named alike by the server", "Table 5"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(m_root / "Telvra" / "printer-calls.txt");
    m_session->m_pTables->ResetAll();
    // The answer that brings both orders (6: new to the handheld): the first (10/20) with two soups, the further
    // one (11/21) with a steak.
    ASSERT_EQ(m_session->ParseSyncAnswer(TSyncAnswer()
                                             .Table(c.furtherName, 6, 11, 21, 2)
                                             .Line("d", 1002, 0, 1000, 1290)
                                             .EndTable()
                                             .Table("Table 5", 6, 10, 20, 2)
                                             .Line("d", 1001, 0, 2000, 450)
                                             .EndTable()
                                             .Records()),
              1);
    StartPrintQueue();
    ASSERT_NE(g_pPrintQueue, nullptr);
    ASSERT_EQ(g_pPrintQueue->m_bPrintAll, 0);
    CTableList& tables = *m_session->m_pTables;
    CTableOrder* first = tables.At(SlotOfRef(tables, COrderRef{10, 20}));
    CTableOrder* further = tables.At(SlotOfRef(tables, COrderRef{11, 21}));
    ASSERT_TRUE(first && further && first != further);

    // The waiter adds three portions of fries to the first and a soup to the further one, and saves each. (The
    // menu's dishes take quantities with two decimals.)
    auto saveWith = [&](CTableOrder& order, COrderItem line, const char16_t* name) {
      CopyWide(line.name, 80, name);
      line.addedThisVisit = 1;
      order.firstUnsent = order.LineCount();
      order.lines.push_back(line);
      PrintBill(g_pPrintQueue, order, *m_session);
    };
    saveWith(*first, MakeLine(kItemDish, 1183, 3000, 100, 1), u"Fries");
    saveWith(*further, MakeLine(kItemDish, 1001, 1000, 450, 1), u"Soup");
    // The whole bill of each, the further one first.
    for (CTableOrder* order : {further, first}) {
      order->firstUnsent = 0;
      PrintBill(g_pPrintQueue, *order, *m_session);
    }

    auto bill = [](const std::string& name, std::vector<std::string> dishes, const std::string& sum) {
      std::vector<std::string> lines = {"Order: " + name, "", "2026.12.13  20:05", "", "Waiter:", "Anna", "",
                                        "Name             Quant.    Sum"};
      lines.insert(lines.end(), dishes.begin(), dishes.end());
      lines.push_back("");
      lines.push_back("Sum: " + sum);
      return lines;
    };
    const std::string furtherName = c.furtherName;
    EXPECT_EQ(PrintedBills(4),
              (std::vector<std::vector<std::string>>{
                  bill("Table 5", {"Fries              3.00   3.00"}, "      3.00"),
                  bill(furtherName, {"Soup               1.00   4.50"}, "      4.50"),
                  bill(furtherName, {"Steak              1.00  12.90", "Soup               1.00   4.50"}, "     17.40"),
                  bill("Table 5", {"Soup               2.00   9.00", "Fries              3.00   3.00"}, "     12.00"),
              }));
    StopPrintQueue();
  }
}

TEST_F(PrintingTest, OurLibraryPrintsAReadableBillIntoAFile) {
  InstallLibrary(T7_BIN_DIR "/libBixolonPrn.so");
  SetLanguageSlot(0);
  g_Settings.EXTDEV.CHRST = 46;  // the printer's Windows-1251 table
  StartPrintQueue();
  PrintBill(g_pPrintQueue, Order({{u"Борщ", kItemDish, 1000, 350}}), *m_session);
  std::string printed;
  for (int i = 0; i < 4000 && printed.find("\n-\n") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    printed = DeviceFile("Telvra/COM8.txt");
  }
  StopPrintQueue();
  // The texts of language slot 0 and the dish read as they were meant, in UTF-8.
  EXPECT_EQ(printed.rfind(WideToUtf8String(GetString(58)) + "Table 7\n", 0), 0u) << printed;
  EXPECT_NE(printed.find("Борщ                1.0   3.50\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find(WideToUtf8String(os::WFormat(GetString(13), 3.5)) + "\n\n-\n"), std::string::npos) << printed;
}

TEST_F(PrintingTest, OurLibraryPrintsOnASerialLine) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  InstallLibrary(T7_BIN_DIR "/libBixolonPrn.so");
  std::ofstream(m_root / "Telvra" / "BixolonPrn.ini") << "[Ports]\nCOM3=" << ptsname(master) << "\n";
  g_Settings.EXTDEV.COM = 3;
  g_Settings.EXTDEV.CHRST = 17;
  SetLanguageSlot(12);
  StartPrintQueue();
  PrintBill(g_pPrintQueue, Order({{u"Soup", kItemDish, 1000, 350}}), *m_session);
  std::string got;
  char buffer[512];
  while (got.find("\n-\n") == std::string::npos) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  StopPrintQueue();
  ::close(master);
  EXPECT_EQ(got.substr(0, 5), std::string("\x1b@\x1bt\x11", 5));
  EXPECT_NE(got.find("Soup                1.0   3.50\n"), std::string::npos);
}

}  // namespace
}  // namespace commandstest
