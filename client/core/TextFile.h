// The handheld's two small readers of its local files: CTextFileReader hands out the fields of the menu download's
// text records one at a time, and CTagScanner (over a CFileBuffer) finds the elements of one tag and the values of
// chosen attributes in the small XML files the handheld writes or is given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Fields of a text record file: every field ends with a line feed, every record with a carriage return.
class CTextFileReader {
 public:
  CTextFileReader() = default;
  ~CTextFileReader();
  CTextFileReader(const CTextFileReader&) = delete;
  CTextFileReader& operator=(const CTextFileReader&) = delete;

  // Opens an existing file for reading (path on this machine). 1 on success, 0 when it cannot be opened.
  int Open(const std::string& path);
  // The next field, zero-terminated in place of its line feed, valid until the next call; or null, after which the
  // flags say why: record end (a carriage return), end of data, or a bad character (another byte below 32).
  char* NextLine();
  // Closes the file; returns 1.
  int Close();

  bool IsRecordEnd() const { return m_recordEnd != 0; }
  bool IsEndOfData() const { return m_endOfData != 0; }
  bool IsBadChar() const { return m_badChar != 0; }

  // A field too long for the 400-byte buffer is handed out cut to its first kMaxField bytes and the rest of it is
  // dropped, so the buffer is never written past its end and the record keeps its fields.
  static constexpr int kMaxField = 255;

 private:
  void Fill();

  int32_t m_readPos = 0;
  int32_t m_lastIndex = -1;
  char m_buffer[400] = {};
  std::FILE* m_file = nullptr;
  int32_t m_eof = 0;
  int32_t m_badChar = 0;
  int32_t m_recordEnd = 0;
  int32_t m_endOfData = 0;
  bool m_cut = false;  // the field being scanned is longer than kMaxField: its further bytes are dropped
};

// A whole file in memory; data is null and size 0 when the file cannot be read.
class CFileBuffer {
 public:
  explicit CFileBuffer(const std::string& path);
  virtual ~CFileBuffer();
  CFileBuffer(const CFileBuffer&) = delete;
  CFileBuffer& operator=(const CFileBuffer&) = delete;

  char* data = nullptr;
  uint32_t size = 0;
};

// Finds elements `<tag ...attributes.../>` or `<tag>...</tag>` and the values of up to 14 attributes, each written
// as name="value". Attributes are matched by whole name: `Top` does not match inside `Top1="..."` nor inside a
// value such as Name="Top 1".
class CTagScanner {
 public:
  static constexpr int kMaxNames = 15;
  static constexpr int kNameSize = 11;

  // Scans `buffer` (not owned) for the first element of `tag` with the attributes `names[0..count)`.
  CTagScanner(const CFileBuffer* buffer, const char* tag, const char (*names)[kNameSize], int count);
  virtual ~CTagScanner() = default;

  // First-time mode stores the tag and names (refusing a tag or name over 10 characters, or 15 names or more);
  // then finds the next element. 1 when one was found.
  int Find(const char* tag, const char (*names)[kNameSize], int count, bool firstTime);
  // The next element of the same tag after the previous one.
  int FindNext();
  // Copies the value of attribute i with a terminating zero when it was found and its length + 1 < size.
  int GetAttribute(int i, char* dest, uint32_t size) const;

  // Non-zero while an element was found.
  uint32_t ElementExtent() const { return m_extent; }
  uint32_t ElementStart() const { return m_start; }

 private:
  struct Entry {
    uint32_t nameOffset, nameLength, valueOffset, valueLength;
  };
  bool LocateAttribute(int i);

  uint32_t m_scanPos = 0;
  uint32_t m_start = 0;
  uint32_t m_extent = 0;
  uint32_t m_count = 0;
  Entry m_entries[kMaxNames] = {};
  const CFileBuffer* m_buffer = nullptr;
  char m_tag[kNameSize] = {};
  char m_names[kMaxNames][kNameSize] = {};
  int m_nameCount = 0;
};

// The fields of one record at a time, copied out of a CTextFileReader so that they stay valid together.
class CRecordFields {
 public:
  // Why the last read stopped short.
  enum Stop { kNone, kRecordEnd, kEndOfData, kBadChar };

  explicit CRecordFields(CTextFileReader& reader) : m_reader(reader) {}

  // Starts a new record (forgets the fields read).
  void Begin();
  // Reads `n` more fields; false at the first one that is missing (LastStop says why).
  bool Read(int n);
  // Reads what follows the fields: true when it is the record end.
  bool RecordEnds();
  // After a bad character inside a record: drops the rest of it, up to its record end or the end of the data.
  void SkipRest();
  Stop LastStop() const { return m_stop; }

  int Count() const { return static_cast<int>(m_offsets.size()); }
  const char* operator[](int i) const { return m_text.data() + m_offsets[static_cast<std::size_t>(i)]; }
  std::size_t Length(int i) const;

 private:
  CTextFileReader& m_reader;
  std::string m_text;
  std::vector<std::size_t> m_offsets;
  Stop m_stop = kNone;
};

// A field as a decimal number: an optional sign and digits only, within range. False for anything else.
bool ParseInt32(const char* text, int32_t& value);
// A colour field: an empty field is 0, else a decimal number of 32 bits.
bool ParseColour(const char* text, uint32_t& value);
