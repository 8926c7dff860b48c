// The link monitor's state, its thread and the echo test.
#include "client/core/LinkMonitor.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "client/core/ClientSettings.h"
#include "client/core/Log.h"
#include "client/core/ServerConnection.h"
#include "client/core/TextFile.h"
#include "platform/os/Socket.h"

namespace {

constexpr int kEchoTimeoutMs = 500;
constexpr std::size_t kTargetMax = 19;

struct TMonitor {
  std::mutex lock;  // guards everything below
  std::condition_variable wake;
  TLinkMonitorConfig config;
  int linkState = 1;
  bool stop = false;
  std::thread thread;
  LinkProbeFactory factory;
};

TMonitor& Monitor() {
  static TMonitor monitor;
  return monitor;
}

std::unique_ptr<ILinkProbe> MakeProbe() {
  LinkProbeFactory factory;
  {
    std::lock_guard<std::mutex> hold(Monitor().lock);
    factory = Monitor().factory;
  }
  auto port = static_cast<std::uint16_t>(g_Settings.SERV.PORT);
  return factory ? factory(port) : MakeBestLinkProbe(port);
}

// A whole-number attribute (its plain decimal reading, as the settings reader's), or nothing when it is missing.
std::optional<int> ReadAttribute(const CTagScanner& scanner, int index) {
  char value[20] = {};
  if (!scanner.GetAttribute(index, value, sizeof value)) return std::nullopt;
  return static_cast<int>(std::clamp<long>(std::strtol(value, nullptr, 10), INT_MIN, INT_MAX));
}

bool Stopping() {
  std::lock_guard<std::mutex> hold(Monitor().lock);
  return Monitor().stop;
}

void MonitorThread() {
  TMonitor& m = Monitor();
  for (;;) {
    TLinkMonitorConfig config;
    {
      std::lock_guard<std::mutex> hold(m.lock);
      if (m.stop) return;
      config = m.config;
    }
    SetLinkState(PingServer(config.target) == 0 ? 1 : 0);
    std::unique_lock<std::mutex> hold(m.lock);
    m.wake.wait_for(hold, std::chrono::milliseconds(config.periodMs), [&] { return m.stop; });
    if (m.stop) return;
  }
}

}  // namespace

TLinkMonitorConfig ReadLinkMonitorConfig(const std::string& serverAddress) {
  TLinkMonitorConfig config;
  config.target = serverAddress.substr(0, kTargetMax);
  CFileBuffer file(SettingsFilePath(SETTINGS_FILE_NAME));
  static const char kNames[3][CTagScanner::kNameSize] = {"IP", "WaitTime", "TryNumber"};
  CTagScanner scanner(&file, "PING", kNames, 3);
  if (!scanner.ElementExtent()) return config;
  char ip[kTargetMax + 1] = {};
  // An empty address is no target: the server stays the one tested.
  if (scanner.GetAttribute(0, ip, sizeof ip) && ip[0]) config.target = ip;
  if (const std::optional<int> tenths = ReadAttribute(scanner, 1)) config.periodMs = PingWaitTimeMs(*tenths);
  if (const std::optional<int> tries = ReadAttribute(scanner, 2)) config.tries = *tries;
  return config;
}

void StartLinkMonitor(const std::string& serverAddress) { StartLinkMonitor(ReadLinkMonitorConfig(serverAddress)); }

void StartLinkMonitor(const TLinkMonitorConfig& config) {
  StopLinkMonitor();
  TMonitor& m = Monitor();
  {
    std::lock_guard<std::mutex> hold(m.lock);
    m.config = config;
    m.linkState = 1;
    m.stop = false;
  }
  if (config.periodMs == 0) {
    LogMessage("Link monitor off", LOG_PING);
    return;
  }
  const std::unique_ptr<ILinkProbe> probe = MakeProbe();
  const std::string server = g_Settings.SERV.IP;
  std::string aim = config.target;
  if (probe->AsksTheServer() && config.target != server) {
    aim = server + " (the order server: PING IP " + config.target + " has no version responder to answer it)";
  }
  LogMessage("Link monitor: " + probe->Describe() + " of " + aim, LOG_PING);
  m.thread = std::thread(MonitorThread);
}

void StopLinkMonitor() {
  TMonitor& m = Monitor();
  {
    std::lock_guard<std::mutex> hold(m.lock);
    m.stop = true;
  }
  m.wake.notify_all();
  if (m.thread.joinable()) m.thread.join();
}

int IsServerReachable() {
  std::lock_guard<std::mutex> hold(Monitor().lock);
  return Monitor().config.periodMs == 0 ? 1 : Monitor().linkState;
}

int SetLinkState(int state) {
  std::lock_guard<std::mutex> hold(Monitor().lock);
  int previous = Monitor().linkState;
  Monitor().linkState = state;
  return previous;
}

int PingServer(const std::string& target) {
  int tries = 0;
  {
    std::lock_guard<std::mutex> hold(Monitor().lock);
    // A request's connection is open: it tells more than an echo would, so the state stays as it is.
    if (ConnectionObjectExists()) return Monitor().linkState == 1 ? 0 : 1;
    tries = Monitor().config.tries;
  }
  std::unique_ptr<ILinkProbe> probe = MakeProbe();
  // Only the order server has the responder that the version probe asks, whatever other address the settings
  // name: asked elsewhere it could never answer, and the log-in would stay hidden.
  const std::string aim = probe->AsksTheServer() ? g_Settings.SERV.IP.Get() : target;
  // A dotted address as it stands, a name by its first IPv4 address; anything else is no target.
  os::NetAddress resolved;
  if (!os::ResolveIPv4(aim, 0, resolved)) return -1;
  const std::string address = resolved.Dotted();
  if (!probe->Open()) return -2;
  int result = 1;
  // A stop ends the tries: however many the settings ask for, the program's end does not wait for them.
  for (int i = 0; i < tries && result != 0 && !Stopping(); ++i) {
    if (probe->Try(address, kEchoTimeoutMs)) result = 0;
    else std::this_thread::yield();
  }
  if (result != 0) LogMessage("ping error", LOG_PING);
  probe->Close();
  return result;
}

void SetLinkProbeFactory(LinkProbeFactory factory) {
  std::lock_guard<std::mutex> hold(Monitor().lock);
  Monitor().factory = std::move(factory);
}
