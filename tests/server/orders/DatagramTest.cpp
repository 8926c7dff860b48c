// The handheld datagram's layout and the bounded reads and writes of its view.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/Datagram.h"

namespace {

// FullLength 0x01020304 lies as 4,3,2,1 at offsets 0-3, and CurrLength -2 lies as FE FF FF FF at
// 4-7. ProtocolNo takes 8-9, the command 10-16, Seq 17 and the waiter number 18-29, so fifteen
// digits are cut to twelve.
TEST(DatagramTest, HeaderLayoutIsLittleEndianAtItsOffsets) {
  std::vector<char> bytes(sizeof(TDatagram), 0);
  auto& dg = *reinterpret_cast<TDatagram*>(bytes.data());
  dg.FullLength = 0x01020304;
  dg.CurrLength = -2;
  dg.ProtocolNo = 158;
  SetDatagramCommand(dg, "NEWORD");
  dg.Seq = 0x85;
  SetDatagramWaiterNum(dg, "123456789012345");
  const unsigned char expected[30] = {4,   3,   2,   1,   0xFE, 0xFF, 0xFF, 0xFF, 158, 0,   'N', 'E', 'W', 'O', 'R',
                                      'D', 0,   0x85, '1', '2',  '3',  '4',  '5',  '6', '7', '8', '9', '0', '1', '2'};
  EXPECT_EQ(std::memcmp(bytes.data(), expected, 30), 0);
  EXPECT_EQ(DatagramWaiterNum(dg), "123456789012");
  EXPECT_EQ(DatagramCommand(dg), "NEWORD");
}

// Nine characters are cut to the field's seven, which leaves no room for a zero, so the reader
// must stop at the field's end.
TEST(DatagramTest, CommandOfSevenCharactersHasNoTerminator) {
  TDatagramHeader h{};
  SetDatagramCommand(h, "ABCDEFGHI");
  EXPECT_EQ(DatagramCommand(h), "ABCDEFG");
}

// The data is FullLength less the 30-byte header, bounded by the buffer: 35 gives 5, 1000 only the
// 10 bytes that exist, and a negative length none.
TEST(DatagramTest, DataTextStopsAtFullLengthAndAtTheBuffer) {
  std::vector<char> bytes(40, 'x');
  TDatagramBuffer view(bytes.data(), bytes.size());
  view.Header().FullLength = 35;
  EXPECT_EQ(view.DataText(), "xxxxx");
  view.Header().FullLength = 1000;
  EXPECT_EQ(view.DataText(), std::string(10, 'x'));
  view.Header().FullLength = -5;
  EXPECT_EQ(view.DataText(), "");
  EXPECT_EQ(view.BoundedLength(), 0u);
}

// Sixteen characters meet ten data bytes: nine are kept, and the zero, which FullLength counts,
// takes the last byte.
TEST(DatagramTest, ReplyTextIsCutToTheBufferAndStaysTerminated) {
  std::vector<char> bytes(40, 'x');
  TDatagramBuffer view(bytes.data(), bytes.size());
  view.Header().ProtocolNo = 0x409E;
  view.SetReplyText("0123456789ABCDEF");
  EXPECT_EQ(view.Header().FullLength, 40);
  EXPECT_EQ(bytes[39], '\0');
  EXPECT_EQ(view.DataText(), "012345678");
  EXPECT_EQ(view.Header().Seq, DATAGRAM_SEQ_REPLY);
  EXPECT_EQ(view.Header().ProtocolNo, DATA_PROTOCOL_NO);
}

// FullLength 33 is the header plus "abc" only, yet a zero is still written right after it.
TEST(DatagramTest, ReplyWithoutTerminatorCountsNone) {
  std::vector<char> bytes(100, 'x');
  TDatagramBuffer view(bytes.data(), bytes.size());
  view.SetReplyTextWithoutTerminator("abc");
  EXPECT_EQ(view.Header().FullLength, 33);
  EXPECT_EQ(bytes[33], '\0');
}

// As<T> throws std::length_error when sizeof(T) exceeds the buffer it views.
TEST(DatagramTest, VariantLargerThanTheBufferIsRefused) {
  std::vector<char> bytes(sizeof(TDatagram));
  TDatagramBuffer view(bytes.data(), bytes.size());
  EXPECT_NO_THROW(view.As<TDatagram>());
  EXPECT_THROW(view.As<TDatagram32>(), std::length_error);
}

}  // namespace
