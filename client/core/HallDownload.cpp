// The hall plan download: the plan names (HLLST), each plan's table positions (HLPOS) and pictures in pages
// (HLIMG), kept in the session and in the plan cache of \TEMP\.
#include <cstring>
#include <string>

#include "client/core/Commands.h"
#include "client/core/HallPlans.h"
#include "client/core/ServerConnection.h"
#include "client/core/TextUtil.h"

namespace {

constexpr std::size_t kHallPacketSize = 128;
constexpr std::size_t kPlanNameBytes = 79;
constexpr std::size_t kPositionTextMax = 79;
constexpr std::size_t kPositionCodeMax = 11;
constexpr std::uint32_t kPicturePage = 300000;
// Far beyond any hall picture; a larger size in page 0 is taken as a broken answer, not as an allocation to make.
constexpr std::uint32_t kPictureMax = 64u << 20;

// A hall request: 128 zero-filled bytes with FullLength and CurrLength 128, Seq 5, the waiter code and the text.
std::vector<char> HallRequest(std::string_view command, std::string_view text, const std::string& waiterCode) {
  std::string data(text);
  data.resize(kHallPacketSize - DATAGRAM_HEADER_SIZE, '\0');
  return MakeRequestPacket(command, data, waiterCode);
}

// One hall request on a connection of its own; the answer's data, or false (the connection is gone).
bool HallExchange(CWaiterSession& session, std::string_view command, std::string_view text, std::string& data) {
  session.m_pConnection.emplace();
  if (!session.m_pConnection->Request(HallRequest(command, text, session.m_WaiterCode))) {
    session.OnConnectionLost();
    return false;
  }
  session.m_LastRequestTime = os::Now();
  if (!session.m_pConnection->Receive()) {
    session.m_pConnection.reset();
    return false;
  }
  const CServerConnection& c = *session.m_pConnection;
  data.assign(c.AnswerData() ? c.AnswerData() : "", c.AnswerData() ? c.AnswerDataLength() : 0);
  session.m_pConnection.reset();
  return true;
}

std::u16string CutWide(std::string_view utf8, std::size_t max) { return Utf8ToWideString(utf8).substr(0, max); }

// The picture of the plan at the server's index `serverIndex`, page by page. False when a request failed (the
// download ends); true otherwise, the plan holding the picture only when every byte of it arrived.
bool FetchPicture(CWaiterSession& session, int serverIndex, CHallPlan& plan) {
  std::vector<std::uint8_t> picture;
  std::uint32_t size = 0;
  std::uint32_t received = 0;
  for (std::uint32_t page = 0;; ++page) {
    std::string data;
    if (!HallExchange(session, "HLIMG", std::to_string(serverIndex) + "." + std::to_string(page), data)) return false;
    std::string_view bytes = data;
    if (page == 0) {
      if (bytes.size() < 4) return true;
      std::memcpy(&size, bytes.data(), 4);
      bytes.remove_prefix(4);
      if (size == 0 || size > kPictureMax) return true;
      picture.resize(size);
    }
    std::uint64_t offset = std::uint64_t(page) * kPicturePage;
    if (offset >= size) break;
    // A page contributes what it should and what arrived, whichever is less.
    std::uint32_t expected = std::min<std::uint64_t>(kPicturePage, size - offset);
    std::uint32_t taken = std::min<std::uint32_t>(expected, static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(picture.data() + offset, bytes.data(), taken);
    received += taken;
    if (received >= size || taken < kPicturePage) break;
  }
  if (received == size) plan.picture = std::move(picture);
  return true;
}

}  // namespace

namespace {

// The plan list and each plan's table positions, into an empty vector; the server's index of each plan kept goes to
// serverIndex (plans are kept once per name, and the server is asked by its own index whatever names came before).
// False when a request failed.
bool DownloadPlanList(CWaiterSession& session, CHallPlans& plans, std::vector<int>& serverIndex) {
  std::string list;
  if (!HallExchange(session, "HLLST", {}, list)) return false;
  const std::vector<std::u16string> names = ReadHallList(list);
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (FindPlanByName(plans, names[index])) continue;
    plans.emplace_back(names[index]);
    serverIndex.push_back(static_cast<int>(index));
  }
  for (std::size_t i = 0; i < plans.size(); ++i) {
    std::string positions;
    if (!HallExchange(session, "HLPOS", std::to_string(serverIndex[i]), positions)) return false;
    ReadHallPositions(positions, plans[i]);
  }
  return true;
}

// The pictures: those the cache holds, the others from the server. False when a request failed.
bool FetchPictures(CWaiterSession& session, CHallPlans& plans, const std::vector<int>& serverIndex) {
  ReadPlansFileQuick(plans);
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (plans[i].IsNullPlan() || plans[i].HasPicture()) continue;
    if (!FetchPicture(session, serverIndex[i], plans[i])) return false;
  }
  return true;
}

bool SamePosition(const CPlanTablePos& a, const CPlanTablePos& b) {
  return a.left == b.left && a.top == b.top && WideView(a.name) == WideView(b.name) &&
         WideView(a.text) == WideView(b.text) && WideView(a.code) == WideView(b.code);
}

// The same plans in the same order, each with the same table positions and its picture. The pictures themselves
// are not compared (the server never changes a plan's picture while it runs), but one that is missing, as when it
// arrived cut, counts as a difference: the plans are then fetched again, and that picture with them.
bool SamePlans(const CHallPlans& held, const CHallPlans& server) {
  if (held.size() != server.size()) return false;
  for (std::size_t i = 0; i < held.size(); ++i) {
    const CHallPlan& a = held[i];
    const CHallPlan& b = server[i];
    if (a.Name() != b.Name() || a.positions.size() != b.positions.size()) return false;
    if (!a.IsNullPlan() && !a.HasPicture()) return false;
    for (std::size_t j = 0; j < a.positions.size(); ++j) {
      if (!SamePosition(a.positions[j], b.positions[j])) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::u16string> ReadHallList(std::string_view list) {
  std::vector<std::u16string> names;
  list = list.substr(0, list.find('\r'));
  for (std::size_t lf; (lf = list.find('\n')) != std::string_view::npos; list.remove_prefix(lf + 1))
    names.push_back(Utf8ToWideString(list.substr(0, std::min(lf, kPlanNameBytes))));
  return names;
}

void ReadHallPositions(std::string_view data, CHallPlan& plan) {
  data = data.substr(0, data.find('\0'));
  for (std::size_t end; (end = data.find('!')) != std::string_view::npos; data.remove_prefix(end + 1)) {
    std::string_view record = data.substr(0, end);
    std::string_view fields[5];
    for (int i = 0; i < 5; ++i) {
      std::size_t semicolon = i < 4 ? record.find(';') : record.size();
      if (semicolon == std::string_view::npos) break;
      fields[i] = record.substr(0, semicolon);
      record.remove_prefix(std::min(record.size(), semicolon + 1));
    }
    CPlanTablePos pos;
    CopyWide(pos.text, 80, CutWide(fields[0], kPositionTextMax));
    CopyWide(pos.name, 80, CutWide(fields[1], kPositionTextMax));
    std::u16string code;
    for (char c : fields[2].substr(0, kPositionCodeMax)) code += static_cast<char16_t>(static_cast<unsigned char>(c));
    CopyWide(pos.code, 12, code);
    pos.left = std::atoi(std::string(fields[3]).c_str());
    pos.top = std::atoi(std::string(fields[4]).c_str());
    plan.positions.push_back(pos);
  }
}

int CWaiterSession::LoadHallPlans() {
  CHallPlans& plans = *m_pHallPlans;
  if (!plans.empty() && m_bHallPlansChecked) return 1;
  m_pConnection.reset();
  CHallPlans server;
  std::vector<int> serverIndex;
  // A failed download leaves the plans held as they were (none at all rather than half of them) and is tried
  // again by the next synchronisation.
  if (!DownloadPlanList(*this, server, serverIndex)) return 0;
  if (!plans.empty() && SamePlans(plans, server)) {
    m_bHallPlansChecked = 1;
    return 1;
  }
  if (!FetchPictures(*this, server, serverIndex)) return 0;
  SavePlansFile(server);
  m_bHallPlansChecked = 1;
  if (plans.empty()) {
    // Nothing shows plans while there are none: they are the session's at once.
    plans = std::move(server);
  } else {
    std::lock_guard<std::mutex> hold(m_RefreshedPlansLock);
    m_pRefreshedPlans = std::make_unique<CHallPlans>(std::move(server));
  }
  return 1;
}

bool CWaiterSession::TakeRefreshedPlans() {
  std::unique_ptr<CHallPlans> refreshed;
  {
    std::lock_guard<std::mutex> hold(m_RefreshedPlansLock);
    refreshed = std::move(m_pRefreshedPlans);
  }
  if (!refreshed) return false;
  m_pHallPlans = std::move(refreshed);
  return true;
}

void CWaiterSession::ListPlanTables(std::vector<std::u16string>& codes, std::vector<std::u16string>& names) const {
  for (const CHallPlan& plan : *m_pHallPlans) {
    for (const CPlanTablePos& pos : plan.positions) {
      codes.emplace_back(WideView(pos.code));
      names.emplace_back(WideView(pos.name));
    }
  }
}
