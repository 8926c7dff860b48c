// The handheld's log \TEMP\FRQLOG7.TXT, off until switched on, opened for every line; and a one-shot text file
// writer for diagnostics in \Telvra\.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// Flags of LogMessage: which kind of line it is; a flag of 0 is never written.
inline constexpr std::uint32_t LOG_CONNECTION = 1;  // "connection error", "connection timeout error"
inline constexpr std::uint32_t LOG_ORDER = 4;       // "Open table %s"
inline constexpr std::uint32_t LOG_PING = 64;       // "ping error"

inline constexpr std::uint32_t LOG_SIZE_LIMIT = 10000000;
inline constexpr const char* LOG_FILE_NAME = "FRQLOG7.TXT";

// One message to write, with its flag.
struct CLogEntry {
  std::string text;
  std::uint32_t flag = 0;
};

class CLog {
 public:
  // Makes the log when there is none (enabled with the value's lowest bit set when the value is not 0, and then
  // writes "Start y/m/d"); sets the enabled word of an existing log to the value.
  static void Create(std::uint32_t enable);
  // Writes "Close y/m/d" when enabled, and frees the log.
  static void Close();

  void Write(const CLogEntry& entry);

  std::uint32_t Enabled() const { return m_Enabled; }
  std::uint32_t SizeLimit() const { return m_SizeLimit; }
  // The log file; the device's \TEMP\FRQLOG7.TXT unless set otherwise (tests).
  const std::string& Path() const { return m_Path; }
  void SetPath(std::string path);
  void SetSizeLimit(std::uint32_t limit) { m_SizeLimit = limit; }

 private:
  CLog();

  std::mutex m_Lock;
  std::uint32_t m_SizeLimit = LOG_SIZE_LIMIT;
  std::uint32_t m_Enabled = 0;
  std::uint32_t m_TimeStamp = 1;
  std::string m_Path;
};

// The log of the program; null before start-up and after the end.
extern CLog* g_pLog;

// Writes the text with its flag when the log exists and is enabled.
void LogMessage(std::string_view text, std::uint32_t flag);

// Creates or overwrites \Telvra\ + fileName with the text; a file that cannot be written is skipped silently.
void WriteAppTextFile(std::string_view text, std::u16string_view fileName);
