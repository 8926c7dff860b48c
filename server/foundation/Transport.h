// The POS transport: one XML request in, one XML reply out, over pooled TCP connections with a handshake, LZW
// packing, keyed scrambling, replies in pieces, large replies spilled to a temporary file, and a fall-back to the
// old protocol.
//
// Every entry point returns non-zero on success and 0 on failure, with the failing step's name and the socket
// error in the caller's error buffer ("connect 10.0.0.5. Error=10061 Connection refused"). ErrorBufSize is the
// size of that buffer in bytes: the text is cut to ErrorBufSize - 1 bytes and zero-terminated; a null buffer or a
// size of 0 means no text. The buffer is emptied at the start of every call.
//
// Raised instead of reported: EConvertError for an address whose port is not a number, std::logic_error
// ("Assertion failure ...") for a scrambler pair that does not fit the connection's flags, and whatever the caller's
// own stream raises.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/Scrambler.h"
#include "common/Stream.h"
#include "server/foundation/TransportProtocol.h"

// A text that should have been a number and is not (the port part of a POS address).
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sets the process-wide scrambler key ([VQ7SERV] ServPWD; null or empty: no scrambling). Every caller sets the
// same configured key right before its call; an exchange uses the key in force when it starts.
void SetCryptKey(const char* Key);

// Sends RequestSize bytes of Request to AddressName ("host", "host:port"; port 2233 when none) and writes the reply
// into the file ResultFile, created anew (a path as it stands: the system's names such as "XMLs\\menutree.xml" go
// through os::MapPath first); a file that cannot be created fails with "Cannot create file " and the name.
// Versioned protocol first, the old one when that failed before the server confirmed the request and the address is
// not known to speak the versioned protocol.
int32_t CallVQ7XMLRPC(const char* AddressName, const char* Request, int32_t RequestSize, const char* ResultFile,
                      char* ErrorBuf, int32_t ErrorBufSize);

// The same, writing the reply into ResultStream at its position.
int32_t CallVQ7XMLRPCToStream(const char* AddressName, const char* Request, int32_t RequestSize, Stream* ResultStream,
                              char* ErrorBuf, int32_t ErrorBufSize);

// One exchange, no fall-back, with the two-pass scrambler (flags 0x42). RequestNum (may be null) goes into the
// header and receives the server's request number. The reply is written into Stream at its position; a HandleStream
// is written from position 0 through a 64 KB block cache and left positioned after what was written.
int32_t CallVQ7XMLRPC2(const char* AddressName, const char* ConnectName, const char* Request, int32_t RequestSize,
                       int32_t* RequestNum, Stream* Stream, char* ErrorBuf, int32_t ErrorBufSize);

// The protocol version (flags and 0x3F) of the connection pooled for AddressName, or -1 when none is pooled.
int32_t ConnectVersion(const char* AddressName);

// Closes every pooled connection and empties the pool. Runs by itself when the process ends.
void CloseConnects();

// The exchange itself. ReqType is always 1. DecodeProc descrambles reply pieces, EncodeProc scrambles the request
// block: the same function when Flags has bit 7, different ones otherwise.
int32_t InternalCallVQ7XMLRPC(int32_t Flags, int32_t ReqType, const char* AddressName, TScrambleProc DecodeProc,
                              TScrambleProc EncodeProc, int32_t ErrorBufSize, char* ErrorBuf, Stream* Stream,
                              int32_t* RequestNum, int32_t RequestSize, const char* Request, const char* ConnectID);

// Whether the calling thread's last exchange sent its whole request, so that the server may have run it whatever
// became of the reply. A caller whose request changes something reads the outcome back after a failure for which
// this is true, and never sends the request again blindly.
bool LastRequestWentOut();

// How many replies so far were buffered in a temporary file rather than memory. For tests.
int64_t TransportFileBufferedReplies();

// The time callers have spent so far in the socket calls of their exchanges (sending requests, waiting for and
// receiving replies), summed over all exchanges: the POS server's and the wire's share of the work. For benchmarks.
std::chrono::nanoseconds TransportWireTime();
