// The Lumora library as the order server uses it: loaded by path, its two exports bound by name, sending to a
// display on loopback. Each test loads its own copy of the library from a folder of its own, so every test starts
// with a freshly loaded library (packet counter, session start) and finds its log and ini file there.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "KitchenTestSupport.h"
#include "kitchen/Lumora.h"
#include "kitchen/display/VduSettings.h"
#include "sim/kds/decoder/KdsDisplay.h"

namespace {

using namespace std::chrono_literals;
using kitchen_test::OrderWithDishes;
using kitchen_test::ReadFile;
using kitchen_test::SendingOrders;
using kitchen_test::TempDir;
using kitchen_test::TestDish;
using kitchen_test::TestOrder;
using kitchen_test::WriteFile;

// The same code goes into the display's settings and into InitDLL, so the sender and the receiving
// display agree.
constexpr std::int32_t kRestCode = 1907;
constexpr auto kWait = 10s;  // only so a lost packet fails the test instead of hanging it

// The constructor copies the built library into the test's folder and opens that copy. Because
// each test uses its own path, dlopen loads a separate instance instead of returning an already
// loaded one.
class LoadedLumora {
 public:
  explicit LoadedLumora(const std::filesystem::path& folder) {
    const auto copy = folder / LUMORA_LIBRARY_FILE;
    std::filesystem::copy_file(std::filesystem::path(T7_BIN_DIR) / LUMORA_LIBRARY_FILE, copy);
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here with
    // dlerror's text. RTLD_LOCAL keeps the copy's symbols out of the global lookup.
    m_handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) throw std::runtime_error(dlerror());
    // dlsym returns null for a name the library does not export. ExportsOnlyInitDLLAndSendOrder
    // asserts that both of these lookups succeed.
    InitDLL = reinterpret_cast<TLumoraInitDLL>(dlsym(m_handle, LUMORA_INIT_DLL));
    SendOrder = reinterpret_cast<TLumoraSendOrder>(dlsym(m_handle, LUMORA_SEND_ORDER));
  }
  // The handle is closed here, and the copied file itself goes away with the TempDir.
  ~LoadedLumora() {
    if (m_handle) dlclose(m_handle);
  }
  void* Handle() const { return m_handle; }

  TLumoraInitDLL InitDLL = nullptr;
  TLumoraSendOrder SendOrder = nullptr;

 private:
  void* m_handle = nullptr;
};

class LumoraTest : public ::testing::Test {
 protected:
  // Both environment variables are cleared before and after every test, so a setenv in one test
  // cannot redirect another test's broadcast.
  void SetUp() override {
    unsetenv(VDU_ENV_BROADCAST_ADDRESS);
    unsetenv(VDU_ENV_BROADCAST_PORT);
  }
  void TearDown() override { SetUp(); }

  // The ini beside the library points the broadcast at the test's display, never at the network.
  void PointAt(std::uint16_t port, const std::string& extra = "") {
    // The ini is read when InitDLL is called: the bad-settings test rewrites it between two
    // InitDLL calls and gets different results. PointAt must therefore come before InitDLL.
    WriteFile(m_dir.Path() / "libLumora.ini",
              "[Broadcast]\nAddress=127.0.0.1\nPort=" + std::to_string(port) + "\n" + extra);
  }
  LoadedLumora& Library() {
    // The library is loaded lazily, on the first call that needs it.
    if (!m_library) m_library = std::make_unique<LoadedLumora>(m_dir.Path());
    return *m_library;
  }
  bool Send(const std::vector<TestOrder>& orders) {
    const std::string doc = SendingOrders(orders);
    return Library().SendOrder(doc.data(), static_cast<std::int32_t>(doc.size()));
  }
  // The library writes its log into the folder beside its copy, so each test reads only its own
  // log.
  std::string Log() const { return ReadFile(m_dir.Path() / "libLumoralog"); }

  // Members are destroyed in reverse order, so m_library closes the library before m_dir removes
  // the folder it was loaded from.
  TempDir m_dir;
  // Port() reports the port the display actually listens on, and PointAt writes that port into the
  // ini.
  TKdsDisplay m_display{{kRestCode, KDS_DEFAULT_SEED_ADDEND, "CP1251"}, 0, "127.0.0.1"};
  std::unique_ptr<LoadedLumora> m_library;
};

TEST_F(LumoraTest, ExportsOnlyInitDLLAndSendOrder) {
  PointAt(m_display.Port());
  ASSERT_NE(Library().InitDLL, nullptr);
  ASSERT_NE(Library().SendOrder, nullptr);
  // These names of internal functions must not be exported. dlsym returning null for each one
  // shows they stay hidden.
  for (const char* hidden : {"_Z17ScrambleVduPacketPhmij", "_ZN10TVduSender9SendOrderEPKci", "_Z9IntRandomjRj"})
    EXPECT_EQ(dlsym(Library().Handle(), hidden), nullptr) << hidden;
}

TEST_F(LumoraTest, AnOrderReachesTheDisplayWithItsFieldsAndCyrillicNames) {
  PointAt(m_display.Port());
  ASSERT_TRUE(Library().InitDLL(0, kRestCode)) << Log();
  TestOrder order;
  order.Waiter = "Анна";
  order.StartSession = "27";
  order.ExtraOrderID = "27";
  TestDish soup;
  soup.DishName = "Борщ";
  soup.AltDishName = "Borscht";
  soup.QNT = "2";
  soup.DishCode = "12345";
  soup.PrintGroup = "4";
  TestDish modifier;
  modifier.DishFlag = "cltModi";
  modifier.DishName = "Без сметаны";
  modifier.AltDishName = "Fish & Chips";
  modifier.DishCode = "";
  modifier.QNT = "";
  TestDish title;
  title.DishFlag = std::nullopt;
  title.DishName = "Комбо";
  order.Dishes = {soup, modifier, title};
  ASSERT_TRUE(Send({order})) << Log();

  // Each test loads a fresh library, so the first datagram is the session start, numbered 32000
  // with no dishes. The order's own packet that follows is numbered 0.
  const auto session = m_display.Next(kWait);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->PacketNo, 32000);
  EXPECT_EQ(session->VDUID, 3);
  EXPECT_EQ(session->Chunks.size(), 9u);
  EXPECT_EQ(session->Raw.Type, KDS_PACKET_SESSION_START);
  EXPECT_TRUE(session->Raw.Dishes.empty());

  const auto packet = m_display.Next(kWait);
  ASSERT_TRUE(packet);
  EXPECT_EQ(packet->PacketNo, 0);
  ASSERT_EQ(packet->Chunks.size(), 9u);
  // All nine chunks arrive in order, indexed 0 to 8, and only the last one is flagged Last.
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(packet->Chunks[i].Index, i);
    EXPECT_EQ(packet->Chunks[i].Last, i == 8);
  }
  const TKdsRawPacket& raw = packet->Raw;
  EXPECT_EQ(raw.Type, KDS_PACKET_ORDER);
  EXPECT_EQ(raw.UnitNum, 61);
  EXPECT_EQ(raw.StartSession, 27);
  EXPECT_EQ(raw.ExtraOrderID, 27);
  // On the wire the waiter is in CP1251 bytes, while packet->Waiter holds the same name decoded
  // back to UTF-8.
  EXPECT_EQ(raw.Waiter, "\xC0\xED\xED\xE0");
  EXPECT_EQ(packet->Waiter, "Анна");
  EXPECT_EQ(raw.DayNumber, session->Raw.DayNumber);
  ASSERT_EQ(packet->Dishes.size(), 3u);

  const TKdsDish& d0 = packet->Dishes[0];
  EXPECT_EQ(d0.DishFlag, cltDishLine);
  EXPECT_EQ(d0.DishCode, 12345);
  // The numeric code keeps all of 12345, but its text form is cut to the first four characters.
  EXPECT_EQ(d0.DishCodeText, "1234");
  EXPECT_EQ(d0.QNT, 2.0);
  EXPECT_EQ(d0.PrintGroup, 4);
  EXPECT_EQ(raw.Dishes[0].DishName, "\xC1\xEE\xF0\xF9");
  EXPECT_EQ(d0.DishName, "Борщ");
  EXPECT_EQ(d0.AltDishName, "Borscht");

  const TKdsDish& d1 = packet->Dishes[1];
  EXPECT_EQ(d1.DishFlag, cltModi);
  // An empty code reads as 0, with text "0". An empty quantity reads as 1.
  EXPECT_EQ(d1.DishCode, 0);
  EXPECT_EQ(d1.DishCodeText, "0");
  EXPECT_EQ(d1.QNT, 1.0);
  EXPECT_EQ(d1.DishName, "Без сметаны");
  EXPECT_EQ(d1.AltDishName, "Fish & Chips");

  // The title line, sent without any DishFlag element, arrives as cltDishLine.
  EXPECT_EQ(packet->Dishes[2].DishFlag, cltDishLine);
  EXPECT_EQ(packet->Dishes[2].DishName, "Комбо");
  // A wait of 0ms polls for a decoding problem without blocking.
  EXPECT_FALSE(m_display.NextProblem(0ms));
}

TEST_F(LumoraTest, EnvironmentDirectsTheBroadcastOverTheIni) {
  TKdsDisplay other({kRestCode, KDS_DEFAULT_SEED_ADDEND, "CP1251"}, 0, "127.0.0.1");
  PointAt(m_display.Port());
  // The environment's port overrides the ini's. Both the session start and the order then reach
  // the other display, and the ini's display gets no datagram at all.
  setenv(VDU_ENV_BROADCAST_PORT, std::to_string(other.Port()).c_str(), 1);
  ASSERT_TRUE(Library().InitDLL(0, kRestCode)) << Log();
  ASSERT_TRUE(Send({TestOrder{}}));
  ASSERT_TRUE(other.Next(kWait));
  ASSERT_TRUE(other.Next(kWait));
  EXPECT_EQ(m_display.DatagramCount(), 0u);
}

TEST_F(LumoraTest, ADatagramTheSystemRefusesMakesSendOrderFail) {
  PointAt(0);  // the system refuses to send to port 0
  ASSERT_TRUE(Library().InitDLL(0, kRestCode)) << Log();
  EXPECT_FALSE(Send({TestOrder{}}));
  const std::string log = Log();
  // The log records the failed sendto with its target and error text, and also the order's session
  // and order numbers, so a lost order can be traced.
  EXPECT_NE(log.find("Can not send broadcast pkt.\nsendto 127.0.0.1:0. Error=10022 Invalid argument\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Start Session: 12; Extra Order ID:12"), std::string::npos) << log;
}

TEST_F(LumoraTest, TheLibraryLogsBesideItselfAndWarnsOfRestCodeZero) {
  PointAt(m_display.Port());
  // With a rest code of 0, InitDLL still succeeds but logs a warning. The send afterwards is
  // refused and nothing reaches the display.
  EXPECT_TRUE(Library().InitDLL(0, 0));
  EXPECT_FALSE(Send({TestOrder{}}));
  const std::string log = Log();
  EXPECT_NE(log.find("Warning: RestCode is 0"), std::string::npos) << log;
  EXPECT_NE(log.find("Rest Code is not valid"), std::string::npos) << log;
  EXPECT_EQ(m_display.DatagramCount(), 0u);
}

TEST_F(LumoraTest, BadDocumentsAndBadSettingsFailWithoutThrowing) {
  // An unknown code page in the ini makes InitDLL fail. Once the ini is rewritten, the next
  // InitDLL on the same loaded library succeeds.
  PointAt(m_display.Port(), "[Names]\nCodePage=NO-SUCH-PAGE\n");
  EXPECT_FALSE(Library().InitDLL(0, kRestCode));
  PointAt(m_display.Port());
  ASSERT_TRUE(Library().InitDLL(0, kRestCode));
  // A document with an unclosed root element and a null pointer with length 0 both come back as
  // false rather than as an exception.
  EXPECT_FALSE(Library().SendOrder("<SENDING_ORDERS>", 16));
  EXPECT_FALSE(Library().SendOrder(nullptr, 0));
  const std::string log = Log();
  EXPECT_NE(log.find("Unknown code page NO-SUCH-PAGE"), std::string::npos) << log;
  EXPECT_NE(log.find("Error loading document: "), std::string::npos) << log;
}

// The 150 dishes split into order packets of 74, 74 and 2, as the OrderPackets test shows. Added
// to the session start, that makes four datagrams, and their dish counts sum to 150.
TEST_F(LumoraTest, AnOrderOf150DishesArrivesWhole) {
  PointAt(m_display.Port());
  ASSERT_TRUE(Library().InitDLL(0, kRestCode));
  ASSERT_TRUE(Send({OrderWithDishes(150)}));
  std::size_t dishes = 0;
  for (int packet = 0; packet < 4; ++packet) {
    const auto p = m_display.Next(kWait);
    ASSERT_TRUE(p) << "packet " << packet;
    dishes += p->Dishes.size();
  }
  EXPECT_EQ(dishes, 150u);
}

// The kds program, as a person watching the kitchen display would run it.
TEST_F(LumoraTest, KdsProgramPrintsTheOrder) {
  // With --port 0, kds prints the port it was given on its first line. --count 2 makes it exit
  // after the session start and the order, and 2>&1 puts its errors into the same pipe.
  const std::string command = std::string(T7_BIN_DIR) + "/kds --port 0 --bind 127.0.0.1 --rest-code " +
                              std::to_string(kRestCode) + " --count 2 --timeout 20 2>&1";
  FILE* kds = popen(command.c_str(), "r");
  ASSERT_NE(kds, nullptr);
  char line[512];
  ASSERT_TRUE(fgets(line, sizeof line, kds));
  const std::string first = line;
  ASSERT_TRUE(first.starts_with("kds: listening on UDP port ")) << first;
  // The port is taken from the last word of that first line, which is then written into the ini.
  const int port = std::stoi(first.substr(first.rfind(' ') + 1));

  PointAt(static_cast<std::uint16_t>(port));
  ASSERT_TRUE(Library().InitDLL(0, kRestCode));
  TestOrder order;
  order.Waiter = "Анна";
  order.Dishes[0].QNT = "2";
  ASSERT_TRUE(Send({order}));

  std::string output;
  while (fgets(line, sizeof line, kds)) output += line;
  // The output is read to end-of-file before pclose waits for kds to exit, so kds is never left
  // blocked on a full pipe.
  EXPECT_EQ(WEXITSTATUS(pclose(kds)), 0) << output;
  EXPECT_NE(output.find("packet 32000 from 127.0.0.1:"), std::string::npos) << output;
  EXPECT_NE(output.find(": session start\n"), std::string::npos) << output;
  EXPECT_NE(output.find("packet 0 from 127.0.0.1:"), std::string::npos) << output;
  EXPECT_NE(output.find("unit 61, session 12, order 12, waiter \"Анна\""), std::string::npos) << output;
  EXPECT_NE(output.find("  1. cltDishLine 2 x Борщ / Borscht (code 101 \"101\", group 3)\n"), std::string::npos)
      << output;
}

}  // namespace
