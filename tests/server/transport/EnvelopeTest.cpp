// Writing POS requests (every value escaped) and judging POS replies, alone and through the simulator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include <pugixml.hpp>

#include "server/foundation/ErrorComments.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "server/foundation/VQ7Envelope.h"
#include "sim/pos/PosSimulator.h"
#include "server/transport/WireServer.h"
#include "TestNames.h"

namespace {

// One escaping case: the text given to XmlEscape and the exact text it must return. The name
// becomes the test's name and its printed form.
struct EscapeCase {
  const char* name;
  std::string input;
  std::string escaped;
};
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class Escape : public ::testing::TestWithParam<EscapeCase> {};

// XmlEscape must return exactly the expected bytes. Comparing whole strings catches both an escape
// that is missing and one that is added twice.
TEST_P(Escape, TurnsTextIntoSafeXml) { EXPECT_EQ(XmlEscape(GetParam().input), GetParam().escaped); }

// Tab, LF and CR become numeric character references, so an XML parser cannot turn them into plain
// spaces when it normalizes an attribute value. The control characters \x01, \x1F, \x7F and NUL
// are dropped; the length 9 is given explicitly so that the NUL and the "e" after it stay in the
// input. In BrokenUtf8Replaced, the lead byte \xC3 followed by "(" gives one replacement sequence,
// and the cut-off tail \xE2\x82 gives two, one for each byte.
const EscapeCase kEscapes[] = {
    {"Plain", "Table 12", "Table 12"},
    {"Markup", R"(<a href="x">'&'</a>)", "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;"},
    {"LineBreaksAndTabs", "a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
    {"ControlCharactersDropped", std::string("a\x01" "b\x1F" "c\x7F" "d\0e", 9), "abcde"},
    {"Utf8Kept", "Ragoût de bœuf – 5 €", "Ragoût de bœuf – 5 €"},
    {"BrokenUtf8Replaced", "a\xC3(b\xE2\x82", "a\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"NonCharacterReplaced", "x\xEF\xBF\xBEy", "x\xEF\xBF\xBDy"},
};

// The fourth argument names each instance after its case, so a failure reads as
// Texts/Escape.TurnsTextIntoSafeXml/Markup and not by index.
INSTANTIATE_TEST_SUITE_P(Texts, Escape, ::testing::ValuesIn(kEscapes),
                         [](const auto& info) { return std::string(info.param.name); });

// With no children, the command is written as an empty element that carries its attributes in the
// order they were added. The declaration uses lower-case "utf-8" by default.
TEST(VQ7Request, WritesTheEnvelopeAroundTheCommand) {
  VQ7Request request("GetWaiterList");
  request.Attr("Table", "12").Attr("RegisteredOnly", "1");
  EXPECT_EQ(request.Xml(),
            R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetWaiterList" Table="12" )"
            R"(RegisteredOnly="1"/></VQ7Query>)");
}

TEST(VQ7Request, WritesChildrenWithEitherEndOfAnEmptyElement) {
  // Encoding::Upper changes only the declaration, to "UTF-8".
  VQ7Request request("GetEmployeeInfo", VQ7Request::Encoding::Upper);
  // Once the command has a child, VQ7CMD gets a separate end tag. Close() ends Waiter with "/>",
  // and Close(EmptyEnd::Blank) ends Station with " />".
  request.Open("Waiter").Attr("code", 5).Close();
  request.Open("Station").Attr("id", "7").Close(VQ7Request::EmptyEnd::Blank);
  EXPECT_EQ(request.Xml(),
            R"(<?xml version="1.0" encoding="UTF-8"?><VQ7Query><VQ7CMD CMD="GetEmployeeInfo">)"
            R"(<Waiter code="5"/><Station id="7" /></VQ7CMD></VQ7Query>)");
}

TEST(VQ7Request, WritesNestedContentAndFixedMarkup) {
  VQ7Request request("CreateOrder");
  // The int64_t overload has to write 9000000000 in full, because the value does not fit in 32
  // bits.
  request.Open("Order").Attr("TableCode", "3").Attr("WaiterID", int64_t{9000000000});
  // Text is escaped just as attribute values are, so "<Smith>" reaches the wire as entities.
  request.Open("Guest").Text("Mr. <Smith>").Close();
  // Markup is inserted without escaping. Order is never closed explicitly: Xml() still closes it,
  // then VQ7CMD, then VQ7Query, as the expected string shows.
  request.Markup("<Station code=\"1\"/>");
  EXPECT_EQ(request.Xml(),
            R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="CreateOrder"><Order TableCode="3" )"
            R"(WaiterID="9000000000"><Guest>Mr. &lt;Smith&gt;</Guest><Station code="1"/></Order></VQ7CMD>)"
            R"(</VQ7Query>)");
}

TEST(VQ7Request, AFixedRequestIsSentAsWritten) {
  constexpr const char* kText =
      R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="Kurses" OnlyActive = "1"/></VQ7Query>)";
  // Fixed keeps the text unchanged, including the spaces around "=" in OnlyActive = "1".
  // Rebuilding the text would not reproduce those spaces.
  const VQ7Request request = VQ7Request::Fixed(
      R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="Kurses" OnlyActive = "1"/></VQ7Query>)");
  EXPECT_EQ(request.Xml(), kText);
}

TEST(VQ7Request, RefusesAnAttributeAfterContent) {
  VQ7Request request("X");
  request.Open("A").Text("t");
  // Once an element has text, an attribute can no longer be placed in its start tag, so Attr
  // throws std::logic_error instead of writing invalid XML.
  EXPECT_THROW(request.Attr("late", "1"), std::logic_error);
}

// Each parameter is a value meant to close a quote, an element or the whole query. The test checks
// this by parsing the result, not by comparing strings.
class Injection : public ::testing::TestWithParam<std::string> {};

TEST_P(Injection, AValueNeverChangesWhatTheRequestSays) {
  const std::string& value = GetParam();
  VQ7Request request("GetWaiterList");
  // The same hostile value goes into an attribute and into text content, so both escaping paths
  // are tested.
  request.Attr("Table", value).Attr("RegisteredOnly", "1").Open("Note").Text(value).Close();
  pugi::xml_document doc;
  const std::string xml = request.Xml();
  // pugixml has to accept the output. If it does not, the assertion prints the XML that was
  // produced.
  ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
  const pugi::xml_node query = doc.document_element();
  EXPECT_STREQ(query.name(), "VQ7Query");
  // A value that opened a second VQ7CMD or VQ7Query would raise these child counts above 1.
  ASSERT_EQ(std::distance(query.children().begin(), query.children().end()), 1);
  const pugi::xml_node cmd = query.child("VQ7CMD");
  EXPECT_STREQ(cmd.attribute("CMD").value(), "GetWaiterList");
  EXPECT_STREQ(cmd.attribute("RegisteredOnly").value(), "1");
  // CMD, Table and RegisteredOnly are the only attributes. A value such as 1" RegisteredOnly="0
  // would add an attribute or change RegisteredOnly.
  EXPECT_EQ(std::distance(cmd.attributes().begin(), cmd.attributes().end()), 3);
  EXPECT_EQ(cmd.attribute("Table").value(), value);
  EXPECT_EQ(std::string(cmd.child("Note").text().get()), value);
  EXPECT_EQ(std::distance(cmd.children().begin(), cmd.children().end()), 1);
}

// testnames::ByPrint builds the test names from the hostile strings themselves.
INSTANTIATE_TEST_SUITE_P(HostileValues, Injection,
                         ::testing::Values(R"(1" RegisteredOnly="0)", R"(1"/><VQ7CMD CMD="CloseVisit" Visit="5)",
                                           "</VQ7CMD></VQ7Query><VQ7Query>", "<!-- x -->", "&amp; &lt;",
                                           "]]><![CDATA[", "line one\nline two\ttab\r", "'single' \"double\""),
                         testnames::ByPrint{});

// --- replies ---

class ReplyTest : public ::testing::Test {
 protected:
  // The operator comment list is global. It is cleared under its own mutex after every test, so a
  // comment added by one test cannot change what ErrorForWaiter returns in the next.
  void TearDown() override {
    std::lock_guard<std::mutex> lock(g_csErrroList);
    g_ErrroList.Clear();
  }
  // Registers the operator's comment for a POS error number, under the same mutex that guards the
  // global list.
  static void AddComment(uint32_t number, const std::string& comment) {
    std::lock_guard<std::mutex> lock(g_csErrroList);
    g_ErrroList.Add(number, comment);
  }
};

TEST_F(ReplyTest, AnOkReplyIsOk) {
  VQ7Reply reply;
  ASSERT_TRUE(reply.Load(R"(<?xml version="1.0" encoding="utf-8"?><VQ7QueryResult Status="Ok"><Waiters/></VQ7QueryResult>)"));
  EXPECT_TRUE(reply.IsQueryResult());
  EXPECT_TRUE(reply.IsOk());
  EXPECT_FALSE(reply.HasErrorText());
  EXPECT_TRUE(reply.Root().child("Waiters"));
}

struct JudgeCase {
  const char* name;
  const char* text;
  bool loaded;
  bool ok;
  const char* status;
  const char* errorText;
  int32_t errorN;  // -1: none
  // The text expected from ErrorForWaiter: the registered comment for the error number if one
  // exists, otherwise ErrorText.
  const char* forWaiter;
};
void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.name; }

// The fixture is combined with the parameter interface, so every judging case gets the
// comment-list cleanup from ReplyTest.
class ReplyJudging : public ReplyTest, public ::testing::WithParamInterface<JudgeCase> {};

TEST_P(ReplyJudging, ReadsStatusErrorTextNumberAndComment) {
  // Only number 17 has a comment, so ErrorWithComment and ErrorWithoutComment (number 18) give
  // different results from ErrorForWaiter.
  AddComment(17, "The table is busy: ask the manager");
  const JudgeCase& c = GetParam();
  VQ7Reply reply;
  EXPECT_EQ(reply.Load(c.text), c.loaded);
  EXPECT_EQ(reply.IsOk(), c.ok);
  EXPECT_EQ(reply.Status(), c.status);
  EXPECT_EQ(reply.ErrorText(), c.errorText);
  EXPECT_EQ(reply.ErrorN().value_or(-1), c.errorN);
  EXPECT_EQ(reply.ErrorForWaiter(), c.forWaiter);
}

// NumberNotANumber shows that "x17" gives no number rather than 17. OkOnAnotherRoot shows that
// Status is still read from any root, but IsOk also requires VQ7QueryResult. NotXml (a start tag
// that is never closed) and Empty fail to load and leave every field empty.
const JudgeCase kJudgeCases[] = {
    {"ErrorWithComment", R"(<VQ7QueryResult Status="Error" ErrorText="Locked" VQ7ErrorN="17"/>)", true, false,
     "Error", "Locked", 17, "The table is busy: ask the manager"},
    {"ErrorWithoutComment", R"(<VQ7QueryResult Status="Error" ErrorText="Locked" VQ7ErrorN="18"/>)", true, false,
     "Error", "Locked", 18, "Locked"},
    {"ErrorWithoutNumber", R"(<VQ7QueryResult Status="Error" ErrorText="Gone"/>)", true, false, "Error", "Gone", -1,
     "Gone"},
    {"NumberNotANumber", R"(<VQ7QueryResult Status="Error" ErrorText="Odd" VQ7ErrorN="x17"/>)", true, false, "Error",
     "Odd", -1, "Odd"},
    {"OkOnAnotherRoot", R"(<Something Status="Ok"/>)", true, false, "Ok", "", -1, ""},
    {"StatusIsCaseSensitive", R"(<VQ7QueryResult Status="OK"/>)", true, false, "OK", "", -1, ""},
    {"NotXml", "<VQ7QueryResult Status=\"Ok\">", false, false, "", "", -1, ""},
    {"Empty", "", false, false, "", "", -1, ""},
};

INSTANTIATE_TEST_SUITE_P(Replies, ReplyJudging, ::testing::ValuesIn(kJudgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplyTest, AReplyInASingleByteCodePageIsReadAsUtf8) {
  VQ7Reply reply;
  // "Стол" in CP1251.
  ASSERT_TRUE(reply.Load("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
                         "<VQ7QueryResult Status=\"Error\" ErrorText=\"\xD1\xF2\xEE\xEB\"/>"));
  // Load converts the declared single-byte encoding, so ErrorText comes back as UTF-8.
  EXPECT_EQ(reply.ErrorText(), "Стол");
}

// --- through the transport to the simulator ---

class EnvelopeCallTest : public ReplyTest {
 protected:
  // The simulator gets a key and demo data, and the global POS settings are pointed at its address
  // with the same key. VQ7Call reads its target from these settings.
  void SetUp() override {
    simpos::SimOptions options;
    options.key = "envelope key";
    options.dataFile = T7_DEMO_DATA "/restaurant.xml";
    sim_ = std::make_unique<simpos::PosSimulator>(options);
    sim_->Start();
    g_VQ7SERV.sServIP = sim_->Address();
    g_VQ7SERV.sServPWD = "envelope key";
    // The receive timeout is shortened for the test. TearDown restores the value 300.
    g_VQ7SERV.iRecvTimeout = 20;
  }
  void TearDown() override {
    // Pooled connections are closed before the simulator stops. None of them then points at a port
    // that is gone when the next test starts.
    CloseConnects();
    sim_->Stop();
    g_VQ7SERV.sServIP.clear();
    g_VQ7SERV.sServPWD.clear();
    g_VQ7SERV.iRecvTimeout = 300;
    ReplyTest::TearDown();
  }
  std::unique_ptr<simpos::PosSimulator> sim_;
};

TEST_F(EnvelopeCallTest, AnErrorStatusComesBackWithTheOperatorsComment) {
  AddComment(17, "Ask the manager");
  // The injected fault makes the simulator answer once with error number 17 and the text "Table is
  // locked", as the assertions below show.
  sim_->InjectFault("error*1=17 Table is locked");
  VQ7Reply reply;
  std::string error;
  // VQ7Call returns true because the exchange itself worked. The POS error shows up only in the
  // reply.
  ASSERT_TRUE(VQ7Call(VQ7Request("GetWaiterList").Attr("Table", "1").Xml(), reply, error)) << error;
  EXPECT_FALSE(reply.IsOk());
  EXPECT_EQ(reply.ErrorText(), "Table is locked");
  EXPECT_EQ(reply.ErrorForWaiter(), "Ask the manager");
}

TEST_F(EnvelopeCallTest, AnUnknownCommandIsAnErrorReply) {
  VQ7Reply reply;
  std::string error;
  std::string text;
  // VQ7Call2 also hands back the raw reply text. The last line checks it against what the
  // simulator recorded as sent.
  ASSERT_TRUE(VQ7Call2(VQ7Request("NoSuchCommand").Xml(), reply, error, &text)) << error;
  EXPECT_TRUE(reply.IsQueryResult());
  EXPECT_FALSE(reply.IsOk());
  EXPECT_EQ(reply.ErrorText(), "Unknown command: NoSuchCommand");
  EXPECT_EQ(reply.ErrorN(), simpos::SimErrorUnknownCommand);
  EXPECT_EQ(text, sim_->Exchanges().back().reply);
}

TEST_F(EnvelopeCallTest, TheServerSeesTheValueExactlyAsGiven) {
  // This value would close the Table attribute and start a CloseVisit command if it were not
  // escaped.
  const std::string hostile = R"(7" RegisteredOnly="0"/><VQ7CMD CMD="CloseVisit)";
  VQ7Reply reply;
  std::string error;
  ASSERT_TRUE(VQ7Call(VQ7Request("GetWaiterList").Attr("Table", hostile).Xml(), reply, error)) << error;
  pugi::xml_document seen;
  // The check works on the request exactly as the simulator received it. Parsing it there proves
  // the escaping survives the transport.
  ASSERT_TRUE(seen.load_string(sim_->Exchanges().back().request.c_str()));
  EXPECT_EQ(std::string(seen.child("VQ7Query").child("VQ7CMD").attribute("Table").value()), hostile);
  // The simulator still saw a single GetWaiterList command, not CloseVisit.
  EXPECT_EQ(sim_->Exchanges().back().command, "GetWaiterList");
}

TEST_F(EnvelopeCallTest, TheReplyToAFileIsLoaded) {
  // The process id in the file name keeps test runs that happen at the same time from writing to
  // the same reply file.
  const std::string path = ::testing::TempDir() + "envelope_reply_" + std::to_string(::getpid()) + ".xml";
  VQ7Reply reply;
  std::string error;
  ASSERT_TRUE(VQ7CallToFile(VQ7Request("SimFill").Attr("Size", 400).Xml(), path, reply, error)) << error;
  EXPECT_TRUE(reply.IsOk());
  EXPECT_TRUE(reply.Root().child("Fill"));
  std::remove(path.c_str());
}

TEST_F(EnvelopeCallTest, ATransportFailureLeavesTheReplyUnloaded) {
  const RefusingPort closed;
  g_VQ7SERV.sServIP = closed.Address();
  VQ7Reply reply;
  // The reply is loaded beforehand, so the check below proves that a failed call unloads it and
  // leaves no stale result.
  reply.Load(R"(<VQ7QueryResult Status="Ok"/>)");
  std::string error;
  EXPECT_FALSE(VQ7Call(VQ7Request("GetWaiterList").Xml(), reply, error));
  EXPECT_FALSE(reply.Loaded());
  // Only the prefix is compared. rfind(..., 0) == 0 checks that the error starts with the step and
  // the socket error number.
  EXPECT_EQ(error.rfind("connect 127.0.0.1. Error=10061", 0), 0u) << error;
}

}  // namespace
