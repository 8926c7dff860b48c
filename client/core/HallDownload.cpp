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

// The download itself; false when a request failed.
bool DownloadHallPlans(CWaiterSession& session, CHallPlans& plans) {
  std::string list;
  if (!HallExchange(session, "HLLST", {}, list)) return false;
  // The server's index of each plan the session holds: plans are kept once per name, and the server is asked
  // by its own index whatever names came before.
  std::vector<int> serverIndex;
  const std::vector<std::u16string> names = ReadHallList(list);
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (FindPlanByName(plans, names[index])) continue;
    plans.emplace_back(names[index]);
    serverIndex.push_back(static_cast<int>(index));
  }
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (!plans[i].positions.empty()) continue;
    std::string positions;
    if (!HallExchange(session, "HLPOS", std::to_string(serverIndex[i]), positions)) return false;
    ReadHallPositions(positions, plans[i]);
  }
  ReadPlansFileQuick(plans);
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (plans[i].IsNullPlan() || plans[i].HasPicture()) continue;
    if (!FetchPicture(session, serverIndex[i], plans[i])) return false;
  }
  SavePlansFile(plans);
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
  if (!plans.empty()) return 1;
  m_pConnection.reset();
  if (DownloadHallPlans(*this, plans)) return 1;
  // Plans half downloaded would count as held from now on: the next synchronisation starts again instead.
  plans.clear();
  return 0;
}

void CWaiterSession::ListPlanTables(std::vector<std::u16string>& codes, std::vector<std::u16string>& names) const {
  for (const CHallPlan& plan : *m_pHallPlans) {
    for (const CPlanTablePos& pos : plan.positions) {
      codes.emplace_back(WideView(pos.code));
      names.emplace_back(WideView(pos.name));
    }
  }
}
