// Field helpers of the handheld datagram and the bounded view that every reader and writer of one goes through.
#include "common/Datagram.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The text stops at the first zero byte inside the field, or at the field's end when there is
// none. For example, a 7-byte Command holding "AB" and five zeros gives "AB"; seven non-zero bytes
// give all seven.
std::string FixedText(const char* field, std::size_t size) {
  const void* zero = std::memchr(field, 0, size);
  const std::size_t length = zero ? static_cast<const char*>(zero) - field : size;
  return std::string(field, length);
}

// The whole field is zeroed before the copy, so a shorter text is zero-padded. A 9-character text
// in the 7-byte Command keeps its first 7 characters with no terminator.
void SetFixedText(char* field, std::size_t size, std::string_view text) {
  const std::size_t length = std::min(size, text.size());
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), length);
}

}  // namespace

std::string DatagramCommand(const TDatagramHeader& dg) { return FixedText(dg.Command, sizeof dg.Command); }

void SetDatagramCommand(TDatagramHeader& dg, std::string_view command) {
  SetFixedText(dg.Command, sizeof dg.Command, command);
}

std::string DatagramWaiterNum(const TDatagramHeader& dg) { return FixedText(dg.WaiterNum, sizeof dg.WaiterNum); }

void SetDatagramWaiterNum(TDatagramHeader& dg, std::string_view waiter) {
  SetFixedText(dg.WaiterNum, sizeof dg.WaiterNum, waiter);
}

void TDatagramBuffer::RequireCapacity(std::size_t size) const {
  if (m_capacity < size)
    throw std::length_error("datagram buffer of " + std::to_string(m_capacity) + " bytes cannot hold " +
                            std::to_string(size));
}

// Example: a FullLength of 100 in a 59,030-byte buffer gives 100; a FullLength of 2,000,000 gives
// 59,030; zero or a negative value gives 0.
std::size_t TDatagramBuffer::BoundedLength() const {
  const std::int32_t full = Header().FullLength;
  if (full <= 0) return 0;
  return std::min<std::size_t>(static_cast<std::size_t>(full), m_capacity);
}

std::string TDatagramBuffer::DataText() const {
  const std::size_t end = BoundedLength();
  // A datagram no longer than its 30-byte header has no data text. Otherwise at most FullLength-30
  // data bytes are scanned for the zero.
  if (end <= DATAGRAM_HEADER_SIZE) return {};
  return FixedText(Data(), end - DATAGRAM_HEADER_SIZE);
}

std::size_t TDatagramBuffer::WriteData(const void* data, std::size_t size, bool terminate) {
  const std::size_t room = DataCapacity();
  // With terminate, the last byte of the data area is kept for the zero. For example, with room 10
  // and a 12-byte text, 9 bytes are copied and Data[9] becomes 0; without terminate, 10 bytes are
  // copied and no zero is written.
  const std::size_t length = std::min(size, terminate ? room - 1 : room);
  std::memmove(Data(), data, length);
  if (length < room) Data()[length] = 0;
  return length;
}

void TDatagramBuffer::MarkReply(std::size_t dataLength) {
  TDatagramHeader& h = Header();
  h.FullLength = static_cast<std::int32_t>(DATAGRAM_HEADER_SIZE + dataLength);
  h.Seq = DATAGRAM_SEQ_REPLY;
  h.ProtocolNo = DATA_PROTOCOL_NO;
}

void TDatagramBuffer::SetReplyText(std::string_view text) {
  // Requiring 31 bytes ensures a data area of at least one byte, so room-1 in WriteData cannot
  // wrap around. The +1 counts the zero byte written after the text.
  RequireCapacity(DATAGRAM_HEADER_SIZE + 1);
  MarkReply(WriteData(text.data(), text.size(), true) + 1);
}

void TDatagramBuffer::SetReplyTextWithoutTerminator(std::string_view text) {
  // Only the header is required here, so the data area may be empty. In that case WriteData copies
  // nothing and the reply's FullLength is 30.
  RequireCapacity(DATAGRAM_HEADER_SIZE);
  MarkReply(WriteData(text.data(), text.size(), false));
}

void TDatagramBuffer::SetReplyBytes(const void* data, std::size_t size) {
  RequireCapacity(DATAGRAM_HEADER_SIZE);
  MarkReply(WriteData(data, size, false));
}
