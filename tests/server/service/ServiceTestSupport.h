// Test helpers of the handheld's reference services: a program folder of its own (XMLs, TMP, Sounds and the log),
// the POS simulator in-process behind the real POS transport, and request datagrams in a session-sized buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Datagram.h"
#include "server/foundation/Transport.h"
#include "server/orders/Session.h"
#include "server/refdata/HallPlans.h"
#include "server/refdata/StationPrices.h"
#include "server/refdata/VQ7info.h"
#include "server/refdata/RefTestSupport.h"
#include "sim/pos/PosSimulator.h"

namespace servicetest {

inline constexpr const char* kKey = "service key";

// A request datagram in a buffer as large as the session's, zero-filled as the session leaves it.
class TRequestBuffer {
 public:
  TRequestBuffer() : m_bytes(kSessionBufferSize, '\0') {}

  // Command, waiter, data (followed by one zero byte when `terminate`), FullLength over what was written unless
  // given, protocol 158.
  TDatagramBuffer& Make(const std::string& command, const std::string& waiter, const std::string& data,
                        bool terminate = true, int32_t fullLength = -1) {
    std::fill(m_bytes.begin(), m_bytes.end(), '\0');
    TDatagramHeader& h = m_view.Header();
    SetDatagramCommand(h, command);
    SetDatagramWaiterNum(h, waiter);
    h.ProtocolNo = DATA_PROTOCOL_NO;
    h.CurrLength = 77;
    std::memcpy(m_view.Data(), data.data(), data.size());
    const auto written = static_cast<int32_t>(DATAGRAM_HEADER_SIZE + data.size() + (terminate ? 1 : 0));
    h.FullLength = fullLength >= 0 ? fullLength : written;
    return m_view;
  }
  TDatagramBuffer& View() { return m_view; }
  const TDatagramHeader& Header() const { return m_view.Header(); }
  // The data bytes that FullLength counts.
  std::string Data() const {
    return std::string(m_view.Data(), m_view.BoundedLength() - DATAGRAM_HEADER_SIZE);
  }
  std::string DataText() const { return m_view.Data(); }

 private:
  std::vector<char> m_bytes;
  TDatagramBuffer m_view{m_bytes.data(), m_bytes.size()};
};

// The reference-data fixture with the POS simulator serving `RestaurantXml()` (or the demo restaurant) through the
// real transport, and the folders TMP and Sounds.
class ServiceTest : public reftest::RefDataTest {
 protected:
  void SetUp() override {
    RefDataTest::SetUp();
    SetRefPosCall(nullptr);
    ResetHallPictureState();
    std::filesystem::create_directories(m_dir / "TMP");
    std::filesystem::create_directories(m_dir / "Sounds");
    simpos::SimOptions options;
    options.key = kKey;
    if (UseDemoRestaurant()) options.dataFile = T7_DEMO_DATA "/restaurant.xml";
    m_sim = std::make_unique<simpos::PosSimulator>(options);
    m_sim->Start();
    if (!UseDemoRestaurant()) LoadRestaurant(RestaurantXml());
    g_VQ7SERV.sServIP = m_sim->Address();
    g_VQ7SERV.sServPWD = kKey;
    g_VQ7SERV.sStationID = "15";
    g_VQ7SERV.iRecvTimeout = 20;
  }
  void TearDown() override {
    CloseConnects();
    m_sim->Stop();
    ResetHallPictureState();
    RefDataTest::TearDown();
  }

  virtual bool UseDemoRestaurant() const { return false; }
  virtual std::string RestaurantXml() const { return "<Restaurant/>"; }

  void LoadRestaurant(const std::string& xml) {
    auto lock = m_sim->LockRestaurant();
    m_sim->Restaurant().LoadText(xml);
  }

  // The CMD names the simulator was sent, in order.
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const auto& exchange : m_sim->Exchanges()) commands.push_back(exchange.command);
    return commands;
  }
  int CountCommand(const std::string& command) const {
    int n = 0;
    for (const auto& c : Commands()) n += c == command;
    return n;
  }
  // The requests sent with that CMD.
  std::vector<std::string> Requests(const std::string& command) const {
    std::vector<std::string> requests;
    for (const auto& exchange : m_sim->Exchanges())
      if (exchange.command == command) requests.push_back(exchange.request);
    return requests;
  }

  // The reference exchange over the real transport, failing like an unreachable POS server for the requests that
  // `down` picks.
  static PosCallFunc TransportUnless(std::function<bool(const std::string& request)> down) {
    return [down](const std::string& request, const std::string& file, std::string& error) {
      if (down(request)) {
        error = "connect. Error=10061 Connection refused";
        return false;
      }
      char errorBuf[256] = {};
      SetCryptKey(g_VQ7SERV.sServPWD.c_str());
      const bool ok = CallVQ7XMLRPC(g_VQ7SERV.sServIP.c_str(), request.data(), static_cast<int32_t>(request.size()),
                                    file.c_str(), errorBuf, sizeof errorBuf) != 0;
      error = errorBuf;
      return ok;
    };
  }

  // Puts a waiter into the shared staff list.
  static TVQ7PersonalItem* AddWaiter(int32_t ident, const std::string& code, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    TVQ7PersonalItem* w = g_VQ7PersonalList.Add();
    w->Ident = ident;
    w->Code = code;
    w->Name = name;
    w->Ptype = 'W';
    return w;
  }

  std::unique_ptr<simpos::PosSimulator> m_sim;
  TRequestBuffer m_request;
};

}  // namespace servicetest
