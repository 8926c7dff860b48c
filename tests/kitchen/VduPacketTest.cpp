// The display packet layout, its chunk datagrams, time fields and packet numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "common/KnownAnswers.h"
#include "kitchen/display/VduPacket.h"

namespace {

// One dish whose code text, names and other fields fit their slot limits, reused by the layout,
// decode and refusal tests.
TVduDish SampleDish() {
  TVduDish d;
  d.DishFlag = cltCombo;
  d.DishCode = 12345;
  d.DishCodeText = "1234";
  d.QNT = 2.0;
  d.PrintGroup = 7;
  d.DishName = "AB";
  d.AltDishName = "C";
  return d;
}

// An order packet holding one dish, the input behind the stored known-answer bytes.
TVduPacket SamplePacket() {
  TVduPacket p;
  p.Type = VDU_PACKET_ORDER;
  p.UnitNum = 61;
  p.StartSession = 0x01020304;
  p.ExtraOrderID = 0x0A0B;
  p.Waiter = "WBX";
  p.TimeOfDay = 0x00112233;
  p.DayNumber = 9000;
  p.Dishes = {SampleDish()};
  return p;
}

// The whole encoded packet, including the zero bytes after the last used field, must equal the
// known answer byte for byte.
TEST(VduPacket, LaysOutEveryFieldAtItsOffsetAndZeroesTheRest) {
  const std::vector<std::uint8_t> expected = known_answers::VduSamplePacket();
  const TVduPacketBytes bytes = EncodeVduPacket(SamplePacket());
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
}

// Slots start at offset 71 and are 121 bytes long, so the second begins at 192. Byte 69 holds the
// dish count, 2 here, and each slot opens with the byte 120 followed by the dish flag.
TEST(VduPacket, SecondSlotFollowsTheFirstAt121Bytes) {
  TVduPacket p = SamplePacket();
  p.Dishes.push_back(SampleDish());
  p.Dishes[1].DishFlag = cltModi;
  const TVduPacketBytes bytes = EncodeVduPacket(p);
  EXPECT_EQ(bytes[69], 2);
  EXPECT_EQ(bytes[71 + 121], 120);
  EXPECT_EQ(bytes[71 + 121 + 1], cltModi);
}

// Fills every slot with the longest texts that still fit: a 50-character waiter and names whose
// two parts total 100 characters, with fractional quantities and distinct codes. The round trip
// then shows that no field is cut or shifted.
TEST(VduPacket, DecodeGivesBackAFullPacket) {
  TVduPacket p = SamplePacket();
  p.Waiter = std::string(50, 'w');
  p.Dishes.clear();
  for (std::size_t i = 0; i < VDU_MAX_SLOTS; ++i) {
    TVduDish d = SampleDish();
    d.DishCode = static_cast<std::uint16_t>(i);
    d.QNT = 0.5 + static_cast<double>(i);
    d.DishName = std::string(50 + i % 3, 'n');
    d.AltDishName = std::string(100 - d.DishName.size(), 'a');
    p.Dishes.push_back(d);
  }
  const TVduPacketBytes bytes = EncodeVduPacket(p);
  std::string error;
  const auto back = DecodeVduPacket(bytes, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, p);
}

// Each packet breaks one limit: more dishes than slots, a 51-character waiter, names totalling 101
// characters, or a five-character code text. Encoding throws for each.
TEST(VduPacket, EncodeRefusesFieldsThatDoNotFit) {
  auto tooMany = SamplePacket();
  tooMany.Dishes.assign(VDU_MAX_SLOTS + 1, SampleDish());
  auto longWaiter = SamplePacket();
  longWaiter.Waiter = std::string(51, 'w');
  auto longNames = SamplePacket();
  longNames.Dishes[0].DishName = std::string(60, 'n');
  longNames.Dishes[0].AltDishName = std::string(41, 'a');
  auto longCode = SamplePacket();
  longCode.Dishes[0].DishCodeText = "12345";
  for (const TVduPacket& p : {tooMany, longWaiter, longNames, longCode})
    EXPECT_THROW(EncodeVduPacket(p), std::invalid_argument);
}

// Each known-answer case alters one byte of a good packet. Decoding must fail and fill in the
// error text, and a buffer one byte short must fail too.
TEST(VduPacket, DecodeRefusesMalformedBytes) {
  const TVduPacketBytes good = EncodeVduPacket(SamplePacket());
  for (const known_answers::VduSpoilt& c : known_answers::VduSpoiltBytes()) {
    TVduPacketBytes bytes = good;
    bytes[c.at] = c.value;
    std::string error;
    EXPECT_FALSE(DecodeVduPacket(bytes, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  EXPECT_FALSE(DecodeVduPacket(std::span(good.data(), good.size() - 1), error));
}

// Kinds map to ordinals 0 to 6 in both directions. The name lookup is exact, so a lower-case,
// shortened, unprefixed or empty name finds nothing, and an unknown ordinal gives an empty name.
TEST(VduPacket, LineKindNamesAndOrdinals) {
  const std::pair<const char*, int> kinds[] = {{"cltModi", 0},      {"cltDishLine", 1}, {"cltConsum", 2},
                                               {"cltCombo", 3},     {"cltComboComp", 4}, {"cltEmpty", 5},
                                               {"cltRadyLater", 6}};
  for (const auto& [name, ordinal] : kinds) {
    ASSERT_TRUE(CheckLineTypeByName(name)) << name;
    EXPECT_EQ(*CheckLineTypeByName(name), ordinal);
    EXPECT_EQ(CheckLineTypeName(static_cast<std::uint8_t>(ordinal)), name);
  }
  for (const char* other : {"", "cltcombo", "cltDish", "Combo"}) EXPECT_FALSE(CheckLineTypeByName(other)) << other;
  EXPECT_EQ(CheckLineTypeName(255), "");
}

// A 9071-byte packet splits into eight 1024-byte chunks and a ninth of 879, each behind a 9-byte
// header: magic F0 DE, VDUID 3, packet number 32000 low byte first (0x00 0x7D), the byte 1, a
// zero, the chunk index and the last-chunk flag.
TEST(VduChunks, APacketTravelsAsEightFullChunksAndOneOf879) {
  std::vector<std::uint8_t> packet(VDU_PACKET_SIZE);
  std::iota(packet.begin(), packet.end(), 0);
  const auto chunks = SplitVduChunks(packet, 0x03, 32000);
  ASSERT_EQ(chunks.size(), 9u);
  std::vector<std::uint8_t> joined;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const auto& c = chunks[i];
    const bool last = i == 8;
    ASSERT_EQ(c.size(), 9u + (last ? 879u : 1024u));
    const std::vector<std::uint8_t> header(c.begin(), c.begin() + 9);
    const std::vector<std::uint8_t> expected{0xF0, 0xDE, 0x03, 0x00, 0x7D, 0x01, 0x00, static_cast<std::uint8_t>(i),
                                             static_cast<std::uint8_t>(last)};
    EXPECT_EQ(header, expected) << "chunk " << i;
    joined.insert(joined.end(), c.begin() + 9, c.end());
  }
  EXPECT_EQ(joined, packet);
}

// A header that is written and then read back must match field for field. Reading refuses a
// datagram shorter than 9 bytes, a changed magic byte, a byte other than 1 at offset 5, and data
// longer than VDU_CHUNK_DATA_MAX.
TEST(VduChunks, HeaderReadsBackAndRefusesOtherDatagrams) {
  std::uint8_t datagram[VDU_CHUNK_HEADER_SIZE + 4] = {};
  WriteVduChunkHeader(datagram, {7, 513, 8, true});
  std::string error;
  const auto header = ReadVduChunkHeader(datagram, error);
  ASSERT_TRUE(header) << error;
  EXPECT_EQ(*header, (TVduChunkHeader{7, 513, 8, true}));

  EXPECT_FALSE(ReadVduChunkHeader(std::span(datagram, 8), error));
  std::uint8_t badMagic[VDU_CHUNK_HEADER_SIZE];
  std::memcpy(badMagic, datagram, sizeof badMagic);
  badMagic[1] = 0xDD;
  EXPECT_FALSE(ReadVduChunkHeader(badMagic, error));
  std::uint8_t badOne[VDU_CHUNK_HEADER_SIZE];
  std::memcpy(badOne, datagram, sizeof badOne);
  badOne[5] = 2;
  EXPECT_FALSE(ReadVduChunkHeader(badOne, error));
  std::vector<std::uint8_t> tooLong(VDU_CHUNK_HEADER_SIZE + VDU_CHUNK_DATA_MAX + 1);
  std::memcpy(tooLong.data(), datagram, VDU_CHUNK_HEADER_SIZE);
  EXPECT_FALSE(ReadVduChunkHeader(tooLong, error));
}

// The first number is 32000, then 0 through 32000, so 32000 comes twice before the count wraps to
// 0.
TEST(VduPacketCounter, FirstIs32000ThenCountsFromZeroAndWrapsAfter32000) {
  TVduPacketCounter counter;
  EXPECT_EQ(counter.Next(), 32000);
  for (int expected = 0; expected <= 32000; ++expected) ASSERT_EQ(counter.Next(), expected);
  EXPECT_EQ(counter.Next(), 0);
  EXPECT_EQ(counter.Next(), 1);
}

// TimeOfDay counts hundredths of a second since midnight, so 13:45:12.34 gives 49512 * 100 + 34 =
// 4951234. DayNumber is the days since 2000-01-01 plus the fraction of the day, rounded half to
// even: 2024-03-01 06:00 is 8826.25, giving 8826; 18:00 is 8826.75, giving 8827; and 1999-12-31
// 06:00 is -0.75, giving -1.
TEST(VduTimeFields, HundredthsOfTheDayAndRoundedDaysSince2000) {
  struct Case {
    int y, mo, d, h, mi, s, us;
    std::int32_t timeOfDay, day;
  };
  const Case cases[] = {
      {2000, 1, 1, 0, 0, 0, 0, 0, 0},
      {2000, 1, 1, 12, 0, 0, 0, 4'320'000, 0},  // 0.5 rounds to the even 0
      {2000, 1, 2, 12, 0, 0, 0, 4'320'000, 2},  // 1.5 rounds to the even 2
      {2024, 3, 1, 6, 0, 0, 0, 2'160'000, 8826},
      {2024, 3, 1, 18, 0, 0, 0, 6'480'000, 8827},
      {2024, 3, 1, 13, 45, 12, 340'000, 4'951'234, 8827},
      {1999, 12, 31, 6, 0, 0, 0, 2'160'000, -1},
  };
  for (const Case& c : cases) {
    const TVduTime t = VduTimeFields(c.y, c.mo, c.d, c.h, c.mi, c.s, c.us);
    EXPECT_EQ(t.TimeOfDay, c.timeOfDay) << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi;
    EXPECT_EQ(t.DayNumber, c.day) << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi;
  }
}

}  // namespace
