// SYNC answers as a server might send them, whatever they hold: the check reads each without reading outside it,
// says why it refuses one, and passes on a good one up to its end record; a good answer is then applied to a working
// list that holds tables of the names answers use, as the bill exchange applies it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "client/core/Registration.h"
#include "client/core/Sync.h"
#include "client/core/TableList.h"
#include "client/core/WaiterSession.h"
#include "platform/os/DeviceFiles.h"

namespace {

CWaiterSession& Session() {
  static CWaiterSession* session = [] {
    const auto root = std::filesystem::temp_directory_path() / ("fuzz_sync_answer_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "TEMP");
    os::SetDeviceRoot(root.string());
    return new CWaiterSession;
  }();
  return *session;
}

void Hold(CTableList& tables, int slot, const char16_t* name, int state) {
  CTableOrder& t = *tables.At(slot);
  t.Reset();
  t.SetName(name);
  t.state = state;
  t.guests = 2;
  t.closedSeats.assign(2, false);
  COrderItem line;
  line.menuId = 1001;
  line.quantity = 1000;
  line.sent = 1;
  t.lines.push_back(line);
  t.storedLines = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TSyncAnswerCheck answer = CheckSyncAnswer(text);
  if (!answer.good) {
    if (answer.fault.empty()) std::abort();
    return 0;
  }
  if (answer.records.empty() || answer.records.back().substr(0, 2) != "$\n") std::abort();
  std::size_t length = 0;
  for (const std::string& record : answer.records) length += record.size();
  if (length > size) std::abort();

  CWaiterSession& s = Session();
  g_bDynamicTableList = size % 2;
  s.m_pTables->Clear();
  s.m_pTables->ResetAll();
  Hold(*s.m_pTables, 0, u"Table 5", 2);
  Hold(*s.m_pTables, 1, u"T1", 1);
  s.ParseSyncAnswer(answer.records);
  for (int i = 0; i < s.m_pTables->Size(); ++i) {
    const CTableOrder* t = s.m_pTables->At(i);
    if (t && t->state == 2 && t->storedLines > t->LineCount()) std::abort();
  }
  return 0;
}
