// The UDP version responder of the order server.
#include "server/foundation/VersionResponder.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/os/SocketError.h"
#include "server/foundation/Listener.h"
#include "server/foundation/Log.h"

namespace {

constexpr int kReceiveTimeoutMs = 500;
constexpr auto kPauseBetweenProbes = std::chrono::milliseconds(100);

std::unique_ptr<TVerInfoThread> g_verInfoThread;

}  // namespace

bool TVerInfoThread::Start() {
  if (FPort < 0 || FPort > 65535) {
    SaveMessage("Version responder: UDP port " + std::to_string(FPort) + " is out of range; no version answers");
    return false;
  }
  m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_socket < 0) {
    SaveMessage("Version responder: cannot open a UDP socket" + os::SocketErrorText(os::LastSocketError()));
    return false;
  }
  timeval timeout{0, kReceiveTimeoutMs * 1000};
  ::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address;
  GetAnySockAddrIn(FPort, address);
  if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    SaveMessage("Version responder: cannot bind UDP port " + std::to_string(FPort) +
                os::SocketErrorText(os::LastSocketError()));
    ::close(m_socket);
    m_socket = -1;
    return false;
  }
  socklen_t size = sizeof address;
  if (::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    m_boundPort = ntohs(address.sin_port);
  m_thread = std::thread(&TVerInfoThread::Execute, this);
  return true;
}

void TVerInfoThread::Execute() {
  static constexpr unsigned char kAnswer[2] = {7, 0};
  while (!m_stop) {
    unsigned char probe[2];
    sockaddr_in sender{};
    socklen_t senderSize = sizeof sender;
    // MSG_TRUNC makes the call return the datagram's real length: one longer than the two-byte buffer counts as a
    // failed receive and gets no answer.
    const ssize_t n = ::recvfrom(m_socket, probe, sizeof probe, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender),
                                 &senderSize);
    if (n >= 1 && n <= 2)
      ::sendto(m_socket, kAnswer, sizeof kAnswer, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sender), senderSize);
    std::this_thread::sleep_for(kPauseBetweenProbes);
  }
}

void TVerInfoThread::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_socket >= 0) ::close(m_socket);
  m_socket = -1;
}

void StartVerThread(int Port) {
  g_verInfoThread = std::make_unique<TVerInfoThread>(Port);
  if (!g_verInfoThread->Start()) g_verInfoThread.reset();
}

void StopVerThread() { g_verInfoThread.reset(); }
