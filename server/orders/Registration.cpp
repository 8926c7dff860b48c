// Waiter registration, and where the reference services join the command table.
#include "server/orders/Registration.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/os/Clock.h"
#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/orders/Dispatcher.h"
#include "server/refdata/HallPlans.h"
#include "server/refdata/MenuPackets.h"
#include "server/refdata/RefLists.h"
#include "server/refdata/RefreshThread.h"
#include "server/refdata/WaiterInfo.h"

namespace {

struct TRegistration {
  bool found = false;
  std::string code;
  std::string name;
  std::optional<std::string> settings;  // the settings text, carriage returns removed
  std::string failure;                   // why the waiter could not be checked; empty when the check was made
};

// The settings file for the code: the code's own ("<code>_7.xml") when it exists, else [CFGXML] 7.
std::optional<std::string> SettingsFilePath(const std::string& code) {
  std::error_code ec;
  const std::string own = os::MapPath(os::SafeComponent(code + "_7.xml"));
  if (std::filesystem::is_regular_file(own, ec)) return own;
  if (!g_WBX.sCFG_XML_7.empty()) {
    const std::string common = os::MapPath(g_WBX.sCFG_XML_7);
    if (std::filesystem::is_regular_file(common, ec)) return common;
  }
  return std::nullopt;
}

std::optional<std::string> ReadSettingsText(const std::string& code) {
  const std::optional<std::string> path = SettingsFilePath(code);
  std::ifstream in;
  if (path) in.open(*path, std::ios::binary);
  if (!in.is_open()) {
    SaveMessage("Call VQ7Registrize error: unable to read xml settings file ");
    return std::nullopt;
  }
  std::string bytes(kMaxSettingsFile + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kMaxSettingsFile) {
    SaveMessage("Call VQ7Registrize error: settings file size is more 8192");
    return std::nullopt;
  }
  std::erase(bytes, '\r');
  return bytes;
}

// Steps 2 to 5: who the waiter is, and the settings to send.
TRegistration Register(TDatagramBuffer& dg) {
  TRegistration r;
  const std::string data = dg.DataText();
  if (data.empty() || data[0] != '7') return r;
  r.code = CutChars(std::string_view(data).substr(1), kRegistrationCodeLen);
  // Only a request that reaches the code's terminator asks for the settings.
  if (dg.Header().FullLength > static_cast<int32_t>(DATAGRAM_HEADER_SIZE + 1 + r.code.size()))
    r.settings = ReadSettingsText(r.code);
  if (g_WBX.sExpDir.empty()) {
    // The halls are loaded for the order service; a failure there does not keep a waiter from logging in.
    try {
      ReadPlans();
    } catch (const std::exception& e) {
      SaveMessage(std::string("Error: hall plans: ") + e.what());
    }
  }
  int32_t id = 0;
  r.found = GetWaiterInfo(r.code, id, r.name, kRegistrationNameBytes, &r.failure);
  return r;
}

// The answer text without its terminating zero; `shownCode` stands in line 2 (the code, or its mask for the log).
std::string AnswerText(const TRegistration& r, const os::DateTime& now, const std::string& shownCode) {
  std::string text;
  auto line = [&text](const std::string& value) {
    text += value;
    text += '\n';
  };
  line(r.found ? "2" : "0");
  line(r.found ? shownCode : "0000");
  line(r.name);
  if (r.found) line(g_PAYOFF.bPayOffActive ? "1" : "0");
  line("TIME");
  for (const int part : {now.year, now.month, now.day, now.hour, now.minute}) line(std::to_string(part));
  line(g_WBX.sExpDir.empty() ? "0" : "2");
  if (r.settings) {
    text += *r.settings;
    text += "\n\r";
  } else {
    text += '\r';
  }
  return text;
}

}  // namespace

void VQ7Registrize(int32_t flag, TDatagramBuffer& dg, int32_t& length, int32_t& length2) {
  const bool logging = g_LOG.bPersQuery;
  const std::string waiterNum = DatagramWaiterNum(dg.Header());
  if (logging)
    SaveMessage(waiterNum.empty() ? "Call VQ7Registrize" : "Call VQ7Registrize " + MaskWaiterCode(waiterNum));
  // One reading of the clock for the date and the time, so they never straddle midnight.
  const os::DateTime now = os::Now();

  TRegistration r;
  try {
    r = Register(dg);
  } catch (const std::exception& e) {
    r = TRegistration{};
    r.failure = e.what();
  }
  if (!r.failure.empty()) {
    // Neither "unknown" nor "unregistered" would be true: the handheld gets an error answer, which it shows as no
    // answer from the cash server, and the log says why.
    SaveMessage("Registrize: the waiter could not be checked: " + r.failure);
    dg.SetReplyText("ERR:" + r.failure);
    dg.Header().Seq = DATAGRAM_SEQ_REFUSED;
    length = length2 = dg.Header().FullLength;
    return;
  }
  if (logging)
    SaveMessage(r.found ? "Password was tested: OK."
                        : "Password " + MaskWaiterCode(r.code) + " was tested: failed.");
  const std::string answer = AnswerText(r, now, r.code);
  if (logging) SaveMessage("Registrize info: " + AnswerText(r, now, MaskWaiterCode(r.code)));

  dg.SetReplyText(answer);
  if (r.found) SetDatagramWaiterNum(dg.Header(), r.code);
  length = length2 = dg.Header().FullLength;
  if (logging) SaveMessage("Call TPellowWork.Registrize OK");
}

namespace {

// A command handler over a service that writes its answer into the datagram and reports two lengths.
template <class Service>
TCommandHandler Answer(Service service) {
  return [service](TSessionRequest& r) {
    int32_t length = 0;
    int32_t length2 = 0;
    service(r.Buffer(), length, length2);
  };
}

}  // namespace

void RegisterRefServiceHandlers() {
  SetReadPlansHook(ReadPlans);

  for (const char* command : {"REGIS", "REGISM", "REGISE"})
    RegisterHandler(command, Answer([](TDatagramBuffer& dg, int32_t& l, int32_t& l2) { VQ7Registrize(0, dg, l, l2); }));

  auto menu = [](int32_t version, int32_t priceFlag) {
    return Answer([version, priceFlag](TDatagramBuffer& dg, int32_t& l, int32_t& l2) {
      VQ7CreateMenuInfo32(version, dg, l, priceFlag, l2);
    });
  };
  RegisterHandler("LMNU32", menu(4, 0));
  RegisterHandler("LMN325", menu(5, 0));
  RegisterHandler("LMNU33", menu(5, 1));
  RegisterHandler("LMNUBG", Answer(VQ7CreateMenuInfoBig));

  RegisterHandler("HLLST", Answer(VQ7GetHallList));
  RegisterHandler("HLPOS", Answer(VQ7GetHallPosList));
  RegisterHandler("HLIMG", Answer([](TDatagramBuffer& dg, int32_t& l, int32_t& l2) { VQ7GetHallImagePage(0, dg, l, l2); }));
  RegisterHandler("HLIMGJ", Answer([](TDatagramBuffer& dg, int32_t& l, int32_t& l2) { VQ7GetHallImagePage(1, dg, l, l2); }));

  RegisterHandler("MSGS", [](TSessionRequest& r) {
    int32_t length = 0;
    int32_t length2 = 0;
    std::function<void()> afterSent;
    VQ7GetWaiterMessages(r.Buffer(), length, length2, afterSent);
    // The messages are deleted on the POS server only once the handheld has them.
    if (afterSent) r.AfterReplySent(std::move(afterSent));
  });
  RegisterHandler("MSGSND", Answer(VQ7GetMessagesSound));
}
