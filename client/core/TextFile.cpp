// Reading the handheld's local files: field by field through a small fixed buffer (the menu files), or whole into
// memory and scanned for one tag's elements (the small XML files).
#include "client/core/TextFile.h"

#include <algorithm>
#include <cstring>

// ---- CTextFileReader ----

CTextFileReader::~CTextFileReader() { Close(); }

int CTextFileReader::Open(const std::string& path) {
  // Any file already open is closed first. The counters go back to an empty buffer (m_lastIndex
  // -1), so bytes left from the earlier file are never handed out.
  Close();
  m_file = std::fopen(path.c_str(), "rb");
  m_readPos = 0;
  m_lastIndex = -1;
  m_eof = 0;
  m_badChar = 0;
  m_recordEnd = 0;
  m_endOfData = 0;
  m_cut = false;
  return m_file ? 1 : 0;
}

int CTextFileReader::Close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  return 1;
}

void CTextFileReader::Fill() {
  // Moves the unread bytes to the start of the buffer, then appends up to 256 bytes. With
  // m_readPos 300 and m_lastIndex 349, 50 bytes move to 0..49 and m_lastIndex becomes 49; room is
  // then 350, so 256 bytes are asked for.
  if (m_readPos > 0) {
    const int32_t unread = m_lastIndex - m_readPos + 1;
    if (unread > 0) std::memmove(m_buffer, m_buffer + m_readPos, static_cast<std::size_t>(unread));
    m_lastIndex = std::max(unread, 0) - 1;
    m_readPos = 0;
  }
  const int32_t room = static_cast<int32_t>(sizeof m_buffer) - (m_lastIndex + 1);
  const int32_t want = std::min<int32_t>(256, room);
  if (!m_file) {
    m_eof = 1;
    return;
  }
  if (want <= 0) return;
  const auto got = static_cast<int32_t>(std::fread(m_buffer + (m_lastIndex + 1), 1, static_cast<std::size_t>(want), m_file));
  m_lastIndex += got;
  if (got < want) m_eof = 1;
}

char* CTextFileReader::NextLine() {
  // Only these two flags are cleared on each call; m_badChar stays set until the next Open.
  m_recordEnd = 0;
  m_endOfData = 0;
  // When every byte has been handed out, the buffer is refilled; if nothing new arrives, that is
  // the end of the data.
  if (m_lastIndex < m_readPos) {
    Fill();
    if (m_lastIndex < m_readPos) {
      m_endOfData = 1;
      return nullptr;
    }
  }
  int32_t i = m_readPos;
  for (;;) {
    if (i > m_lastIndex) {
      if (m_eof) {
        m_endOfData = 1;  // a last field without its line feed is never handed out
        m_cut = false;
        return nullptr;
      }
      if (m_readPos == 0 && m_lastIndex + 1 >= static_cast<int32_t>(sizeof m_buffer)) {
        // One field fills the buffer: keep its first kMaxField bytes and drop the rest as it comes in.
        m_cut = true;
        // The first 255 bytes stay at 0..254 and scanning resumes at 255, so each later refill
        // overwrites 255..399 until the terminator arrives. A field that started later has already
        // been moved to 0 by an earlier Fill.
        m_lastIndex = kMaxField - 1;
        i = kMaxField;
      }
      // Fill moves the field to the start of the buffer, so the scan position is kept as an
      // offset: m_readPos 300 and i 400 give 100, and i is 100 afterwards.
      const int32_t scanned = i - m_readPos;
      Fill();
      i = m_readPos + scanned;
      continue;
    }
    const auto c = static_cast<unsigned char>(m_buffer[i]);
    if (c >= 32) {
      ++i;
      continue;
    }
    // The field points into m_buffer, which the next Fill moves, so it is valid only until the
    // next call.
    char* const field = m_buffer + m_readPos;
    const bool cut = m_cut;
    m_cut = false;
    // The terminator is always consumed, so the next call starts after a carriage return or a bad
    // byte too.
    m_readPos = i + 1;
    if (c == '\n') {
      // The zero replaces the line feed, or lands at byte 255 of a cut field.
      field[cut ? kMaxField : i - (field - m_buffer)] = 0;
      return field;
    }
    // A carriage return ends the record. Any other control byte, including a tab, marks a bad
    // character. Both return null.
    if (c == '\r')
      m_recordEnd = 1;
    else
      m_badChar = 1;
    return nullptr;
  }
}

// ---- CFileBuffer ----

CFileBuffer::CFileBuffer(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return;
  long length = -1;
  // The size comes from seeking to the end of the file. If seeking or ftell fails, data stays null
  // and size stays 0.
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
    size = static_cast<uint32_t>(length);
    // One extra byte holds a terminating zero, so the text can also be read as a C string.
    data = new char[size + 1];
    const std::size_t got = std::fread(data, 1, size, file);
    size = static_cast<uint32_t>(got);  // a file that shrank meanwhile is taken as read
    data[size] = 0;
  }
  std::fclose(file);
}

CFileBuffer::~CFileBuffer() { delete[] data; }

// ---- CTagScanner ----

namespace {

// Offset of `what` in text[from, size), or size when absent.
uint32_t Search(const char* text, uint32_t size, uint32_t from, std::string_view what) {
  // An empty pattern counts as absent here, whereas std::search would find it at from.
  if (from >= size || what.empty()) return size;
  const char* end = text + size;
  const char* found = std::search(text + from, end, what.begin(), what.end());
  return static_cast<uint32_t>(found - text);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

CTagScanner::CTagScanner(const CFileBuffer* buffer, const char* tag, const char (*names)[kNameSize], int count)
    : m_buffer(buffer) {
  if (!buffer || !buffer->data) return;
  Find(tag, names, count, true);
}

int CTagScanner::Find(const char* tag, const char (*names)[kNameSize], int count, bool firstTime) {
  if (firstTime) {
    // The tag and each name need a spare byte for their zero, so they may be at most 10 characters
    // long, and count must be 0..14. A refusal sets m_nameCount to -1, so FindNext refuses too.
    if (!tag || std::strlen(tag) >= kNameSize || count < 0 || count >= kMaxNames || (count > 0 && !names)) {
      m_nameCount = -1;  // FindNext refuses as well
      return 0;
    }
    std::memset(m_names, 0, sizeof m_names);
    for (int i = 0; i < count; ++i) {
      if (strnlen(names[i], kNameSize) >= static_cast<std::size_t>(kNameSize)) {
        m_nameCount = -1;
        return 0;
      }
      std::strcpy(m_names[i], names[i]);
    }
    std::strcpy(m_tag, tag);
    m_nameCount = count;
  }
  // A failed search leaves extent and count at 0, so GetAttribute then returns 0.
  m_extent = 0;
  m_count = 0;
  std::memset(m_entries, 0, sizeof m_entries);
  if (m_nameCount < 0 || !m_buffer || !m_buffer->data) return 0;

  const char* text = m_buffer->data;
  const uint32_t size = m_buffer->size;
  const std::string open = std::string("<") + m_tag;
  // m_scanPos is not reset, even in first-time mode, so each search continues after the last
  // element found.
  uint32_t from = m_scanPos;
  for (;;) {
    const uint32_t at = Search(text, size, from, open);
    const uint32_t after = at + static_cast<uint32_t>(open.size());
    if (at >= size || after >= size) return 0;
    uint32_t end;
    if (text[after] == '>') {
      // For an element with content, the end is the start of the first matching closing tag.
      end = Search(text, size, after, "</" + std::string(m_tag) + ">");
    } else if (IsBlank(text[after]) || (text[after] == '/' && after + 1 < size && text[after + 1] == '>')) {
      // The element's end: the first "/>" outside a quoted value.
      end = size;
      bool quoted = false;
      for (uint32_t i = after; i + 1 < size; ++i) {
        // Each double quote toggles the quoted state, so a "/>" inside a value such as Href="a/>b"
        // is skipped.
        if (text[i] == '"') quoted = !quoted;
        if (!quoted && text[i] == '/' && text[i + 1] == '>') {
          end = i;
          break;
        }
      }
    } else {
      // For example, the tag Top meeting "<Topping": the search starts again one byte further on.
      from = at + 1;  // a longer tag with the same beginning
      continue;
    }
    if (end >= size) return 0;
    // The extent runs from '<' up to, but not including, "/>" or "</tag>"; the next search starts
    // at that end marker.
    m_start = at;
    m_extent = end - at;
    m_scanPos = end;
    break;
  }
  // A name that is not found keeps a zeroed entry with nameLength 0, which GetAttribute rejects.
  for (int i = 0; i < m_nameCount; ++i) LocateAttribute(i);
  m_count = static_cast<uint32_t>(m_nameCount);
  return 1;
}

int CTagScanner::FindNext() { return Find(m_tag, m_names, m_nameCount, false); }

// Walks the element's attributes (name="value") and fills entry i from the first whose whole name is names[i].
bool CTagScanner::LocateAttribute(int i) {
  const char* text = m_buffer->data;
  const uint32_t end = m_start + m_extent;
  const std::string_view wanted(m_names[i]);
  uint32_t p = m_start + 1 + static_cast<uint32_t>(std::strlen(m_tag));
  if (p < end && text[p] == '>') return false;  // an element with content has no attributes
  while (p < end) {
    while (p < end && IsBlank(text[p])) ++p;
    const uint32_t nameStart = p;
    while (p < end && !IsBlank(text[p]) && text[p] != '=' && text[p] != '/' && text[p] != '>') ++p;
    const uint32_t nameEnd = p;
    if (nameEnd == nameStart) return false;
    // The walk stops at the first attribute not written as name="value", so any attributes after
    // it are never found.
    if (p + 1 >= end || text[p] != '=' || text[p + 1] != '"') return false;  // not name="value": stop
    const uint32_t valueStart = p + 2;
    uint32_t valueEnd = valueStart;
    while (valueEnd < end && text[valueEnd] != '"') ++valueEnd;
    if (valueEnd >= end) return false;
    // For Top in <Pos Name="Top 1" Top="5"/>: Name differs, so the walk jumps past the whole value
    // "Top 1" and then matches Top, with value 5.
    if (std::string_view(text + nameStart, nameEnd - nameStart) == wanted) {
      m_entries[i] = {nameStart, nameEnd - nameStart, valueStart, valueEnd - valueStart};
      return true;
    }
    p = valueEnd + 1;
  }
  return false;
}

int CTagScanner::GetAttribute(int i, char* dest, uint32_t size) const {
  if (i < 0 || static_cast<uint32_t>(i) >= m_count || !dest) return 0;
  const Entry& entry = m_entries[i];
  // The buffer needs two bytes more than the value, so a value of length 1 needs size 3 or more. A
  // found empty value copies only the zero.
  if (entry.nameLength == 0 || entry.valueLength + 1 >= size) return 0;
  std::memcpy(dest, m_buffer->data + entry.valueOffset, entry.valueLength);
  dest[entry.valueLength] = 0;
  return 1;
}

// ---- CRecordFields ----

void CRecordFields::Begin() {
  m_text.clear();
  m_offsets.clear();
  m_stop = kNone;
}

bool CRecordFields::Read(int n) {
  // Each field is stored with its zero after the fields before it, and its offset is recorded
  // first. On failure, the fields read so far are kept.
  for (int k = 0; k < n; ++k) {
    const char* field = m_reader.NextLine();
    if (!field) {
      // The record end is tested first. A bad character is the fallback because a null result with
      // neither of the other flags set means a bad byte, and m_badChar itself may still be set
      // from earlier bytes.
      m_stop = m_reader.IsRecordEnd() ? kRecordEnd : m_reader.IsEndOfData() ? kEndOfData : kBadChar;
      return false;
    }
    m_offsets.push_back(m_text.size());
    m_text.append(field);
    m_text.push_back('\0');
  }
  return true;
}

bool CRecordFields::RecordEnds() {
  // A field found where the record end was due is consumed and dropped, and the stop becomes
  // kNone.
  if (m_reader.NextLine()) {
    m_stop = kNone;
    return false;
  }
  m_stop = m_reader.IsRecordEnd() ? kRecordEnd : m_reader.IsEndOfData() ? kEndOfData : kBadChar;
  return m_stop == kRecordEnd;
}

void CRecordFields::SkipRest() {
  // Drops fields and bad bytes until a carriage return or the end of the data; if either has
  // already been reached, nothing is read.
  while (m_stop != kRecordEnd && m_stop != kEndOfData) {
    if (m_reader.NextLine()) continue;
    m_stop = m_reader.IsRecordEnd() ? kRecordEnd : m_reader.IsEndOfData() ? kEndOfData : kBadChar;
  }
}

std::size_t CRecordFields::Length(int i) const {
  const auto k = static_cast<std::size_t>(i);
  // Fields lie back to back, each followed by its zero. "ab" and "c" give "ab\0c\0" with offsets 0
  // and 3, so the lengths are 3-0-1 = 2 and 5-3-1 = 1.
  const std::size_t end = k + 1 < m_offsets.size() ? m_offsets[k + 1] : m_text.size();
  return end - m_offsets[k] - 1;
}

bool ParseInt32(const char* text, int32_t& value) {
  if (!text) return false;
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!*p) return false;
  int64_t v = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    // Accumulating in 64 bits and stopping above 2147483648 keeps v from overflowing while still
    // allowing -2147483648. +2147483648 fails at the range test below.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool ParseColour(const char* text, uint32_t& value) {
  if (!text) return false;
  // An empty colour field is 0. No sign is accepted, and anything above 4294967295 fails.
  if (!*text) {
    value = 0;
    return true;
  }
  uint64_t v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    if (v > 0xFFFFFFFFULL) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}
