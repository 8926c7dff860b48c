// The UDP version responder: answers every probe of one or two bytes with the two bytes 7 and 0, so a tool on the
// network can tell that a release 7 order server listens there, and a handheld that may not send ICMP echo can
// watch its link without costing the server a session.
#pragma once

#include <atomic>
#include <thread>

#include "platform/os/Socket.h"

class TVerInfoThread {
 public:
  explicit TVerInfoThread(int port) : FPort(port) {}
  ~TVerInfoThread() { Stop(); }
  TVerInfoThread(const TVerInfoThread&) = delete;
  TVerInfoThread& operator=(const TVerInfoThread&) = delete;

  // Opens and binds the socket on the calling thread (so the caller knows at once whether it listens; a failure is
  // logged), then answers on a thread of its own. False when the socket could not be opened or bound.
  bool Start();
  // Tells the thread to stop and waits for it.
  void Stop();
  // The UDP port actually bound (the socket library picks one when FPort is 0).
  int BoundPort() const { return m_boundPort; }

 private:
  void Execute();

  int FPort;
  os::Socket m_socket;
  int m_boundPort = 0;
  os::SocketCancel m_stop;
  std::thread m_thread;
};

// Starts the process's one responder on Port; it runs until StopVerThread() at the end of the process.
void StartVerThread(int Port);
void StopVerThread();
