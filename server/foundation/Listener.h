// The handheld listener: accepts the handhelds' TCP connections, keeps the table of client addresses it serves, and
// runs a session per connection, or a short refusal for an address that no longer fits the table, each on a thread
// of its own from the pool of ready session threads.
#pragma once


#include <cstdint>
#include <string>

// The session run for every served connection (the handheld session thread of server/orders). It owns the socket
// and closes it with CloseCountedSocket before it returns.
using TSessionFunc = void (*)(int socket);

// Closes a session's socket. While the session runs, the listener looks at its socket to see whether its handheld
// has hung up; closing it here ends that first, so that the listener never looks at a number given meanwhile to
// another socket.
void CloseCountedSocket(int socket);

// Most client addresses the table serves; connections from further addresses are refused with NOCOM.
inline constexpr int kMaxConnectedIP = 255;
// The refusal thread's buffer, laid out as a handheld datagram.
inline constexpr std::size_t kConnectionLimitBufferSize = 70001;

// The address table: IPv4 addresses in network byte order as accept returns them. It only grows.
bool FindIPConnection(std::uint32_t ip);
// Appends the address while fewer than 255 are stored; false (and no change) when the table is full.
bool AddIPConnection(std::uint32_t ip);
int ConnectedIPCount();
// Empties the table and the session counter, as when the process starts.
void InitListenerState();

// Sessions started since the listener began.
int DataThreadCount();

// The pause before the session numbered `count` (counted from 1) starts, in milliseconds: [WBX] DTWT x 100 once
// `count` has reached [WBX] DTMC, none while DTWT is 0 or below.
int DataThreadPauseMs(int count);


// "a.b.c.d" of an address in network byte order.
std::string DottedAddress(std::uint32_t ip);

// Starts the listener thread; it runs for the life of the process. It waits until ReleaseListenPort() says the
// port (g_WBX.iPortNumber) is resolved, then binds it on every local address and accepts. When the socket cannot be
// opened, bound or made to listen, the reason is logged and the thread ends: no handheld is served until restart.
void CallListen(TSessionFunc session);
// Lets the listener read the port: called by the main window once it has resolved it.
void ReleaseListenPort();
// Stops the listener: no connection is accepted any more, and the thread has ended when this returns. Sessions that
// run go on (see EndOpenSessions of the session thread).
void StopListening();

// The listening port once the listener is up, 0 before and after a failure (for tests and the status line).
int ListeningPort();

// The refusal of a connection: greets with "Connected7", answers the first datagram with its own header turned into
// NOCOM (FullLength 30, Seq 133), waits for the client's next bytes or its close, and closes the socket; each wait
// at most the seconds given.
void RefuseConnection(int socket, int receiveSeconds, int sendSeconds);
// The refusal thread: greets with "Connected7", answers the first datagram with its own header turned into NOCOM
// (FullLength 30, Seq 133), waits for the client's next bytes or its close, and closes the socket.
void ConnectionLimit(int socket);
