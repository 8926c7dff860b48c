// The POS simulator: its restaurant, command table, faults and journal in-process, and the programs vq7sim and
// vq7call as real processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "common/Stream.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "sim/pos/PosSimulator.h"
#include "sim/pos/SimCommands.h"
#include "sim/poswire/PosClient.h"
#include "sim/poswire/XmlCheck.h"
#include "server/transport/WireServer.h"
#include "TestNames.h"

// posix_spawn in Spawn passes this environment on, so child programs see the test's own variables.
extern char** environ;

// A command registered the way the command files register theirs.
SIMPOS_COMMAND(TestEchoTable) {
  // The handler echoes the request's Table attribute and counts the MenuItems records. This proves
  // it sees both the parsed command and the restaurant the simulator loaded.
  ctx.reply.Root().append_attribute("Table") = ctx.cmd.attribute("Table").value();
  ctx.reply.Root().append_attribute("Dishes") = static_cast<int>(ctx.restaurant.Items("MenuItems").size());
}

// Handle turns this exception into an error reply, SimErrorHandlerFailed, whose text names the
// command and the message, as kBadRequests expects.
SIMPOS_COMMAND(TestThrows) { throw std::runtime_error("no such order"); }

namespace {

using simpos::PosSimulator;
using simpos::SimFault;
using simpos::SimFaultSpec;
using simpos::SimOptions;

// Path of the demo restaurant inside the directory named by T7_DEMO_DATA.
const std::string kDemo = T7_DEMO_DATA "/restaurant.xml";

// The attributes are pasted in verbatim after CMD. For example, Request("SimFill",
// R"(Size="300")") gives a document ending in <VQ7CMD CMD="SimFill" Size="300"/></VQ7Query>. With
// no attributes, a space is left before "/>", which is still well-formed.
std::string Request(const std::string& command, const std::string& attributes = "") {
  return R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD=")" + command + "\" " + attributes +
         "/></VQ7Query>";
}

// The caller owns doc, so the returned node stays valid only while doc lives. A parse failure is
// reported, but the empty document element is still returned.
pugi::xml_node ParsedRoot(pugi::xml_document& doc, const std::string& text) {
  EXPECT_TRUE(doc.load_string(text.c_str())) << text;
  return doc.document_element();
}

TEST(SimRestaurant, LoadsTheDemoRestaurant) {
  simpos::SimRestaurant restaurant;
  restaurant.Load(kDemo);
  EXPECT_FALSE(restaurant.Items("MenuItems").empty());
  EXPECT_FALSE(restaurant.Items("Employees").empty());
  EXPECT_FALSE(restaurant.Items("Tables").empty());
}

TEST(SimRestaurant, FindsRecordsBySectionAndAttribute) {
  simpos::SimRestaurant restaurant;
  restaurant.LoadText(R"(<Restaurant>
      <MenuItems><Item Ident="1" Code="11" Name="Soup"/><Other/><Item Ident="2" Code="21" Name="Trout"/></MenuItems>
      <Tables><Item Ident="9" Code="1"/></Tables>
    </Restaurant>)");
  // The Other element is skipped, so only the two Item elements count as records.
  EXPECT_EQ(restaurant.Items("MenuItems").size(), 2u) << "only Item children are records";
  EXPECT_STREQ(restaurant.FindItem("MenuItems", "Code", "21").attribute("Name").value(), "Trout");
  EXPECT_FALSE(restaurant.FindItem("MenuItems", "Code", "999"));
  EXPECT_FALSE(restaurant.FindItem("Tables", "Name", ""));
  // An unknown section gives a node that tests false and an empty record list rather than an
  // exception.
  EXPECT_FALSE(restaurant.Section("NoSuchReference"));
  EXPECT_TRUE(restaurant.Items("NoSuchReference").empty());
}

TEST(SimRestaurant, RefusesFilesThatAreNotARestaurant) {
  simpos::SimRestaurant restaurant;
  // Three kinds of refusal: a missing file, text that is not well-formed, and a root element other
  // than Restaurant.
  EXPECT_THROW(restaurant.Load("/no/such/restaurant.xml"), std::runtime_error);
  EXPECT_THROW(restaurant.LoadText("<Restaurant><Open>"), std::runtime_error);
  EXPECT_THROW(restaurant.LoadText("<Menu/>"), std::runtime_error);
}

// State<T>() holds one value per type T for command handlers. Loading again rebuilds it, so next
// falls back from 101 to its default of 100.
TEST(SimRestaurant, KeepsStateOfCommandFilesUntilTheNextLoad) {
  struct Orders {
    int next = 100;
  };
  simpos::SimRestaurant restaurant;
  restaurant.LoadText("<Restaurant/>");
  restaurant.State<Orders>().next = 101;
  EXPECT_EQ(restaurant.State<Orders>().next, 101);
  restaurant.LoadText("<Restaurant/>");
  EXPECT_EQ(restaurant.State<Orders>().next, 100);
}

// Each test gets its own simulator, with the demo restaurant loaded again in SetUp before the test
// runs.
class SimHandleTest : public ::testing::Test {
 protected:
  SimHandleTest() : sim_(Options()) {}
  static SimOptions Options() {
    SimOptions options;
    options.dataFile = kDemo;
    return options;
  }
  void SetUp() override { sim_.Restaurant().Load(kDemo); }
  PosSimulator sim_;
};

TEST_F(SimHandleTest, ARegisteredCommandAnswersOverTheRestaurant) {
  std::string command;
  bool ok = false;
  pugi::xml_document doc;
  // Handle returns the reply text and reports the command name and success through optional
  // out-pointers.
  const pugi::xml_node root = ParsedRoot(doc, sim_.Handle(Request("TestEchoTable", R"(Table="7")"), &command, &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(command, "TestEchoTable");
  EXPECT_STREQ(root.name(), "VQ7QueryResult");
  EXPECT_STREQ(root.attribute("Status").value(), "Ok");
  EXPECT_STREQ(root.attribute("Table").value(), "7");
  EXPECT_EQ(root.attribute("Dishes").as_int(), static_cast<int>(sim_.Restaurant().Items("MenuItems").size()));
}

TEST_F(SimHandleTest, AHandlerOfOneSimulatorTakesPrecedence) {
  // SetHandler replaces the registered command for this simulator only. Fail puts 42 into
  // VQ7ErrorN.
  sim_.SetHandler("TestEchoTable", [](simpos::SimCommandContext& ctx) { ctx.reply.Fail(42, "overridden"); });
  pugi::xml_document doc;
  const pugi::xml_node root = ParsedRoot(doc, sim_.Handle(Request("TestEchoTable")));
  EXPECT_EQ(root.attribute("VQ7ErrorN").as_int(), 42);
}

struct BadRequestCase {
  const char* name;
  std::string request;
  int32_t errorN;
  const char* errorText;
};
// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const BadRequestCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over SimHandleTest, so each bad request runs against a simulator with the demo
// restaurant.
class SimBadRequests : public SimHandleTest, public ::testing::WithParamInterface<BadRequestCase> {};

TEST_P(SimBadRequests, AreAnsweredWithAnErrorStatus) {
  const BadRequestCase& c = GetParam();
  // ok starts true so the test proves Handle sets it to false. Passing nullptr for the command
  // shows that out-pointer is optional.
  bool ok = true;
  pugi::xml_document doc;
  const pugi::xml_node root = ParsedRoot(doc, sim_.Handle(c.request, nullptr, &ok));
  EXPECT_FALSE(ok);
  EXPECT_STREQ(root.name(), "VQ7QueryResult");
  EXPECT_STREQ(root.attribute("Status").value(), "Error");
  EXPECT_EQ(root.attribute("VQ7ErrorN").as_int(), c.errorN);
  EXPECT_STREQ(root.attribute("ErrorText").value(), c.errorText);
}

// One case for each way a request fails: an unknown command, text that is not XML, a root without
// VQ7CMD, and a handler that throws.
const BadRequestCase kBadRequests[] = {
    {"UnknownCommand", Request("NoSuchThing"), simpos::SimErrorUnknownCommand, "Unknown command: NoSuchThing"},
    {"NotXml", "<VQ7Query><VQ7CMD", simpos::SimErrorBadRequest, "The request is not well-formed XML"},
    {"NoCommandElement", "<VQ7Query/>", simpos::SimErrorBadRequest, "The request holds no VQ7Query with a VQ7CMD"},
    {"HandlerFails", Request("TestThrows"), simpos::SimErrorHandlerFailed,
     "Simulator error in TestThrows: no such order"},
};

// The lambda names each generated test after its case, for example
// Requests/SimBadRequests.AreAnsweredWithAnErrorStatus/NotXml.
INSTANTIATE_TEST_SUITE_P(Requests, SimBadRequests, ::testing::ValuesIn(kBadRequests),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimHandleTest, FillRepliesHaveExactlyTheSizeAsked) {
  // SimFill pads its whole reply to exactly Size bytes for each pattern. The padded reply must
  // still parse with Status Ok. The 70000 case goes past 65536 bytes.
  for (const long long size : {200LL, 1000LL, 70000LL}) {
    for (const char* pattern : {"records", "noise"}) {
      const std::string reply =
          sim_.Handle(Request("SimFill", "Size=\"" + std::to_string(size) + "\" Pattern=\"" + pattern + "\""));
      EXPECT_EQ(reply.size(), static_cast<size_t>(size)) << pattern;
      pugi::xml_document doc;
      EXPECT_STREQ(ParsedRoot(doc, reply).attribute("Status").value(), "Ok");
    }
  }
}

// --- faults ---

struct FaultTextCase {
  const char* text;
  SimFault kind;
  // The number of times the fault fires. -1, as given for texts without "*N", means every time.
  int times;
  int delayMs;
  int errorN;
  const char* errorText;
};
void PrintTo(const FaultTextCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FaultTexts : public ::testing::TestWithParam<FaultTextCase> {};

// The fault grammar is a name, an optional "*count" and an optional "=value". For example,
// "slow*3=20" becomes Slow with times 3 and a 20 ms delay. "error*2=5" without text gets the
// default "Simulated POS error".
TEST_P(FaultTexts, AreRead) {
  const FaultTextCase& c = GetParam();
  const SimFaultSpec wanted = SimFaultSpec::Parse(c.text);
  EXPECT_EQ(wanted.kind, c.kind);
  EXPECT_EQ(wanted.times, c.times);
  EXPECT_EQ(wanted.delayMs, c.delayMs);
  EXPECT_EQ(wanted.errorN, c.errorN);
  EXPECT_EQ(wanted.errorText, c.errorText);
}

INSTANTIATE_TEST_SUITE_P(
    Specs, FaultTexts,
    ::testing::Values(FaultTextCase{"refuse", SimFault::Refuse, -1, 0, 0, ""},
                      FaultTextCase{"drop-idle*1", SimFault::DropIdle, 1, 0, 0, ""},
                      FaultTextCase{"slow=1500", SimFault::Slow, -1, 1500, 0, ""},
                      FaultTextCase{"slow*3=20", SimFault::Slow, 3, 20, 0, ""},
                      FaultTextCase{"error=17 Table is locked", SimFault::ErrorStatus, -1, 0, 17, "Table is locked"},
                      FaultTextCase{"error*2=5", SimFault::ErrorStatus, 2, 0, 5, "Simulated POS error"},
                      FaultTextCase{"cut-reply", SimFault::CutReply, -1, 0, 0, ""}),
    testnames::ByPrint{});

TEST(FaultTexts, RefusesWhatItCannotRead) {
  // Each text must throw invalid_argument: empty text, an unknown name, slow without a delay, a
  // non-numeric value or count, drop with a value, "@" with no command, ">" with nothing after,
  // and a chain leading to an unknown fault.
  for (const char* text : {"", "explode", "slow", "slow=abc", "drop*x", "drop=5", "error=x y", "drop@*1", "drop>",
                           "cut-reply>explode"}) {
    EXPECT_THROW(SimFaultSpec::Parse(text), std::invalid_argument) << text;
  }
}

// Fire answers with something that tests false when no fault applies and that exposes delayMs.
// "drop*2" fires twice and then stops. "slow=5" has no count, so it fires on every call. Silent
// was never added, so it never fires. Clear removes every fault.
TEST(SimFaults, FireAsOftenAsTold) {
  simpos::SimFaults faults;
  faults.Add(SimFaultSpec::Parse("drop*2"));
  faults.Add(SimFaultSpec::Parse("slow=5"));
  EXPECT_FALSE(faults.Fire(SimFault::Silent));
  EXPECT_TRUE(faults.Fire(SimFault::Drop));
  EXPECT_TRUE(faults.Fire(SimFault::Drop));
  EXPECT_FALSE(faults.Fire(SimFault::Drop));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(faults.Fire(SimFault::Slow)->delayMs, 5);
  faults.Clear();
  EXPECT_FALSE(faults.Fire(SimFault::Slow));
}

// A burst: the GetOrder right after a cut SaveOrder reply is dropped, whatever other requests come between.
TEST(SimFaults, FireOnTheirCommandAndOneAfterTheOther) {
  simpos::SimFaults faults;
  faults.Add(SimFaultSpec::Parse("cut-reply@SaveOrder*2>drop@GetOrder*1"));
  // Before the cut-reply link has fired, the drop link is not armed, and cut-reply does not fire
  // for a command other than SaveOrder.
  EXPECT_FALSE(faults.Fire(SimFault::Drop, "GetOrder"));
  EXPECT_FALSE(faults.Fire(SimFault::CutReply, "GetOrder"));
  EXPECT_TRUE(faults.Fire(SimFault::CutReply, "SaveOrder"));
  // Between the two cuts, GetOrder is still not dropped, so the next link waits until the previous
  // one has used up all of its count.
  EXPECT_FALSE(faults.Fire(SimFault::Drop, "GetOrder"));
  EXPECT_TRUE(faults.Fire(SimFault::CutReply, "SaveOrder"));
  EXPECT_FALSE(faults.Fire(SimFault::CutReply, "SaveOrder"));
  // The drop link is bound to GetOrder, so a SaveOrder request is not dropped even once the link
  // is armed.
  EXPECT_FALSE(faults.Fire(SimFault::Drop, "SaveOrder"));
  EXPECT_TRUE(faults.Fire(SimFault::Drop, "GetOrder"));
  EXPECT_FALSE(faults.Fire(SimFault::Drop, "GetOrder"));
}

// --- over the wire, in-process ---

class SimWireTest : public ::testing::Test {
 protected:
  // The wire calls share process-wide state: pooled connections, the crypt key and
  // g_VQ7SERV.iRecvTimeout. TearDown sets all three back, including the timeout one test lowers to
  // 30.
  void TearDown() override {
    CloseConnects();
    SetCryptKey(nullptr);
    g_VQ7SERV.iRecvTimeout = 300;
  }
  // Calls the simulator with the order server's own client, CallVQ7XMLRPCToStream, which returns 1
  // when the transport succeeds. The error text lands in the 512-byte buffer.
  static int32_t Send(const PosSimulator& sim, const std::string& request, std::string* reply = nullptr,
                      std::string* error = nullptr) {
    MemoryStream out;
    char buffer[512];
    const int32_t ok = CallVQ7XMLRPCToStream(sim.Address().c_str(), request.data(),
                                             static_cast<int32_t>(request.size()), &out, buffer, sizeof buffer);
    if (reply != nullptr) *reply = out.Text();
    if (error != nullptr) *error = buffer;
    return ok;
  }
};

TEST_F(SimWireTest, KeepsEveryExchangeAndDumpsIt) {
  // The dump directory name carries the process id, so separate test processes do not write into
  // the same directory.
  const std::filesystem::path dump = std::filesystem::path(::testing::TempDir()) / ("simpos_dump_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dump);
  SimOptions options;
  options.dumpDir = dump.string();
  std::vector<std::string> lines;
  std::mutex linesLock;
  // Every log line is appended under linesLock, so the vector is never changed by two calls at
  // once.
  options.log = [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(linesLock);
    lines.push_back(line);
  };
  PosSimulator sim(options);
  sim.Start();
  std::string reply;
  ASSERT_EQ(Send(sim, Request("SimFill", R"(Size="300")"), &reply), 1);
  // An unknown command still counts as a transport success, 1, because the failure travels inside
  // the reply.
  ASSERT_EQ(Send(sim, Request("Nope")), 1);
  // Stopping first means both exchanges are in the journal and in the dump before they are read.
  sim.Stop();

  const auto exchanges = sim.Exchanges();
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_EQ(exchanges[0].number, 1);
  EXPECT_EQ(exchanges[0].command, "SimFill");
  EXPECT_EQ(exchanges[0].request, Request("SimFill", R"(Size="300")"));
  EXPECT_EQ(exchanges[0].reply, reply);
  EXPECT_EQ(exchanges[1].command, "Nope");
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("Nope"), std::string::npos) << lines[1];
  // Dump files are named by a six-digit exchange number, the command, and request or reply.
  EXPECT_TRUE(std::filesystem::exists(dump / "000001-SimFill-request.xml"));
  std::ifstream in(dump / "000002-Nope-reply.xml");
  const std::string dumped((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(dumped, exchanges[1].reply);
  std::filesystem::remove_all(dump);
}

TEST_F(SimWireTest, AJournalLimitKeepsTheNewestExchanges) {
  SimOptions options;
  // With a limit of 2, the journal drops the oldest exchange. Numbers keep counting, so the kept
  // ones are 2 and 3, while ExchangeCount still reports all 3.
  options.journalLimit = 2;
  PosSimulator sim(options);
  sim.Start();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Send(sim, Request("SimFill", R"(Size="150")")), 1);
  const auto kept = sim.Exchanges();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].number, 2);
  EXPECT_EQ(kept[1].number, 3);
  EXPECT_EQ(sim.ExchangeCount(), 3u);
}

TEST_F(SimWireTest, RefusedConnectionsAndSlowAnswers) {
  PosSimulator sim;
  sim.Start();
  // "refuse*1" refuses only the first connection. The client then retries with the old protocol,
  // so two connections are accepted and the exchange is not versioned.
  sim.InjectFault("refuse*1");
  std::string error;
  // The refused versioned hello, then the old-protocol attempt, which goes through.
  ASSERT_EQ(Send(sim, Request("SimFill", R"(Size="100")"), nullptr, &error), 1) << error;
  EXPECT_EQ(sim.ConnectionsAccepted(), 2);
  EXPECT_FALSE(sim.Exchanges().back().versioned);

  // "slow*1=50" delays one reply by 50 ms, and the journal marks that exchange with the fault
  // name.
  sim.InjectFault("slow*1=50");
  ASSERT_EQ(Send(sim, Request("SimFill", R"(Size="100")")), 1);
  EXPECT_EQ(sim.Exchanges().back().fault, "slow");
}

TEST_F(SimWireTest, StopEndsAConnectionThatWaitsForever) {
  // A process-wide setting lowered for this test only; TearDown sets it back to 300.
  g_VQ7SERV.iRecvTimeout = 30;
  PosSimulator sim;
  sim.Start();
  // Under "silent" the simulator never answers, so the caller thread blocks until its call fails.
  sim.InjectFault("silent");
  std::thread caller([&] {
    std::string error;
    Send(sim, Request("SimFill", R"(Size="100")"), nullptr, &error);
  });
  // Waiting until the request is journaled makes sure Stop runs while the connection is held open,
  // and that the fault is recorded.
  ASSERT_TRUE(sim.WaitForExchanges(1));
  sim.Stop();  // returns although the request is never answered
  caller.join();
  EXPECT_EQ(sim.Exchanges().front().fault, "silent");
}

// The peers' own client against the simulator: each protocol the simulator speaks, a connection kept between
// requests, a new one when the simulator dropped the idle one, and the old protocol after a refused hello.
TEST(SimPeerClient, TalksEveryProtocolTheSimulatorSpeaks) {
  struct Case {
    const char* name;
    simpos::ProtocolMode protocol;
    bool pack;
    bool twoPass;
    // The flags the client is expected to have agreed with the simulator for this protocol mode
    // and packing.
    int32_t flags;
  };
  const Case cases[] = {
      {"versioned, packed, symmetric", simpos::ProtocolMode::Versioned, true, false, 0xC2},
      {"versioned, plain, symmetric", simpos::ProtocolMode::Versioned, false, false, 0x82},
      {"versioned, packed, two-pass", simpos::ProtocolMode::Versioned, true, true, 0x42},
      {"old protocol", simpos::ProtocolMode::Old, true, false, 0xC0},
  };
  // Each case gets a fresh simulator with a shared key. A 300-byte and a 70000-byte reply travel
  // over one client, and each is compared with what the journal holds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimOptions options;
    options.key = "peer key";
    options.protocol = c.protocol;
    options.pack = c.pack;
    PosSimulator sim(options);
    sim.Start();
    poswire::PosClient client(sim.Address(), {"peer key"});
    for (const long long size : {300LL, 70000LL}) {
      std::string reply, error;
      const std::string request = Request("SimFill", "Size=\"" + std::to_string(size) + "\"");
      ASSERT_TRUE(c.twoPass ? client.CallTwoPass(request, reply, error) : client.Call(request, reply, error)) << error;
      EXPECT_EQ(reply, sim.Exchanges().back().reply);
      EXPECT_EQ(sim.Exchanges().back().request, request);
      EXPECT_EQ(client.Agreed().flags, c.flags);
    }
    // The client kept its connection between the two requests instead of opening a second one.
    EXPECT_EQ(sim.ConnectionsAccepted(), 1) << "one connection for both requests";
  }
}

TEST(SimPeerClient, ComesBackAfterADroppedConnectionAndARefusedHello) {
  SimOptions options;
  options.key = "peer key";
  PosSimulator sim(options);
  sim.Start();
  poswire::PosClient client(sim.Address(), {"peer key"});
  std::string reply, error;
  // "drop-idle*1" closes the connection once it is idle after the first call.
  sim.InjectFault("drop-idle*1");
  ASSERT_TRUE(client.Call(Request("SimFill", R"(Size="100")"), reply, error)) << error;
  // Waiting for the close means the second call must notice the dead connection and open a new
  // one, which is why two connections are accepted.
  ASSERT_TRUE(sim.WaitForClosedConnections(1));
  ASSERT_TRUE(client.Call(Request("SimFill", R"(Size="100")"), reply, error)) << error;
  EXPECT_EQ(sim.ConnectionsAccepted(), 2);
  EXPECT_TRUE(sim.Exchanges().back().versioned);

  // A fresh client must say hello again, so "reject-hello*1" makes it fall back to the old
  // protocol.
  poswire::PosClient fresh(sim.Address(), {"peer key"});
  sim.InjectFault("reject-hello*1");
  ASSERT_TRUE(fresh.Call(Request("SimFill", R"(Size="100")"), reply, error)) << error;
  EXPECT_FALSE(sim.Exchanges().back().versioned) << "the old protocol after the refused versioned hello";
  EXPECT_EQ(reply, sim.Exchanges().back().reply);
}

// --- the programs ---

struct Program {
  // -1 marks a process or descriptor that was never set.
  pid_t pid = -1;
  int out = -1;
  int err = -1;
};

Program Spawn(const std::vector<std::string>& args) {
  int out[2];
  int err[2];
  // O_CLOEXEC keeps the pipe ends out of the child, apart from the two dup2 copies, which become
  // its stdout and stderr.
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Program p;
  // posix_spawn does not search PATH, so args[0] must be a full path. It serves as both the
  // program path and argv[0].
  EXPECT_EQ(posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  // The write ends are closed in the parent first, so reads see end of file once the child exits.
  p.out = out[0];
  p.err = err[0];
  return p;
}

// Reads one byte at a time so nothing after the newline is used up, leaving the rest for ReadRest.
// The newline is dropped. At end of file, whatever was read is returned.
std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// Reads until end of file or an error, then closes the descriptor.
std::string ReadRest(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A normal exit gives its exit code; a death by signal gives 128 plus the signal number.
  // SIGTERM, for example, gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Finished {
  int status;
  std::string out;
  std::string err;
};

// Drains stdout and then stderr until each closes, and only then reaps the child and takes its
// status.
Finished RunToEnd(const std::vector<std::string>& args) {
  Program p = Spawn(args);
  Finished r;
  r.out = ReadRest(p.out);
  r.err = ReadRest(p.err);
  r.status = Wait(p.pid);
  return r;
}

TEST(Vq7Sim, ServesFromTheCommandLineLogsEachRequestAndStopsOnSigterm) {
  const std::filesystem::path dump = std::filesystem::path(::testing::TempDir()) / ("vq7sim_dump_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dump);
  // Port 0 lets vq7sim pick a free port and print it. The fault makes the first request answer
  // with error 9 and the text "Simulated".
  Program sim = Spawn({T7_BIN_DIR "/vq7sim", "--port", "0", "--data", kDemo, "--key", "cli key", "--dump",
                       dump.string(), "--fault", "error*1=9 Simulated"});
  const std::string first = ReadLine(sim.out);
  const std::string prefix = "vq7sim listening on ";
  // rfind with position 0 only matches at the start, so this checks that the line begins with the
  // prefix.
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  // The listening address is the rest of the first line.
  const std::string address = first.substr(prefix.size());

  SetCryptKey("cli key");
  const std::string request = Request("SimFill", R"(Size="256")");
  for (int i = 0; i < 2; ++i) {
    MemoryStream out;
    char error[256];
    ASSERT_EQ(CallVQ7XMLRPCToStream(address.c_str(), request.data(), static_cast<int32_t>(request.size()), &out,
                                    error, sizeof error),
              1)
        << error;
    // Only the first reply, i == 0, carries Status="Error", because the fault was set to fire
    // once.
    EXPECT_EQ(out.Text().find("Status=\"Error\"") != std::string::npos, i == 0) << out.Text();
  }
  // The pooled connection and the key are process-wide, so they are cleared before the simulator
  // is stopped.
  CloseConnects();
  SetCryptKey(nullptr);

  ::kill(sim.pid, SIGTERM);
  // The rest of stdout holds the per-request log and the closing summary, written before the
  // program exits.
  const std::string rest = ReadRest(sim.out);
  EXPECT_EQ(Wait(sim.pid), 0);
  ReadRest(sim.err);
  EXPECT_NE(rest.find("SimFill: request"), std::string::npos) << rest;
  EXPECT_NE(rest.find("[fault error]"), std::string::npos) << rest;
  EXPECT_NE(rest.find("vq7sim stopped after 2 requests"), std::string::npos) << rest;
  EXPECT_TRUE(std::filesystem::exists(dump / "000002-SimFill-reply.xml"));
  std::filesystem::remove_all(dump);
}

TEST(Vq7Sim, RefusesArgumentsItDoesNotKnow) {
  // An unreadable fault ends vq7sim with status 2 and names the fault on stderr.
  const Finished r = RunToEnd({T7_BIN_DIR "/vq7sim", "--fault", "explode"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown fault 'explode'"), std::string::npos) << r.err;
}

class Vq7Call : public ::testing::Test {
 protected:
  void SetUp() override {
    SimOptions options;
    options.key = "call key";
    sim_ = std::make_unique<PosSimulator>(options);
    sim_->Start();
    // The request file name carries the process id, and each test writes it fresh with a 321-byte
    // SimFill request.
    requestFile_ = ::testing::TempDir() + "vq7call_request_" + std::to_string(::getpid()) + ".xml";
    std::ofstream(requestFile_) << Request("SimFill", R"(Size="321")");
  }
  void TearDown() override {
    sim_->Stop();
    std::remove(requestFile_.c_str());
  }
  std::unique_ptr<PosSimulator> sim_;
  std::string requestFile_;
};

TEST_F(Vq7Call, PrintsTheReplyForEachWayOfCalling) {
  // For each way of calling, vq7call must exit with 0 and print exactly the reply the simulator
  // journaled last.
  for (const char* via : {"stream", "file", "two"}) {
    const Finished r = RunToEnd({T7_BIN_DIR "/vq7call", "--key", "call key", "--via", via, sim_->Address(), requestFile_});
    EXPECT_EQ(r.status, 0) << via << ": " << r.err;
    EXPECT_EQ(r.out, sim_->Exchanges().back().reply) << via;
  }
}

TEST_F(Vq7Call, ReportsATransportFailureAndBadArguments) {
  // RefusingPort gives an address where connections are refused. vq7call then exits with 1 and
  // reports the error text shown.
  const RefusingPort closed;
  const Finished refused = RunToEnd({T7_BIN_DIR "/vq7call", closed.Address(), requestFile_});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("Error=10061 Connection refused"), std::string::npos) << refused.err;
  // A missing request file argument counts as a bad argument, status 2. A non-numeric port fails
  // with 1 and names the bad value.
  EXPECT_EQ(RunToEnd({T7_BIN_DIR "/vq7call", sim_->Address()}).status, 2);
  const Finished badPort = RunToEnd({T7_BIN_DIR "/vq7call", "127.0.0.1:abc", requestFile_});
  EXPECT_EQ(badPort.status, 1);
  EXPECT_NE(badPort.err.find("'abc' is not a valid integer value"), std::string::npos) << badPort.err;
}

// vq7order's requests as a strict POS server reads them: one declaration each, every one a well-formed document.
TEST(Vq7Order, SendsOnlyWellFormedRequests) {
  SimOptions options;
  options.dataFile = kDemo;
  options.key = "order key";
  PosSimulator sim(options);
  sim.Start();
  poswire::PosClient client(sim.Address(), {"order key"});
  std::string reply, error;
  // An order is created first at table 5, so vq7order has something to list.
  const std::string create =
      R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="CreateOrder"><Order TableCode="5" )"
      R"(WaiterID="2001"><Guests><Guest GuestLabel="1"/></Guests></Order></VQ7CMD></VQ7Query>)";
  ASSERT_TRUE(client.Call(create, reply, error)) << error;
  ASSERT_NE(reply.find(R"(Status="Ok")"), std::string::npos) << reply;
  // Exchanges from before this point are skipped, so only vq7order's own requests are checked.
  const std::size_t before = sim.Exchanges().size();
  const Finished shown = RunToEnd({T7_BIN_DIR "/vq7order", "--all", "--waiter", "1", "--key", "order key", sim.Address()});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("table 5"), std::string::npos) << shown.out;
  // Stopping before reading the journal makes sure every vq7order request is in it.
  sim.Stop();
  const auto exchanges = sim.Exchanges();
  std::set<std::string> commands;
  for (std::size_t i = before; i < exchanges.size(); ++i) {
    std::string problem;
    EXPECT_TRUE(poswire::CheckXml(exchanges[i].request, problem)) << problem << ": " << exchanges[i].request;
    commands.insert(exchanges[i].command);
  }
  // vq7order must have sent exactly these three kinds of command.
  EXPECT_EQ(commands, (std::set<std::string>{"GetOrderList", "GetRefData", "GetOrder"}));
}

}  // namespace
