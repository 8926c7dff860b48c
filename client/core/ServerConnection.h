// One exchange with the order server over a TCP connection of its own: connect, take the greeting, send one
// request datagram, receive one answer, and for some commands send END.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Datagram.h"
#include "client/core/ClientSettings.h"
#include "platform/os/Clock.h"
#include "platform/os/Socket.h"

// Error codes of CTcpClient (m_iError).
enum : int {
  TCP_ERR_NONE = 0,
  TCP_ERR_STARTUP = 1,   // the socket library could not be started
  TCP_ERR_SOCKET = 2,    // the socket could not be created
  TCP_ERR_RESOLVE = 3,   // the server name could not be resolved
  TCP_ERR_CONNECT = 4,   // the connection failed or took too long
  TCP_ERR_GREETING = 6,  // the greeting was refused
  TCP_ERR_SEND = 7,      // sending failed
  TCP_ERR_RECEIVE = 8,   // receiving failed, timed out, or the answer was faulty
};

// States of CServerConnection (m_iState).
enum : int {
  CONN_STATE_NONE = 0,
  CONN_STATE_HANDED_OVER = 1,
  CONN_STATE_CONNECT_FAILED = 2,
  CONN_STATE_SEND_FAILED = 3,
};

inline constexpr std::size_t TCP_RECEIVE_BUFFER = 350000;
// The largest answer a server sends: the big menu packet.
inline constexpr std::size_t TCP_MAX_ANSWER = sizeof(TDatagramBig);
// Offsets in the stored answer block: its length word, then the datagram.
inline constexpr std::size_t ANSWER_DATAGRAM_OFFSET = 4;
inline constexpr std::size_t ANSWER_SEQ_OFFSET = ANSWER_DATAGRAM_OFFSET + 17;   // 21
inline constexpr std::size_t ANSWER_DATA_OFFSET = ANSWER_DATAGRAM_OFFSET + 30;  // 34

// A request is in progress (connecting or sending) and the request watchdog guards it.
extern std::atomic<bool> g_bRequestInProgress;
// A connection object exists; the link monitor sends no echo meanwhile.
bool ConnectionObjectExists();

class CTcpClient {
 public:
  CTcpClient();
  virtual ~CTcpClient();
  CTcpClient(const CTcpClient&) = delete;
  CTcpClient& operator=(const CTcpClient&) = delete;

  // Called with the receive buffer and the stored length once an answer is stored; does nothing here.
  virtual void OnReceive(const char* buffer, int storedLength) {}
  virtual void OnIdle() {}

  // Connects and takes the greeting; 1 when connected, 0 otherwise (m_iError set).
  int Connect();
  // Sends all bytes; 1 on success, 0 otherwise (socket closed, m_iError 7).
  int Send(const void* bytes, std::size_t length);
  // Receives one answer datagram into the stored answer, the whole of it within TIMES ST seconds however it is
  // cut into pieces; 1 on success, 0 otherwise (socket closed, m_iError 8).
  int Receive();
  // Closes the socket; clears the connected flag and the error code.
  void Close();

  // Thread-safe: makes a pending connect, send or wait fail at once, and every later one (the request watchdog's
  // closing of the socket).
  void Abort();

  // The stored answer block: its length word (L + 5), the answer datagram of L bytes, a zero. Null when none.
  const char* StoredAnswer() const { return m_Answer.empty() ? nullptr : m_Answer.data(); }
  int StoredLength() const { return static_cast<int>(m_Answer.size()); }
  // The answer datagram's parts (0 or empty when there is no answer).
  const TDatagramHeader* AnswerHeader() const;
  std::uint8_t AnswerSeq() const;
  std::uint16_t AnswerProtocolNo() const;
  std::string AnswerCommand() const;
  // The answer's data, followed by a zero, and its length (FullLength - 30).
  const char* AnswerData() const;
  std::size_t AnswerDataLength() const;
  // An error answer: bit 7 of the status byte is set (a refusal carries 133).
  bool IsErrorAnswer() const { return (AnswerSeq() & 0x80) != 0; }
  // The server's refusal of the connection (NOCOM): it serves as many from this address as it may.
  bool IsRefusal() const { return IsErrorAnswer() && AnswerCommand() == "NOCOM"; }

  int m_iError = TCP_ERR_NONE;
  // The socket layer's text of the last failure ("recv. Error=10060 Connection timed out"), for the log.
  std::string m_sErrorText;
  std::string m_sServerAddress;  // dotted IPv4 or a host name, at most 127 characters
  int m_iPort = DEFAULT_SERVER_PORT;
  bool m_bConnected = false;

 protected:
  bool HasSocket() const;
  void Fail(int error, const os::NetError& why);
  void FreeAnswer();
  os::Socket m_Socket;
  os::SocketCancel m_Cancel;  // fired by the watchdog; wakes every wait of this connection

 private:
  bool ConnectSocket(const os::NetAddress& address);

  std::vector<char> m_Answer;
};

// The connection of one exchange: a value its owner (the session's exchange) creates and lets go. It never deletes
// itself and never calls back into the session; a failed step shows in its results and its state, and the exchange
// tells the session that the connection was lost.
class CServerConnection : public CTcpClient {
 public:
  CServerConnection();
  ~CServerConnection() override;

  // Hands the request datagram over and sends it; 1 when sent. The packet becomes the connection's. On failure the
  // socket is closed and m_iState says which step failed.
  int Request(std::vector<char> packet);
  // Sends the pending request; 1 when sent. On failure ends the exchange (SendEndAndClose).
  int SendPending();
  // Sends END and closes the socket; the connection stays the owner's to let go.
  void SendEndAndClose();

  os::DateTime m_RequestTime;
  bool m_bInProgress = false;
  std::vector<char> m_Pending;
  int m_iState = CONN_STATE_NONE;

  // How long a connect or a send may take before the watchdog ends it (8 seconds; tests shorten it).
  static std::atomic<int> s_WatchdogMs;

 private:
  // Runs the request watchdog over one connect or send: started with the object, stopped and joined with it.
  class TWatchdog;
};

// A request datagram as the client builds it: zero-filled header, FullLength 30 + data size, CurrLength and Seq 5
// for the commands that carry them (LMN325, SYNC, HLLST, HLPOS, HLIMG, END), the waiter code for those that carry
// it (MSGS, LMN325, SYNC, HLLST, HLPOS, HLIMG), the protocol number, then the data as given (a text includes its
// terminating zero).
std::vector<char> MakeRequestPacket(std::string_view command, std::string_view data, std::string_view waiterCode);
// The text data of a request with its terminating zero, as most commands send it.
std::vector<char> MakeTextRequest(std::string_view command, std::string_view text, std::string_view waiterCode);
