// The field reader of the menu files and the tag scanner of the small XML files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelsTestSupport.h"
#include "client/core/TextFile.h"

namespace {

// What the reader hands out, call by call: a field's text, or "<CR>", "<END>", "<BAD>" for a null.
std::vector<std::string> Walk(CTextFileReader& reader, int limit = 100) {
  std::vector<std::string> out;
  // The limit ends the walk if the reader never reports the end of data.
  for (int i = 0; i < limit; ++i) {
    const char* field = reader.NextLine();
    if (field) {
      out.push_back(field);
      continue;
    }
    // A null is checked as a record end first, then as the end of data; anything else is marked
    // <BAD>. Only the end of data stops the walk.
    out.push_back(reader.IsRecordEnd() ? "<CR>" : reader.IsEndOfData() ? "<END>" : "<BAD>");
    if (reader.IsEndOfData()) break;
  }
  return out;
}

class TextFileReader : public modeltest::TempFolderTest {
 protected:
  // Each call rewrites f.txt with the given bytes and reads it with a new reader, so no reader
  // state carries over between calls.
  std::vector<std::string> Read(const std::string& bytes) {
    Write("f.txt", bytes);
    CTextFileReader reader;
    EXPECT_EQ(reader.Open(Path("f.txt")), 1);
    return Walk(reader);
  }
};

TEST_F(TextFileReader, HandsOutFieldsRecordEndsAndTheEnd) {
  using V = std::vector<std::string>;
  // A line feed ends a field, and a carriage return right after it ends the record, so "b\n\r"
  // gives "b" and then <CR>.
  EXPECT_EQ(Read("a\nb\n\rc\n"), (V{"a", "b", "<CR>", "c", "<END>"}));
  EXPECT_EQ(Read("a\nlast"), (V{"a", "<END>"}));  // a last field without its line feed is never handed out
  EXPECT_EQ(Read(""), (V{"<END>"}));
  // Bytes above 127 are handed out unchanged, with no conversion.
  EXPECT_EQ(Read("\xD0\x96\xD0\xB0\n"), (V{"\xD0\x96\xD0\xB0", "<END>"}));
}

// A tabulator is a bad character. The call that meets it returns null with the flag set, and the
// next call hands out "b". The flag stays set until Open is called again.
TEST_F(TextFileReader, ABadCharacterStaysFlaggedUntilTheFileIsOpenedAgain) {
  Write("f.txt", "a\tb\nc\n");
  CTextFileReader reader;
  ASSERT_EQ(reader.Open(Path("f.txt")), 1);
  EXPECT_EQ(reader.NextLine(), nullptr);
  EXPECT_TRUE(reader.IsBadChar());
  ASSERT_NE(reader.NextLine(), nullptr);  // "b": the bytes before the tabulator were dropped
  EXPECT_TRUE(reader.IsBadChar());
  ASSERT_EQ(reader.Open(Path("f.txt")), 1);
  EXPECT_FALSE(reader.IsBadChar());
}

TEST_F(TextFileReader, LongFieldsAcrossManyReads) {
  // Fields of every length around the buffer's chunks come out whole; one longer than the buffer comes out cut and
  // the record keeps its following fields.
  std::string bytes;
  std::vector<std::string> expected;
  // The lengths sit just below, at and just above 144 and 256. Each field is filled with its own
  // letter, so a field running into the next would show.
  for (int length : {1, 143, 144, 145, 255, 256, 257, 399}) {
    bytes += std::string(static_cast<std::size_t>(length), 'a' + length % 26) + "\n";
    expected.push_back(std::string(static_cast<std::size_t>(length), 'a' + length % 26));
  }
  bytes += std::string(1000, 'z') + "\nafter\n\r";
  // The 1000-byte field comes out as its first kMaxField bytes, and "after" is still the next
  // field.
  expected.push_back(std::string(CTextFileReader::kMaxField, 'z'));
  expected.push_back("after");
  expected.push_back("<CR>");
  expected.push_back("<END>");
  EXPECT_EQ(Read(bytes), expected);
}

// Open returns 0 for a missing file, and the reader then acts as if it were at the end of data.
TEST_F(TextFileReader, AMissingFileDoesNotOpen) {
  CTextFileReader reader;
  EXPECT_EQ(reader.Open(Path("none.txt")), 0);
  EXPECT_EQ(reader.NextLine(), nullptr);
  EXPECT_TRUE(reader.IsEndOfData());
}

class TagScanner : public modeltest::TempFolderTest {
 protected:
  // The buffer is kept in the fixture so that it outlives the call that builds the scanner from
  // its pointer.
  CFileBuffer* Buffer(const std::string& text) {
    Write("f.xml", text);
    m_buffer = std::make_unique<CFileBuffer>(Path("f.xml"));
    return m_buffer.get();
  }
  std::string Value(const CTagScanner& scanner, int i, uint32_t size = 64) {
    char out[256] = "unchanged";
    return scanner.GetAttribute(i, out, size) ? out : "<none>";
  }
  std::unique_ptr<CFileBuffer> m_buffer;
};

TEST_F(TagScanner, FindsTheAttributesOfASelfClosedElement) {
  const char names[3][11] = {"IP", "WaitTime", "TryNumber"};
  // The names are rows of eleven bytes, and the element is found even when it sits inside another
  // element.
  CTagScanner scanner(Buffer(R"(<S><PING IP="192.168.10.251" WaitTime="1000" TryNumber="3"/></S>)"), "PING", names, 3);
  ASSERT_NE(scanner.ElementExtent(), 0u);
  // Twenty bytes hold the fourteen-character value with room to spare.
  EXPECT_EQ(Value(scanner, 0, 20), "192.168.10.251");
  EXPECT_EQ(Value(scanner, 1), "1000");
  EXPECT_EQ(Value(scanner, 2), "3");
}

// Nineteen characters need 19 plus the zero plus one more, 21 bytes, which is above 20, so A is
// refused; B's 18 characters need exactly 20.
TEST_F(TagScanner, AValueMustFitWithItsZeroAndOneByteMore) {
  const char names[2][11] = {"A", "B"};
  CTagScanner scanner(Buffer("<X A=\"" + std::string(19, '1') + "\" B=\"" + std::string(18, '2') + "\"/>"), "X", names, 2);
  EXPECT_EQ(Value(scanner, 0, 20), "<none>");
  EXPECT_EQ(Value(scanner, 1, 20), std::string(18, '2'));
}

TEST_F(TagScanner, AttributesMatchByWholeNameOnly) {
  // "Top" is neither inside a value nor the start of a longer name; a missing attribute leaves its entry empty.
  const char names[3][11] = {"Top", "Left", "Code"};
  CTagScanner scanner(Buffer(R"(<Pos Name="Top 1" Top1="7" Code="12" Top="40"/>)"), "Pos", names, 3);
  ASSERT_NE(scanner.ElementExtent(), 0u);
  EXPECT_EQ(Value(scanner, 0), "40");
  EXPECT_EQ(Value(scanner, 1), "<none>");
  EXPECT_EQ(Value(scanner, 2), "12");
}

// ElementExtent is nonzero while an element is found. FindNext moves to the next <Plan and skips
// <PlanX, and a "/>" inside a quoted value does not end the element. After the last element
// FindNext returns 0.
TEST_F(TagScanner, WalksEveryElementOfTheTagAndNotLongerTags) {
  const char names[1][11] = {"Ind"};
  CTagScanner scanner(Buffer("<Plans>\n<Plan Ind=\"0\"/>\n<PlanX Ind=\"9\"/>\n<Plan Ind=\"1\"/>\n<Plan Ind=\"2\" Name=\"a/>b\"/>\n</Plans>"),
                      "Plan", names, 1);
  std::vector<std::string> found;
  for (; scanner.ElementExtent(); scanner.FindNext()) found.push_back(Value(scanner, 0));
  EXPECT_EQ(found, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(scanner.FindNext(), 0);
}

// Each refusal shows as an ElementExtent of 0: an eleven-character tag, fifteen names, an element
// never closed, and a file that could not be read, whose buffer data is null.
TEST_F(TagScanner, RefusesWhatItCannotHold) {
  const char names[1][11] = {"A"};
  EXPECT_EQ(CTagScanner(Buffer("<ElevenChars A=\"1\"/>"), "ElevenChars", names, 1).ElementExtent(), 0u);
  const char many[15][11] = {};
  EXPECT_EQ(CTagScanner(Buffer("<X A=\"1\"/>"), "X", many, 15).ElementExtent(), 0u);
  EXPECT_EQ(CTagScanner(Buffer("<X A=\"1\">"), "X", names, 1).ElementExtent(), 0u);  // never closed
  CFileBuffer missing(Path("none.xml"));
  EXPECT_EQ(missing.data, nullptr);
  EXPECT_EQ(CTagScanner(&missing, "X", names, 1).ElementExtent(), 0u);
}

// ParseInt32 takes the whole text or nothing: the least int32 is accepted, while empty text, a
// lone sign, trailing letters, overflow and a leading space fail. ParseColour reads empty text as
// 0 and accepts values up to the largest uint32.
TEST(RecordFieldNumbers, ParseStrictly) {
  int32_t v = 0;
  EXPECT_TRUE(ParseInt32("-2147483648", v));
  EXPECT_EQ(v, INT32_MIN);
  for (const char* bad : {"", "-", "12a", "2147483648", " 1"}) EXPECT_FALSE(ParseInt32(bad, v)) << bad;
  uint32_t c = 1;
  EXPECT_TRUE(ParseColour("", c));
  EXPECT_EQ(c, 0u);
  EXPECT_TRUE(ParseColour("4294967295", c));
  EXPECT_FALSE(ParseColour("4294967296", c));
}

}  // namespace
