// The four reference files of \TEMP\ read into the session's lists, and the binary dump of the working table list.
#include "client/core/LocalFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/core/ClientSettings.h"
#include "client/core/Log.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/TextFile.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "platform/os/DeviceFiles.h"

namespace {

// Copies a UTF-8 text into a field of `size` bytes, cut on a character boundary so the last byte stays zero.
template <std::size_t N>
void CopyUtf8(char (&dest)[N], const char* text, std::size_t length) {
  std::size_t n = std::min(length, N - 1);
  if (n < length)
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(dest, text, n);
  std::memset(dest + n, 0, N - n);
}

bool IsSet(const char* flag) { return flag[0] != '0'; }

// Reads the records of one reference file: `extra` fields after the running number and the last-record flag, handed
// to `store` (which says whether the record is well formed). Stops at the record flagged last, at the end of the
// data or at a bad character; a record cut at the end is not stored.
template <class Store>
void ReadReferenceFile(const std::string& path, const char* file, int extra, Store store) {
  CTextFileReader reader;
  if (!reader.Open(path)) return;
  CRecordFields f(reader);
  int number = 0;
  for (;;) {
    f.Begin();
    // These files have no record ends: a stray one is passed over.
    bool read;
    while (!(read = f.Read(1)) && f.LastStop() == CRecordFields::kRecordEnd) {
    }
    if (!read || !f.Read(1 + extra)) return;
    ++number;
    if (!store(f)) {
      char line[120];
      std::snprintf(line, sizeof line, "%s: record %d skipped: a number field is malformed", file, number);
      LogMessage(line, LOG_LOCAL_FILES);
    }
    if (f[1][0] == '1') return;
  }
}

void PutU16(std::string& out, std::size_t at, std::u16string_view text, std::size_t chars) {
  for (std::size_t i = 0; i < chars && i < text.size(); ++i) {
    out[at + 2 * i] = static_cast<char>(text[i] & 0xFF);
    out[at + 2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
}

template <class T>
void PutLE(std::string& out, std::size_t at, T value) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));  // the machine is little-endian, as the file is
  std::memcpy(out.data() + at, bytes, sizeof(T));
}

std::string TableRecord(int index, const CTableOrder& order) {
  std::string r(56, '\0');
  r[0] = static_cast<char>(index);
  PutU16(r, 2, order.Name(), 5);
  PutLE<int32_t>(r, 12, order.state);
  PutLE<int32_t>(r, 16, order.guests);
  std::memcpy(r.data() + 20, order.lastUpdate, strnlen(order.lastUpdate, 11));
  PutLE<int32_t>(r, 36, order.storedLines);
  PutLE<double>(r, 40, order.total);
  PutLE<int32_t>(r, 48, order.LineCount());
  PutLE<int32_t>(r, 52, order.currentLine);
  return r;
}

std::string LineRecord(const COrderItem& line) {
  std::string r(112, '\0');
  PutU16(r, 0, WideView(line.code), 10);
  PutLE<int32_t>(r, 24, line.kind);
  PutU16(r, 28, WideView(line.name), 25);
  PutLE<int32_t>(r, 80, line.price);
  PutLE<int32_t>(r, 84, line.serverModCount);
  PutLE<int32_t>(r, 88, line.quantity);
  PutLE<int32_t>(r, 92, line.sent);
  PutLE<int32_t>(r, 96, line.current);
  PutLE<int32_t>(r, 100, line.menuId);
  PutLE<double>(r, 104, line.sum);
  return r;
}

}  // namespace

std::string TempFolderPath() { return os::DevicePath(std::u16string_view(os::kTempFolder)); }

std::string TempFilePath(std::u16string_view name) {
  return os::DevicePath(std::u16string(os::kTempFolder) + os::SafeComponent(name, 255));
}

void LoadCourseFile(const std::string& path, std::vector<CourseRecord>& list) {
  list.clear();
  ReadReferenceFile(path, "COURCES7.TXT", 5, [&](const CRecordFields& f) {
    CourseRecord r;
    if (!ParseInt32(f[2], r.ident)) return false;
    r.draft = IsSet(f[3]);
    r.delayCooking = IsSet(f[4]);
    CopyUtf8(r.code, f[5], f.Length(5));
    CopyUtf8(r.name, f[6], f.Length(6));
    list.push_back(r);
    return true;
  });
}

void LoadGuestTypeFile(const std::string& path, std::vector<GuestTypeRecord>& list) {
  list.clear();
  ReadReferenceFile(path, "GUESTTYPES7.TXT", 2, [&](const CRecordFields& f) {
    GuestTypeRecord r;
    if (!ParseInt32(f[2], r.ident)) return false;
    CopyUtf8(r.name, f[3], f.Length(3));
    list.push_back(r);
    return true;
  });
}

void LoadOrderTypeFile(const std::string& path, std::vector<OrderTypeRecord>& list) {
  list.clear();
  ReadReferenceFile(path, "ORDERTYPES7.TXT", 3, [&](const CRecordFields& f) {
    OrderTypeRecord r;
    if (!ParseInt32(f[2], r.ident)) return false;
    CopyUtf8(r.code, f[3], f.Length(3));
    CopyUtf8(r.name, f[4], f.Length(4));
    list.push_back(r);
    return true;
  });
}

void LoadVoidReasonFile(const std::string& path, std::vector<VoidReasonRecord>& list) {
  list.clear();
  ReadReferenceFile(path, "ORDERVOIDS7.TXT", 2, [&](const CRecordFields& f) {
    VoidReasonRecord r;
    CopyUtf8(r.code, f[2], f.Length(2));
    CopyUtf8(r.name, f[3], f.Length(3));
    list.push_back(r);
    return true;
  });
}

int WriteTablesFile(const CTableList& tables, std::string_view waiterCode) {
  return WriteTablesFile(tables, waiterCode, TempFilePath(kTablesFile));
}

int WriteTablesFile(const CTableList& tables, std::string_view waiterCode, const std::string& path) {
  std::string out(11, '\0');
  std::memcpy(out.data(), waiterCode.data(), std::min<std::size_t>(waiterCode.size(), 11));
  for (int i = 0; i < tables.Size(); ++i) {
    const CTableOrder* order = tables.At(i);
    if (!order || order->state == 0) continue;
    out += TableRecord(i, *order);
    for (const COrderItem& line : order->lines) out += LineRecord(line);
  }
  // Replaced whole, never written in place: a stop while it is written leaves the last copy.
  if (!WriteWholeFile(path, out)) {
    StatusShowError(GetString(kTextTablesWriteError));
    return 0;
  }
  return 1;
}

// ---- the session's reference lists and table store ----

void CWaiterSession::LoadCourses() { LoadCourseFile(TempFilePath(kCoursesFile), m_Courses); }
void CWaiterSession::LoadGuestTypes() { LoadGuestTypeFile(TempFilePath(kGuestTypesFile), m_GuestTypes); }
void CWaiterSession::LoadOrderTypes() { LoadOrderTypeFile(TempFilePath(kOrderTypesFile), m_OrderTypes); }
void CWaiterSession::LoadVoidReasons() { LoadVoidReasonFile(TempFilePath(kOrderVoidsFile), m_VoidReasons); }

int CWaiterSession::SaveTablesFile() {
  if (!m_pTables) return 0;
  // What the waiter saved is kept for a restart before anything else is done with it.
  SaveUnsentWork();
  return WriteTablesFile(*m_pTables, m_WaiterCode);
}
