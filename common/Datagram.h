// The handheld datagram: one packed little-endian record that the order server and the handheld both build and read.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

static_assert(std::endian::native == std::endian::little,
              "the handheld datagram is little-endian and is laid over the bytes as they stand");

// Protocol number both sides write into every datagram.
inline constexpr std::uint8_t DATA_PROTOCOL_NO = 158;
// Status byte of every handler reply, and of a refusal (wrong protocol number, NOCOM).
inline constexpr std::uint8_t DATAGRAM_SEQ_REPLY = 5;
inline constexpr std::uint8_t DATAGRAM_SEQ_REFUSED = 133;

inline constexpr std::size_t DATAGRAM_COMMAND_SIZE = 7;
inline constexpr std::size_t DATAGRAM_WAITER_SIZE = 12;

#pragma pack(push, 1)

// The 30 header bytes, the same in both directions.
struct TDatagramHeader {
  std::int32_t FullLength;  // 30 header bytes plus the data bytes that count
  std::int32_t CurrLength;  // data length of this datagram; the server keeps the request's value
  std::uint16_t ProtocolNo;
  char Command[DATAGRAM_COMMAND_SIZE];  // zero-padded; a 7-character name has no terminator
  std::uint8_t Seq;
  char WaiterNum[DATAGRAM_WAITER_SIZE];  // zero-terminated when shorter than 12
};

// The variants differ only in the size of their data area.
template <std::size_t DataSize>
struct TDatagramOf : TDatagramHeader {
  static constexpr std::size_t kDataSize = DataSize;
  char Data[DataSize];
};

#pragma pack(pop)

inline constexpr std::size_t DATAGRAM_HEADER_SIZE = sizeof(TDatagramHeader);
static_assert(DATAGRAM_HEADER_SIZE == 30);
static_assert(offsetof(TDatagramHeader, ProtocolNo) == 8);
static_assert(offsetof(TDatagramHeader, Command) == 10);
static_assert(offsetof(TDatagramHeader, Seq) == 17);
static_assert(offsetof(TDatagramHeader, WaiterNum) == 18);

using TDatagram = TDatagramOf<59000>;
using TDatagram32 = TDatagramOf<349000>;     // menu packets LMNU32, LMN325, LMNU33
using TDatagramBig = TDatagramOf<1000000>;   // menu packet LMNUBG
static_assert(sizeof(TDatagram) == 59030 && sizeof(TDatagram32) == 349030 && sizeof(TDatagramBig) == 1000030);

// The command name: the characters before the first zero byte, at most 7.
std::string DatagramCommand(const TDatagramHeader& dg);
// Writes a command name, zero-padded; a longer name is cut to 7 characters.
void SetDatagramCommand(TDatagramHeader& dg, std::string_view command);

// The waiter's code: the characters before the first zero byte, at most 12.
std::string DatagramWaiterNum(const TDatagramHeader& dg);
void SetDatagramWaiterNum(TDatagramHeader& dg, std::string_view waiter);

// A view of a datagram that lies in a buffer of known size, so that nothing is read or written past its end.
// The session buffer of the server and the handheld simulator's buffers are seen through it.
class TDatagramBuffer {
 public:
  TDatagramBuffer(void* bytes, std::size_t capacity) : m_bytes(static_cast<char*>(bytes)), m_capacity(capacity) {}

  char* Bytes() const { return m_bytes; }
  std::size_t Capacity() const { return m_capacity; }
  TDatagramHeader& Header() const { return *reinterpret_cast<TDatagramHeader*>(m_bytes); }
  char* Data() const { return m_bytes + DATAGRAM_HEADER_SIZE; }
  std::size_t DataCapacity() const { return m_capacity - DATAGRAM_HEADER_SIZE; }

  // The buffer seen as one of the variants; throws std::length_error when the buffer is too small for it.
  template <class Variant>
  Variant& As() const {
    RequireCapacity(sizeof(Variant));
    return *reinterpret_cast<Variant*>(m_bytes);
  }

  // The number of bytes FullLength names, bounded by the buffer (0 when it is negative).
  std::size_t BoundedLength() const;

  // The data area read as text: the bytes up to the first zero, never beyond FullLength or the buffer, so a text
  // that arrived without its terminator is cut where the request ends.
  std::string DataText() const;

  // The reply convention: Data holds the text and one zero byte, FullLength = 30 + length + 1, Seq 5, protocol
  // number 158; Command, WaiterNum and CurrLength keep their values. A text longer than the buffer can hold is cut.
  void SetReplyText(std::string_view text);
  // As SetReplyText, but the length counts no terminator (the bill-exchange answer); a zero still follows the text
  // when the buffer has room for it.
  void SetReplyTextWithoutTerminator(std::string_view text);
  // Reply of raw bytes in Data with FullLength = 30 + size; Seq 5 and protocol number 158.
  void SetReplyBytes(const void* data, std::size_t size);

 private:
  void RequireCapacity(std::size_t size) const;
  std::size_t WriteData(const void* data, std::size_t size, bool terminate);
  void MarkReply(std::size_t dataLength);

  char* m_bytes;
  std::size_t m_capacity;
};
