// The display simulator's own reading of chunks and packets, held to the known answers the sender is held to.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "common/KnownAnswers.h"
#include "sim/kds/decoder/KdsPacket.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The sample holds sixteen zero bytes scrambled with restaurant code 1. Unscrambling it in place
// with that same code must give the zeros back. The library's default seed addend must equal the
// addend the known answers were made with, or the comparison would prove nothing.
TEST(KdsPacket, UnscramblesTheKnownBytesOfRestaurantCodeOne) {
  Bytes data = known_answers::VduZerosScrambledWithRestCode1();
  EXPECT_EQ(KDS_DEFAULT_SEED_ADDEND, known_answers::kVduSeedAddend);
  UnscrambleKdsPacket(data.data(), data.size(), 1, KDS_DEFAULT_SEED_ADDEND);
  EXPECT_EQ(data, Bytes(16, 0));

  // A fresh copy unscrambled with code 2 must not come out as zeros, which shows that the
  // restaurant code takes part in the result. Code 0 is refused with a runtime_error rather than
  // being used.
  Bytes other = known_answers::VduZerosScrambledWithRestCode1();
  UnscrambleKdsPacket(other.data(), other.size(), 2, KDS_DEFAULT_SEED_ADDEND);
  EXPECT_NE(other, Bytes(16, 0));
  EXPECT_THROW(UnscrambleKdsPacket(other.data(), other.size(), 0, KDS_DEFAULT_SEED_ADDEND), std::runtime_error);
}

TEST(KdsPacket, ReadsEveryFieldOfTheKnownLayout) {
  std::string problem;
  // ReadKdsPacket returns something that tests false on failure and writes the reason into
  // problem. The reason is streamed so that a failing run shows why the sample was refused.
  const auto packet = ReadKdsPacket(known_answers::VduSamplePacket(), problem);
  ASSERT_TRUE(packet) << problem;
  EXPECT_EQ(packet->Type, KDS_PACKET_ORDER);
  EXPECT_EQ(packet->UnitNum, 61);
  EXPECT_EQ(packet->StartSession, 0x01020304);
  EXPECT_EQ(packet->ExtraOrderID, 0x0A0B);
  EXPECT_EQ(packet->Waiter, "WBX");
  EXPECT_EQ(packet->TimeOfDay, 0x00112233);
  EXPECT_EQ(packet->DayNumber, 9000);
  ASSERT_EQ(packet->Dishes.size(), 1u);
  const TKdsRawDish& dish = packet->Dishes[0];
  EXPECT_EQ(dish.DishFlag, 3);
  // KdsLineKindName maps the raw dish flag to its line-kind name, so flag 3 here must read as
  // "cltCombo".
  EXPECT_EQ(KdsLineKindName(dish.DishFlag), "cltCombo");
  EXPECT_EQ(dish.DishCode, 12345);
  EXPECT_EQ(dish.DishCodeText, "1234");
  EXPECT_EQ(dish.QNT, 2.0);
  EXPECT_EQ(dish.PrintGroup, 7);
  EXPECT_EQ(dish.DishName, "AB");
  EXPECT_EQ(dish.AltDishName, "C");
}

TEST(KdsPacket, RefusesFieldsThatDoNotHoldTogether) {
  // Each spoilt case changes exactly one byte of an otherwise good sample. Every case must be
  // refused with a non-empty problem text, and SCOPED_TRACE names the case in any failure.
  for (const known_answers::VduSpoilt& c : known_answers::VduSpoiltBytes()) {
    SCOPED_TRACE(c.what);
    Bytes bytes = known_answers::VduSamplePacket();
    bytes[c.at] = c.value;
    std::string problem;
    EXPECT_FALSE(ReadKdsPacket(bytes, problem));
    EXPECT_FALSE(problem.empty());
  }
  std::string problem;
  EXPECT_FALSE(ReadKdsPacket(Bytes(9070, 0), problem)) << "a packet one byte short";
  Bytes sample = known_answers::VduSamplePacket();
  sample[69] = 74;  // every slot after the first is empty, so its length byte is wrong
  EXPECT_FALSE(ReadKdsPacket(sample, problem));
}

TEST(KdsChunk, ReadsTheHeaderAndRefusesOtherDatagrams) {
  // Nine header bytes are followed by 879 filler payload bytes. The test expects VDUID 3, packet
  // number 32000, index 8 and the last-chunk flag to be read from those nine bytes.
  Bytes datagram{0xF0, 0xDE, 0x03, 0x00, 0x7D, 0x01, 0x00, 0x08, 0x01};
  datagram.resize(9 + 879, 0xAA);
  std::string problem;
  const auto header = ReadKdsChunkHeader(datagram, problem);
  ASSERT_TRUE(header) << problem;
  EXPECT_EQ(header->VDUID, 3);
  EXPECT_EQ(header->PacketNo, 32000);
  EXPECT_EQ(header->Index, 8);
  EXPECT_TRUE(header->Last);

  Bytes wrongMark = datagram;
  wrongMark[0] = 0xF1;
  Bytes tooLong = datagram;
  tooLong.resize(9 + 1025);
  // Three datagrams are refused: one of 8 bytes, shorter than the header; one with a changed first
  // byte; and one with a 1025-byte payload, where 879 was taken.
  for (const Bytes& bad : {Bytes(datagram.begin(), datagram.begin() + 8), wrongMark, tooLong}) {
    EXPECT_FALSE(ReadKdsChunkHeader(bad, problem));
  }
}

}  // namespace
