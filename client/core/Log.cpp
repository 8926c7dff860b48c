// The handheld's log: one line per message, the file opened and closed for each, emptied past its size limit.
#include "client/core/Log.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "client/core/ClientSettings.h"
#include "platform/os/DeviceClock.h"
#include "platform/os/CodePage.h"
#include "platform/os/DeviceFiles.h"

// Stays null until Create runs and returns to null in Close, so LogMessage writes nothing outside
// that span.
CLog* g_pLog = nullptr;

namespace {

// Formats the word and the device's local date, unpadded, into at most 63 characters: "Start" and
// the year, month and day joined by '/'.
std::string DateLine(const char* what) {
  const os::DateTime now = os::ToDateTime(os::GetDeviceLocalTime());
  char line[64];
  std::snprintf(line, sizeof line, "%s %u/%u/%u", what, unsigned(now.year), unsigned(now.month), unsigned(now.day));
  return line;
}

}  // namespace

CLog::CLog() : m_Path(os::DevicePath(std::string("\\TEMP\\") + LOG_FILE_NAME)) {}

void CLog::SetPath(std::string path) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Path = std::move(path);
}

// A second call changes only the enabled word and writes no "Start" line; a first call with 0
// creates a log that stays silent.
void CLog::Create(std::uint32_t enable) {
  if (g_pLog) {
    g_pLog->m_Enabled = enable;
    return;
  }
  g_pLog = new CLog;
  if (enable != 0) {
    g_pLog->m_Enabled = enable | 1;
    g_pLog->Write({DateLine("Start"), 1});
  }
}

void CLog::Close() {
  if (!g_pLog) return;
  if (g_pLog->m_Enabled) g_pLog->Write({DateLine("Close"), 1});
  delete g_pLog;
  g_pLog = nullptr;
}

void CLog::Write(const CLogEntry& entry) {
  // This tests only whether the word is non-zero, not which of its bits match the flag; the check
  // runs before the lock is taken.
  if (entry.flag == 0 || m_Enabled == 0) return;
  std::lock_guard<std::mutex> lock(m_Lock);
  std::error_code error;
  // The folder is created first so that the first line can open the file; any error is ignored,
  // and a failing fopen then drops the line.
  std::filesystem::create_directories(std::filesystem::path(m_Path).parent_path(), error);
  std::FILE* file = std::fopen(m_Path.c_str(), "ab");
  if (!file) return;
  // The size is measured before this line is added, so the file can pass the limit by one line.
  // With the default limit, a file of 10000001 bytes is emptied and restarted with a "Start" line.
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  const os::DateTime now = os::ToDateTime(os::GetDeviceLocalTime());
  std::string out;
  if (size > static_cast<long>(m_SizeLimit)) {
    std::fclose(file);
    file = std::fopen(m_Path.c_str(), "wb");
    if (!file) return;
    out = DateLine("Start") + "\r\n";
  }
  // The stamp is hours.minutes.seconds.milliseconds with no zero padding.
  if (m_TimeStamp) {
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%u.%u.%u.%u: ", unsigned(now.hour), unsigned(now.minute),
                  unsigned(now.second), unsigned(now.millisecond));
    out += stamp;
  }
  out += entry.text;
  out += "\r\n";
  std::fwrite(out.data(), 1, out.size(), file);
  std::fclose(file);
}

void LogMessage(std::string_view text, std::uint32_t flag) {
  if (g_pLog) g_pLog->Write({std::string(text), flag});
}

// Binary mode keeps the text byte for byte; trunc replaces any earlier content.
void WriteAppTextFile(std::string_view text, std::u16string_view fileName) {
  const std::string path = SettingsFilePath(os::Utf16ToUtf8(fileName));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
}
