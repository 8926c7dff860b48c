// What the client command tests share: a device root of their own, the settings pointed at a server, a session
// with a logged-in waiter, and a status sink that records what the waiter would have seen.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/core/ClientSettings.h"
#include "client/core/LinkMonitor.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "platform/os/DeviceFiles.h"
#include "platform/os/Registry.h"

namespace commandstest {

// What the progress dialog would have shown.
class TStatusRecord : public IStatusSink {
 public:
  void ShowError(std::u16string_view text) override { Add(errors_, text); }
  void ShowInfo(std::u16string_view text) override { Add(infos_, text); }
  void SetLine(std::u16string_view text) override { Add(lines_, text); }
  void Close(int code) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (code == 0) ++closes_;
  }
  void Beep(EStatusBeep sound) override {
    std::lock_guard<std::mutex> hold(lock_);
    beeps_.push_back(sound);
  }
  int Beeps(EStatusBeep sound) const {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(std::count(beeps_.begin(), beeps_.end(), sound));
  }
  std::vector<std::string> Errors() const { return Get(errors_); }
  std::vector<std::string> Infos() const { return Get(infos_); }
  std::vector<std::string> Lines() const { return Get(lines_); }
  int Closes() const {
    std::lock_guard<std::mutex> hold(lock_);
    return closes_;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    errors_.clear();
    infos_.clear();
    lines_.clear();
    closes_ = 0;
    beeps_.clear();
  }

 private:
  void Add(std::vector<std::string>& to, std::u16string_view text) {
    std::lock_guard<std::mutex> hold(lock_);
    to.push_back(WideToUtf8String(text));
  }
  std::vector<std::string> Get(const std::vector<std::string>& from) const {
    std::lock_guard<std::mutex> hold(lock_);
    return from;
  }
  mutable std::mutex lock_;
  std::vector<std::string> errors_, infos_, lines_;
  int closes_ = 0;
  std::vector<EStatusBeep> beeps_;
};

// An order line as the handheld makes it, not yet sent.
inline COrderItem MakeLine(int kind, std::int32_t menuId, std::int32_t quantity, std::int32_t price = 0,
                           std::int32_t seat = 0, std::int32_t session = 0) {
  COrderItem line;
  line.kind = kind;
  line.menuId = menuId;
  line.quantity = quantity;
  line.price = price;
  line.seat = seat;
  line.courseSession = session;
  return line;
}

// The English text of a message index, as UTF-8.
inline std::string Message(int index) { return WideToUtf8String(GetString(index)); }

// What every client test sets up: a device root of its own, the settings pointed at a server, a session with a
// logged-in waiter, the link monitor off, and the status sink.
class TClientEnvironment {
 protected:
  void StartClient() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '_' : c;
    m_root = std::filesystem::temp_directory_path() / ("commands_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(m_root);
    ASSERT_TRUE(os::SetDeviceRoot(m_root.string()));
    os::SetRegistryFile((m_root / "Registry.reg").string());
    SetLanguageSlot(12);
    g_Settings = CClientSettings();
    g_Settings.SERV.IP = "127.0.0.1";
    g_Settings.LANG.Use = 12;  // English, also after a log-in reads the settings again
    g_Settings.TIMES.ST = 10;
    StartLinkMonitor(TLinkMonitorConfig{"127.0.0.1", 0, 3});
    SetStatusSink(&m_status);
    m_session = std::make_unique<CWaiterSession>();
    m_session->SetWaiterCode("1002");
    g_pSession = m_session.get();
  }
  void StopClient() {
    g_pSession = nullptr;
    m_session.reset();
    SetStatusSink(nullptr);
    StopLinkMonitor();
    os::SetDeviceRoot("");
    os::SetRegistryFile("");
    std::filesystem::remove_all(m_root);
  }

  void PointAt(std::uint16_t port) { g_Settings.SERV.PORT = port; }

  // A table of the working list, opened with the given identifiers.
  CTableOrder& OpenTable(int slot, const std::u16string& name, int visit, int order, int guests = 2) {
    CTableOrder& t = *m_session->m_pTables->At(slot);
    t.Reset();
    t.SetName(name);
    t.state = 2;
    t.visitId = visit;
    t.orderId = order;
    t.guests = guests;
    t.closedSeats.assign(static_cast<std::size_t>(guests), false);
    return t;
  }

  std::string DeviceFile(const std::string& name) const {
    std::ifstream in(m_root / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool DeviceFileExists(const std::string& name) const { return std::filesystem::exists(m_root / name); }

  std::filesystem::path m_root;
  TStatusRecord m_status;
  std::unique_ptr<CWaiterSession> m_session;
};

class TClientTest : public ::testing::Test, protected TClientEnvironment {
 protected:
  void SetUp() override { StartClient(); }
  void TearDown() override { StopClient(); }
};

}  // namespace commandstest
