// The peers' own POS transport codecs against the known answers the order server's codecs are held to, their
// request and reply blocks sealed on one end and opened on the other, their requests as a strict POS server reads
// them, and the strict reading itself.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "common/CodecSamples.h"
#include "common/KnownAnswers.h"
#include "sim/poswire/Lzw.h"
#include "sim/poswire/PosXml.h"
#include "sim/poswire/Scramble.h"
#include "sim/poswire/Wire.h"
#include "sim/poswire/XmlCheck.h"

using codec_samples::FromHex;
using codec_samples::LcgBytes;
using codec_samples::XmlText;
using known_answers::Bytes;

namespace {

// zlib's CRC-32, starting from 0. Larger outputs are compared by size and checksum rather than
// byte by byte.
uint32_t Crc(const Bytes& bytes) { return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))); }

// status is set by LzwUnpack, and whatever it decoded is returned even when it fails.
Bytes Unpacked(const Bytes& packed, poswire::LzwStatus& status) {
  Bytes plain;
  status = poswire::LzwUnpack(packed, plain);
  return plain;
}

// bytes is taken by value, so the caller's copy is left alone. TwoPassInverse applies
// UnscrambleTwoPass, so the same helper can also undo a two-pass scramble.
Bytes Scrambled(known_answers::Scrambler scrambler, Bytes bytes, const std::string& key, uint32_t base) {
  switch (scrambler) {
    case known_answers::Scrambler::Symmetric:
      poswire::ScrambleSymmetric(bytes.data(), bytes.size(), key, base);
      break;
    case known_answers::Scrambler::TwoPass:
      poswire::ScrambleTwoPass(bytes.data(), bytes.size(), key, base);
      break;
    case known_answers::Scrambler::TwoPassInverse:
      poswire::UnscrambleTwoPass(bytes.data(), bytes.size(), key, base);
      break;
  }
  return bytes;
}

// Small inputs must pack to their known bytes. Larger ones must match a known size and CRC. Both
// must unpack back to the input with status Ok.
TEST(PeerLzw, PacksToTheKnownBytesAndBack) {
  for (const known_answers::PackedText& c : known_answers::SmallPacked()) {
    SCOPED_TRACE(c.name);
    const Bytes packed = poswire::LzwPack(c.input);
    EXPECT_EQ(packed, FromHex(c.packedHex));
    poswire::LzwStatus status{};
    EXPECT_EQ(Unpacked(packed, status), Bytes(c.input.begin(), c.input.end()));
    EXPECT_EQ(status, poswire::LzwStatus::Ok);
  }
  for (const known_answers::PackedSize& c : known_answers::LargerPacked()) {
    SCOPED_TRACE(c.name);
    const Bytes packed = poswire::LzwPack(c.input);
    EXPECT_EQ(packed.size(), c.packedSize);
    EXPECT_EQ(Crc(packed), c.packedCrc);
    poswire::LzwStatus status{};
    EXPECT_EQ(Unpacked(packed, status), c.input);
    EXPECT_EQ(status, poswire::LzwStatus::Ok);
  }
  // Empty input packs to nothing, and nothing unpacks to nothing with status Ok.
  EXPECT_TRUE(poswire::LzwPack(Bytes{}).empty());
  poswire::LzwStatus status{};
  EXPECT_TRUE(Unpacked({}, status).empty());
  EXPECT_EQ(status, poswire::LzwStatus::Ok);
}

TEST(PeerLzw, ReadsHandMadeStreamsAsKnown) {
  // Damaged code streams must yield exactly the known partial output and report Malformed. Odd but
  // valid streams must decode with Ok.
  for (const known_answers::CodeStream& c : known_answers::DamagedStreams()) {
    SCOPED_TRACE(c.name);
    poswire::LzwStatus status{};
    EXPECT_EQ(Unpacked(known_answers::StreamOf(c.codes), status), Bytes(c.decoded.begin(), c.decoded.end()));
    EXPECT_EQ(status, poswire::LzwStatus::Malformed);
  }
  for (const known_answers::CodeStream& c : known_answers::OddStreams()) {
    SCOPED_TRACE(c.name);
    poswire::LzwStatus status{};
    EXPECT_EQ(Unpacked(known_answers::StreamOf(c.codes), status), Bytes(c.decoded.begin(), c.decoded.end()));
    EXPECT_EQ(status, poswire::LzwStatus::Ok);
  }
}

TEST(PeerLzw, CutStreamKeepsWhatWasDecodedAndStopsAtTheEndCode) {
  const Bytes input = XmlText(150000);
  const Bytes packed = poswire::LzwPack(input);
  // Cutting the packed stream to 1 byte, 100 bytes, half, or all but two bytes must report
  // Malformed. The output must be no longer than the input and match it from the start.
  for (size_t keep : {size_t{1}, size_t{100}, packed.size() / 2, packed.size() - 2}) {
    SCOPED_TRACE(keep);
    poswire::LzwStatus status{};
    const Bytes out = Unpacked(Bytes(packed.begin(), packed.begin() + static_cast<long>(keep)), status);
    EXPECT_EQ(status, poswire::LzwStatus::Malformed);
    ASSERT_LE(out.size(), input.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), input.begin()));
  }
  // Two packed streams are joined end to end. Unpacking stops at the first end code: used equals
  // the first stream's size, and only "first" comes out.
  Bytes two = poswire::LzwPack(std::string_view("first"));
  const size_t firstSize = two.size();
  const Bytes second = poswire::LzwPack(std::string_view("second"));
  two.insert(two.end(), second.begin(), second.end());
  Bytes plain;
  size_t used = 0;
  EXPECT_EQ(poswire::LzwUnpack(two, plain, &used), poswire::LzwStatus::Ok);
  EXPECT_EQ(std::string(plain.begin(), plain.end()), "first");
  EXPECT_EQ(used, firstSize);
}

TEST(PeerLzw, RandomGarbageNeverRunsAway) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    // 300 inputs of 1 to 2000 bytes. For example, seed 5 gives 5 * 7 % 2000 + 1 = 36 bytes.
    const Bytes garbage = LcgBytes(seed * 7 % 2000 + 1, seed);
    Bytes plain;
    poswire::LzwUnpack(garbage, plain);
    // The output is bounded by the input size. For 900 bytes the bound is (900 * 8 / 9 + 1) * 5021
    // = 801 * 5021 = 4,021,821 bytes.
    EXPECT_LE(plain.size(), (garbage.size() * 8 / 9 + 1) * 5021);
  }
}

TEST(PeerScramblers, GiveTheKnownOutputs) {
  const Bytes sample(known_answers::kScrambleSample.begin(), known_answers::kScrambleSample.end());
  for (const known_answers::Scrambled& c : known_answers::ScrambledSamples()) {
    SCOPED_TRACE(c.name);
    // The short sample must give the known bytes for each scrambler, key and base.
    EXPECT_EQ(Scrambled(c.scrambler, sample, c.key, c.base), FromHex(c.hex));
  }
  const Bytes noise = known_answers::ScrambleNoise();
  // Longer noise is checked by CRC, for each key length and both scramblers.
  for (const known_answers::ScrambledNoise& c : known_answers::ScrambledNoiseCrcs()) {
    SCOPED_TRACE("key length " + std::to_string(c.key.size()));
    EXPECT_EQ(Crc(Scrambled(known_answers::Scrambler::Symmetric, noise, c.key, c.base)), c.symmetricCrc);
    EXPECT_EQ(Crc(Scrambled(known_answers::Scrambler::TwoPass, noise, c.key, c.base)), c.twoPassCrc);
  }
}

TEST(PeerScramblers, UndoThemselvesAndLeaveBytesAloneWithoutAKey) {
  // Keys range from empty to 400 bytes, and sizes from 0 to 65543.
  for (const std::string& key : std::vector<std::string>{"", "k", "key", "ServPWD", std::string(400, 'q')}) {
    for (const size_t size : {size_t{0}, size_t{3}, size_t{65543}}) {
      SCOPED_TRACE("key length " + std::to_string(key.size()) + ", size " + std::to_string(size));
      const Bytes plain = LcgBytes(size, static_cast<uint32_t>(size + 1));
      const Bytes once = Scrambled(known_answers::Scrambler::Symmetric, plain, key, 0x9E3779B9);
      // Applying the symmetric scrambler a second time with the same key and base restores the
      // input.
      EXPECT_EQ(Scrambled(known_answers::Scrambler::Symmetric, once, key, 0x9E3779B9), plain);
      const Bytes sent = Scrambled(known_answers::Scrambler::TwoPass, plain, key, 7);
      // The two-pass scramble is not its own inverse; only UnscrambleTwoPass restores it.
      EXPECT_EQ(Scrambled(known_answers::Scrambler::TwoPassInverse, sent, key, 7), plain);
      // A scrambled copy equals the input only when the key is empty or there are no bytes.
      EXPECT_EQ(once == plain, key.empty() || size == 0);
    }
  }
}

// One agreement, made of flags and a base, and the key used to seal and open with it.
struct AgreementCase {
  const char* name;
  poswire::Agreement agreed;
  std::string key;
};

const AgreementCase kAgreements[] = {
    {"versioned, packed, symmetric", {0xC2, 0x12345678}, "demo key"},
    {"versioned, plain, two-pass", {0x02, 77}, "demo key"},
    {"versioned, packed, two-pass", {0x42, 0xDEADBEEF}, "k"},
    {"old protocol", {0xC0, 0}, "demo key"},
    {"no key", {0xC2, 99}, ""},
};

TEST(PeerBlocks, ARequestSealedByTheClientOpensOnTheServer) {
  for (const AgreementCase& c : kAgreements) {
    SCOPED_TRACE(c.name);
    poswire::Request sent;
    sent.text = std::string(reinterpret_cast<const char*>(XmlText(5000).data()), 5000);
    sent.connectName = "till";
    sent.number = 41;
    const Bytes block = poswire::SealRequest(sent, c.agreed, c.key);
    poswire::Request got;
    std::string problem;
    // Opening must recover the text for every agreement. Only versioned agreements carry the
    // connect name and number; the old protocol yields an empty name, numbered false and number 0.
    ASSERT_TRUE(poswire::OpenRequest(block, c.agreed, c.key, got, problem)) << problem;
    EXPECT_EQ(got.text, sent.text);
    EXPECT_EQ(got.connectName, c.agreed.Versioned() ? "till" : "");
    EXPECT_EQ(got.numbered, c.agreed.Versioned());
    EXPECT_EQ(got.number, c.agreed.Versioned() ? 41 : 0);
  }
}

TEST(PeerBlocks, AVersionedHeaderIsTheNameTheTypeAndTheNumber) {
  poswire::Request sent;
  sent.text = "<x/>";
  sent.connectName = "ab";
  sent.number = 0x01020304;
  const Bytes block = poswire::SealRequest(sent, {0x02, 0}, "");
  // The expected bytes are a name length of 2, then "ab", then 1, then the number 0x01020304 with
  // its lowest byte first (4, 3, 2, 1), then the text as is.
  EXPECT_EQ(block, (Bytes{2, 'a', 'b', 1, 4, 3, 2, 1, '<', 'x', '/', '>'}));
  poswire::Request got;
  std::string problem;
  // Three blocks are refused: a name length of 5 with only one name byte, a header cut short, and
  // a body under flags 0x42 that does not unpack.
  EXPECT_FALSE(poswire::OpenRequest(Bytes{5, 'a'}, {0x02, 0}, "", got, problem));
  EXPECT_FALSE(poswire::OpenRequest(Bytes{0, 1, 4}, {0x02, 0}, "", got, problem));
  EXPECT_FALSE(poswire::OpenRequest(Bytes{0, 1, 0, 0, 0, 0, 1, 2, 3}, {0x42, 0}, "", got, problem))
      << "a body that does not unpack";
}

// A 70,000-byte reply travels as a piece of 65,536 bytes and one of 4,464, each scrambled on its own.
TEST(PeerBlocks, AVersionedReplyIsScrambledInPiecesOfSixtyFourKilobytes) {
  const std::string reply(70000, 'r');
  for (const bool symmetric : {true, false}) {
    SCOPED_TRACE(symmetric ? "symmetric" : "two-pass");
    const poswire::Agreement agreed{symmetric ? 0x82 : 0x02, 5};
    const Bytes body = poswire::SealReply(reply, agreed, "key");
    const known_answers::Scrambler how =
        symmetric ? known_answers::Scrambler::Symmetric : known_answers::Scrambler::TwoPass;
    // Each piece is scrambled on its own from the same base 5, and 65536 + 4464 = 70000.
    Bytes expected = Scrambled(how, Bytes(65536, 'r'), "key", 5);
    const Bytes rest = Scrambled(how, Bytes(4464, 'r'), "key", 5);
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(body, expected);
    std::string back, problem;
    ASSERT_TRUE(poswire::OpenReply(body, agreed, "key", back, problem)) << problem;
    EXPECT_EQ(back, reply);
  }
  // Under the old protocol, the reply is sealed and opened again with the same key and must come
  // back unchanged.
  const poswire::Agreement old{0xC0, 0};
  std::string back, problem;
  ASSERT_TRUE(poswire::OpenReply(poswire::SealReply(reply, old, "key"), old, "key", back, problem)) << problem;
  EXPECT_EQ(back, reply);
}

// A request is one document with one declaration at its start, whatever its values hold.
TEST(PeerRequests, AreOneWellFormedDocument) {
  poswire::PosRequest request("SaveOrder");
  // The values hold quotes, an ampersand, angle brackets, Cyrillic text and "]]>", all of which
  // must be escaped in the text.
  request.Command().append_attribute("Note") = "a \"b\" & <c> 'd'";
  pugi::xml_node modi = request.Command().append_child("Order").append_child("Modi");
  modi.append_attribute("openName") = "Без соли & ]]>";
  modi.text() = "x < y & z";
  const std::string text = request.Text();
  const std::string declaration = R"(<?xml version="1.0" encoding="utf-8"?>)";
  // rfind at position 0 matches only at the start, and the search from byte 1 makes sure no second
  // declaration follows.
  EXPECT_EQ(text.rfind(declaration, 0), 0u) << text;
  EXPECT_EQ(text.find("<?xml", 1), std::string::npos) << text;
  std::string problem;
  EXPECT_TRUE(poswire::CheckXml(text, problem)) << problem << ": " << text;
  pugi::xml_document back;
  ASSERT_TRUE(back.load_string(text.c_str()));
  EXPECT_STREQ(back.child("VQ7Query").child("VQ7CMD").attribute("Note").value(), "a \"b\" & <c> 'd'");
}

TEST(StrictXml, TakesOnlyWellFormedDocuments) {
  const std::string request = R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetOrder"/></VQ7Query>)";
  struct TCase {
    std::string text;
    // Each refused text is paired with a piece of the problem message expected for it.
    const char* problem;  // null: taken
  } const cases[] = {
      {request, nullptr},
      {"\xEF\xBB\xBF" + request + "\r\n", nullptr},
      {R"(<VQ7Query><VQ7CMD CMD="a&amp;b&#x41;&#65;" N="Щи"><![CDATA[<&>]]><!-- c --><?pi x?></VQ7CMD></VQ7Query>)",
       nullptr},
      {R"(<?xml version="1.0" encoding="utf-8"?>)" + request, "a second XML declaration"},
      {request + request, "a second XML declaration"},
      {" " + request, "not at the start"},
      {"<VQ7Query/>" + std::string(R"(<?xml version="1.0"?>)"), "not at the start"},
      {request.substr(0, request.size() - 3), "mismatch"},
      {"", "no document element"},
      {R"(<?xml version="1.0"?>)", "no document element"},
      {"<VQ7Query/><VQ7Query/>", "a second document element"},
      {"<VQ7Query/>ok", "text outside"},
      {R"(<VQ7CMD CMD="a" CMD="b"/>)", "the attribute CMD twice"},
      {R"(<VQ7CMD CMD="a & b"/>)", "bare \"&\""},
      {"<VQ7CMD>&nbsp;</VQ7CMD>", "unknown reference"},
      {"<VQ7CMD>&#0;</VQ7CMD>", "unknown reference"},
      {R"(<VQ7CMD CMD="<"/>)", "a \"<\" in the value of CMD"},
      {"<VQ7CMD>a\x01</VQ7CMD>", "no XML character at byte 9"},
      {"<VQ7CMD>\xC3</VQ7CMD>", "no XML character at byte 8"},
      {"<VQ7CMD>\xC0\xAF</VQ7CMD>", "no XML character"},
      {"<VQ7CMD>]]></VQ7CMD>", "\"]]>\" in text"},
      {"<!-- a -- b --><VQ7CMD/>", "\"--\" in a comment"},
      {"<!DOCTYPE VQ7CMD><VQ7CMD/>", "a document type declaration"},
      {R"(<?xml encoding="utf-8" version="1.0"?><a/>)", "without its version first"},
      {R"(<?xml version="2"?><a/>)", "of version \"2\""},
      {R"(<?xml version="1.0" encoding="utf 8"?><a/>)", "of encoding"},
      {R"(<a><?xml version="1.0"?></a>)", "declaration"},
  };
  // Every case must be taken or refused as listed, and each refusal's message must contain its
  // expected piece.
  for (const TCase& c : cases) {
    std::string problem;
    const bool taken = poswire::CheckXml(c.text, problem);
    EXPECT_EQ(taken, c.problem == nullptr) << c.text << ": " << problem;
    if (c.problem) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
    }
  }
}

}  // namespace
