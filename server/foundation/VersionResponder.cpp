// The UDP version responder of the order server.
#include "server/foundation/VersionResponder.h"

#include <chrono>
#include <memory>
#include <string>

#include "server/foundation/Log.h"

namespace {

constexpr auto kPauseAfterJunk = std::chrono::milliseconds(100);

std::unique_ptr<TVerInfoThread> g_verInfoThread;

}  // namespace

bool TVerInfoThread::Start() {
  if (FPort < 0 || FPort > 65535) {
    SaveMessage("Version responder: UDP port " + std::to_string(FPort) + " is out of range; no version answers");
    return false;
  }
  const os::NetAddress at = os::NetAddress::Any(static_cast<std::uint16_t>(FPort));
  os::NetError err;
  m_socket = os::Socket::Udp(&at, &err);
  if (!m_socket.Valid()) {
    SaveMessage("Version responder: cannot bind UDP port " + std::to_string(FPort) + err.Text(""));
    return false;
  }
  m_boundPort = m_socket.LocalAddress().port;
  m_thread = std::thread(&TVerInfoThread::Execute, this);
  return true;
}

// Every handheld that may not send ICMP echo asks here about once a second, so a probe is answered at once; only a
// datagram that is no probe makes the responder pause, as a flood of junk should not keep it busy.
void TVerInfoThread::Execute() {
  static constexpr unsigned char kAnswer[2] = {7, 0};
  for (;;) {
    unsigned char probe[2];
    os::NetAddress sender;
    os::NetError err;
    // The datagram's whole length comes back: one longer than the two-byte buffer gets no answer.
    const long n = m_socket.RecvFrom(probe, sizeof probe, &sender, os::Deadline::Never(), &m_stop, &err);
    if (err.failure == os::NetFailure::Cancelled) return;
    if (n >= 1 && n <= 2)
      m_socket.SendTo(sender, kAnswer, sizeof kAnswer);
    else
      std::this_thread::sleep_for(kPauseAfterJunk);
  }
}

void TVerInfoThread::Stop() {
  m_stop.Cancel();
  if (m_thread.joinable()) m_thread.join();
  m_socket.Close();
}

void StartVerThread(int Port) {
  g_verInfoThread = std::make_unique<TVerInfoThread>(Port);
  if (!g_verInfoThread->Start()) g_verInfoThread.reset();
}

void StopVerThread() { g_verInfoThread.reset(); }
