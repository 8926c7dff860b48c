// Waiter information, rights, messages and the message sound.
#include "server/refdata/WaiterInfo.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/refdata/RefLockScope.h"
#include "server/refdata/RefReply.h"
#include "server/refdata/VQ7info.h"

namespace waiterrequest {

// A fixed request text, sent through VQ7Call2 without going through VQ7Request.
const char* const kRegisteredWaiters =
    R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetWaiterList" RegisteredOnly="1"/></VQ7Query>)";

std::string EmployeeInfo(const std::string& code) {
  VQ7Request request("GetEmployeeInfo");
  request.Open("Waiter").Attr("code", code).Close(VQ7Request::EmptyEnd::Tight);
  request.Open("Station");
  // The station is named by id when sStationID is set, otherwise by code.
  if (!g_VQ7SERV.sStationID.empty())
    request.Attr("id", g_VQ7SERV.sStationID);
  else
    request.Attr("code", g_VQ7SERV.sStationCode);
  request.Close(VQ7Request::EmptyEnd::Blank);
  return request.Xml();
}

std::string WaiterMessages(int32_t waiterId) {
  VQ7Request request("GetWaiterMessages", VQ7Request::Encoding::Upper);
  // The numeric waiter id is sent as the Waiter's code attribute.
  request.Open("Waiter").Attr("code", waiterId).Close(VQ7Request::EmptyEnd::Tight);
  return request.Xml();
}

std::string DeleteMessages(const std::vector<int32_t>& ids) {
  VQ7Request request("DelWaiterMessages", VQ7Request::Encoding::Upper);
  // One Message element is added per id. MessagesDelivered never calls this with an empty vector.
  for (const int32_t id : ids) request.Open("Message").Attr("id", id).Close(VQ7Request::EmptyEnd::Tight);
  return request.Xml();
}

}  // namespace waiterrequest

namespace {

struct TRightBit {
  int32_t id;
  int word;
  int32_t value;
};

// The handhelds' rights words: each POS right identifier is one bit of word 0 or 1.
constexpr TRightBit kRights[] = {
    {203, 0, 1},          {207, 0, 2},          {208, 0, 4},          {211, 0, 8},        {212, 0, 16},
    {215, 0, 32},         {216, 0, 64},         {217, 0, 128},        {225, 0, 256},      {243, 0, 512},
    {301, 0, 1024},       {305, 0, 2048},       {308, 0, 4096},       {319, 0, 8192},     {320, 0, 16384},
    {408, 0, 32768},      {409, 0, 65536},      {415, 0, 131072},     {416, 0, 262144},   {417, 0, 524288},
    {420, 0, 1048576},    {421, 0, 2097152},    {432, 0, 4194304},    {435, 0, 8388608},  {440, 0, 16777216},
    {441, 0, 33554432},   {446, 0, 67108864},   {461, 0, 134217728},  {462, 1, 1},        {464, 1, 2},
    {465, 1, 4},          {481, 1, 8},          {485, 1, 16},         {487, 1, 32},       {232, 1, 64},
    {422, 1, 128},        {436, 1, 256},        {482, 1, 512},        {480, 1, 1024},
};

// A POS reply kept in TMP under the system's name for it: written there by the transport and loaded.
bool CallToTmp(const std::string& request, const std::string& replyName, VQ7Reply& reply, std::string& error) {
  // The reply name is made into a single safe path component, capped at 200, under TMP.
  return VQ7CallToFile(request, os::MapPath("TMP\\" + os::SafeComponent(replyName, 200)), reply, error);
}


// A null node never matches.
bool Named(const pugi::xml_node& node, const char* name) { return node && std::strcmp(node.name(), name) == 0; }

// The integer `id` attribute of a child; false when it has none or it is not a number.
bool ChildId(const pugi::xml_node& child, int32_t& id) {
  const pugi::xml_attribute attr = child.attribute("id");
  // False when the attribute is missing or TryDecimal rejects its text.
  return attr && TryDecimal(attr.value(), id);
}

// Takes the rights and tables of a GetEmployeeInfo reply into the waiter.
void TakeEmployeeInfo(const pugi::xml_node& root, TVQ7PersonalItem& waiter) {
  for (const pugi::xml_node& part : root.children()) {
    if (Named(part, "OpRights")) {
      // The first four rights words are zeroed before the rights are rebuilt. Rights not listed in
      // kRights add nothing. When the reply has no OpRights or Tables part, that part of the
      // waiter keeps its previous values.
      std::fill(waiter.Operations.begin(), waiter.Operations.begin() + 4, 0);
      for (const pugi::xml_node& right : part.children()) {
        int32_t id = 0;
        if (ChildId(right, id)) AddRight(waiter.Operations, id);
      }
    } else if (Named(part, "Tables")) {
      waiter.TableCount = 0;
      for (const pugi::xml_node& table : part.children()) {
        // At most kWaiterTableSlots tables are kept. A child without a numeric id is skipped and
        // takes no slot.
        if (waiter.TableCount >= kWaiterTableSlots) break;
        int32_t id = 0;
        if (ChildId(table, id)) waiter.Tables[static_cast<std::size_t>(waiter.TableCount++)] = id;
      }
    }
  }
}

// Fetches the waiter's messages into the shared list; those not known yet are new. The caller holds g_vq7CS.
void FetchMessages(int32_t waiterId) {
  const std::string request = waiterrequest::WaiterMessages(waiterId);
  SaveVQ7XML("TMP\\CallForWaiterMessages", request, 0);
  VQ7Reply reply;
  std::string error;
  if (!CallToTmp(request, "waitermessages.xml", reply, error)) {
    SaveMessage(R"(Error: CallVQ7XMLRPC on CMD="GetWaiterMessages": )" + error);
    return;
  }
  // A reply whose status is not "Ok" adds nothing and logs nothing.
  if (reply.Status() != "Ok") return;
  for (const pugi::xml_node& message : reply.Root().children("Message")) {
    int32_t id = 0;
    if (!message.attribute("id")) continue;
    int32_t param = 0;
    // A message with no id attribute was skipped silently above. Here, an id or param that is not
    // a number is logged. A missing param counts as "0".
    if (!ChildId(message, id) || !TryDecimal(message.attribute("param").as_string("0"), param)) {
      SaveMessage(std::string("Error: waiter message ") + message.attribute("id").value() +
                  " skipped: its id or param is not a number");
      continue;
    }
    // Ids already in the list are skipped, so a message already marked delivered does not become
    // new again.
    if (g_VQ7Messages.GetByIdent(id)) continue;
    TVQ7MessageItem* item = g_VQ7Messages.Add();
    item->WaiterID = waiterId;
    item->MsgID = id;
    item->Text = message.attribute("text").value();
    item->MsgType = message.attribute("messageType").value();
    item->MsgParam = param;
    item->NewMsg = true;
  }
}

// Every message type is sent as 0; the handhelds know no other.
int32_t MsgTypeToInt(const std::string&) { return 0; }

}  // namespace

bool RightBit(int32_t rightId, int& word, int32_t& value) {
  // This is a linear search over kRights. For an unknown id it returns false and leaves the outs
  // untouched.
  for (const TRightBit& r : kRights) {
    if (r.id != rightId) continue;
    word = r.word;
    value = r.value;
    return true;
  }
  return false;
}

void AddRight(std::array<int32_t, kWaiterRightsWords>& words, int32_t rightId) {
  int word = 0;
  int32_t value = 0;
  // The right's value is added into its word. For example, right 207 adds 2 to word 0. An unknown
  // right changes nothing.
  if (RightBit(rightId, word, value)) words[static_cast<std::size_t>(word)] += value;
}

// Returns the same fixed mask whatever the input.
std::string MaskWaiterCode(std::string_view) { return "***"; }

bool TestWaiterRegistration(const std::string& code, std::string* failure) {
  std::string ignored;
  std::string& why = failure != nullptr ? *failure : ignored;
  why.clear();
  // g_vq7CS stays held for the whole POS call.
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  SaveVQ7XML("TMP\\GetRegWaiterList", waiterrequest::kRegisteredWaiters, 0);
  VQ7Reply reply;
  std::string error;
  std::string replyText;
  if (!VQ7Call2(waiterrequest::kRegisteredWaiters, reply, error, &replyText)) {
    SaveMessage(R"(Error: CallVQ7XMLRPC2 on CMD="GetWaiterList": )" + error);
    why = "the POS server could not be asked for the registered waiters: " + error;
    return false;
  }
  // The saved reply text is cut at the first NUL. When there is none, find gives npos and substr
  // keeps the whole text.
  SaveVQ7XML("TMP\\GetRegWaiterListRes", replyText.substr(0, replyText.find('\0')), 0);
  if (!reply.IsQueryResult()) {
    why = "the POS server's answer to GetWaiterList cannot be read";
    return false;
  }
  if (!reply.IsOk()) {
    why = "the POS server refused GetWaiterList: " + (reply.HasErrorText() ? reply.ErrorText() : reply.Status());
    return false;
  }
  const pugi::xml_node waiters = reply.Root().first_child();
  // A reply without a Waiters list, or a code that is not listed, returns false with `why` left
  // empty. GetWaiterInfo relies on that empty text to answer "Unregistered".
  if (!Named(waiters, "Waiters")) return false;
  for (const pugi::xml_node& waiter : waiters.children())
    if (code == waiter.attribute("Code").value()) return true;
  return false;
}

bool GetWaiterInfo(const std::string& code, int32_t& id, std::string& name, std::size_t maxName,
                   std::string* failure) {
  std::string ignored;
  std::string& why = failure != nullptr ? *failure : ignored;
  why.clear();
  name = "Unknown";
  TRefLockScope scope("GetWaiterInfo");
  TVQ7PersonalItem* waiter = g_VQ7PersonalList.GetByCode(code);
  if (!waiter) {
    id = 0;
    name.clear();
    return false;
  }
  // Example: the code is known locally but absent from the registered list, so `why` is empty and
  // the name becomes "Unregistered". When the POS call itself failed, `why` holds the reason and
  // the name is empty.
  if (!TestWaiterRegistration(waiter->Code, &why)) {
    id = 0;
    name = why.empty() ? "Unregistered" : "";
    return false;
  }
  id = waiter->Ident;
  // The name is cut to maxName bytes by CutBytes.
  name = CutBytes(waiter->Name, maxName);

  const std::string request = waiterrequest::EmployeeInfo(waiter->Code);
  VQ7Reply reply;
  std::string error;
  if (!CallToTmp(request, "personalinfo" + waiter->Code + ".xml", reply, error)) {
    SaveMessage(R"(Error: CallVQ7XMLRPC on CMD="GetEmployeeInfo")");
    // Failing to fetch the employee info still reports success with the id and name. The waiter's
    // rights and tables keep their earlier values.
    return true;
  }
  // The rights and tables are written into the shared staff item, for GetWaiterRights to read
  // later.
  TakeEmployeeInfo(reply.Root(), *waiter);
  return true;
}

bool GetWaiterRights(const std::string& code, std::array<int32_t, 3>& rights, int32_t& tableCount, int32_t* tables) {
  TRefLockScope scope("GetWaiterRights");
  // tableCount is both input and output: it comes in as the room in `tables` and goes out as the
  // number filled. A negative room counts as 0.
  rights = {0, 0, 0};
  const int32_t room = std::max(tableCount, 0);
  if (tables) std::fill(tables, tables + room, 0);
  const TVQ7PersonalItem* waiter = g_VQ7PersonalList.GetByCode(code);
  if (!waiter) {
    tableCount = 0;
    return false;
  }
  // Only the first three rights words are handed out.
  std::copy_n(waiter->Operations.begin(), 3, rights.begin());
  // Example: with room 5 and a waiter holding 8 tables (within kWaiterTableSlots), 5 are filled. A
  // null `tables` gives 0.
  tableCount = tables ? std::min(room, std::clamp(waiter->TableCount, 0, kWaiterTableSlots)) : 0;
  for (int32_t i = 0; i < tableCount; ++i) {
    const TVQ7HallPlanTable* table = g_VQ7HallPlans.GetTableByIdent(waiter->Tables[static_cast<std::size_t>(i)]);
    // Each table ident is mapped to its hall-plan table's code, read as a decimal. A table missing
    // from the plans gives 0.
    tables[i] = table ? DecimalValue(table->Code, "table code") : 0;
  }
  return true;
}

std::string ReadWaiterMessage(int32_t waiterId, std::vector<int32_t>& carried) {
  carried.clear();
  TRefLockScope scope("ReadWaiterMessage");
  FetchMessages(waiterId);
  // The text is "MSGS:" followed by one "id:type:param:text\n\r" per new message. Messages stay
  // new until MessagesDelivered marks them.
  std::string text = "MSGS:";
  for (const TVQ7MessageItem& message : g_VQ7Messages) {
    // The list holds every waiter's messages; a waiter is given only their own.
    if (!message.NewMsg || message.WaiterID != waiterId) continue;
    text += std::to_string(message.MsgID) + ":" + std::to_string(MsgTypeToInt(message.MsgType)) + ":" +
            std::to_string(message.MsgParam) + ":" + message.Text + "\n\r";
    carried.push_back(message.MsgID);
  }
  return text;
}

void MessagesDelivered(const std::vector<int32_t>& carried) {
  // With no ids there is nothing to mark and no deletion request is sent.
  if (carried.empty()) return;
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  for (const int32_t id : carried)
    if (TVQ7MessageItem* message = g_VQ7Messages.GetByIdent(id)) message->NewMsg = false;
  VQ7Reply reply;
  std::string error;
  // The outcome is not judged: a message left on the POS server is not delivered again while the server runs.
  if (!CallToTmp(waiterrequest::DeleteMessages(carried), "deletedwaitermessages.xml", reply, error))
    SaveMessage(R"(Error: CallVQ7XMLRPC on CMD="DelWaiterMessages": )" + error);
}

void VQ7GetWaiterMessages(TDatagramBuffer& dg, int32_t& length, int32_t& length2, std::function<void()>& afterSent) {
  // afterSent is set only when messages were carried, so the caller runs it after sending the
  // reply. For a waiter code that no waiter has, the reply is just "MSGS:".
  afterSent = nullptr;
  const std::string code = DatagramWaiterNum(dg.Header());
  const int32_t waiterId = DecimalValue(code, "waiter code");
  std::string text = "MSGS:";
  bool known = false;
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    // The lock is held only for the lookup; ReadWaiterMessage then sets up its own lock scope.
    known = g_VQ7PersonalList.GetByCode(code) != nullptr;
  }
  if (known) {
    std::vector<int32_t> carried;
    text = ReadWaiterMessage(waiterId, carried);
    if (!carried.empty()) afterSent = [carried] { MessagesDelivered(carried); };
  } else {
    SaveMessage("Warning: MSGS for a waiter code that no waiter has; no messages asked for");
  }
  dg.SetReplyText(text);
  TDatagramHeader& header = dg.Header();
  // CurrLength is the body length: the full datagram minus the header. Both length outputs get the
  // full length.
  header.CurrLength = header.FullLength - static_cast<int32_t>(DATAGRAM_HEADER_SIZE);
  SetDatagramCommand(header, "MSGS");
  length = length2 = header.FullLength;
}

std::string SoundFilePath(std::string_view requested) {
  // Everything up to the last slash or backslash is dropped, so "a/b\c.wav" becomes "c.wav" before
  // it is made safe and placed under kSoundsFolder.
  const std::size_t cut = requested.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? requested : requested.substr(cut + 1);
  return os::MapPath(std::string(kSoundsFolder) + "\\" + os::SafeComponent(name, 200));
}

void VQ7GetMessagesSound(TDatagramBuffer& dg, int32_t& length, int32_t& length2) {
  TRefLockScope scope("VQ7GetMessagesSound");
  std::string requested = dg.DataText();
  // The requested name is capped at 255 characters before the path is built.
  if (requested.size() > 255) requested.resize(255);
  std::string answer;
  const std::string path = SoundFilePath(requested);
  std::error_code ec;
  std::ifstream in;
  // The error_code overload does not throw. A missing path or a directory leaves the stream closed
  // and gives "ERR:1".
  if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
  if (!in.is_open()) {
    answer = "ERR:1";
  } else {
    // At most kMaxSoundFile bytes are read. An empty file gives "ERR:2", and a file of
    // kMaxSoundFile bytes or more gives "ERR:3".
    answer.resize(kMaxSoundFile);
    in.read(answer.data(), static_cast<std::streamsize>(kMaxSoundFile));
    answer.resize(static_cast<std::size_t>(in.gcount()));
    if (answer.empty()) answer = "ERR:2";
    else if (answer.size() == kMaxSoundFile) answer = "ERR:3";
  }
  std::string data(4, '\0');
  const auto count = static_cast<int32_t>(answer.size());
  // A 4-byte count in host byte order precedes the bytes. Error texts are counted the same way, so
  // "ERR:1" gets a count of 5.
  std::memcpy(data.data(), &count, 4);
  data += answer;
  dg.SetReplyBytes(data.data(), data.size());
  length = length2 = dg.Header().FullLength;
}
