// Writing the library's log file.
#include "kitchen/display/VduLog.h"

#include <cstdio>
#include <ctime>

std::string LibrarySiblingPath(const std::string& libraryFile, std::string_view suffix) {
  const std::size_t slash = libraryFile.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = libraryFile.rfind('.');
  if (dot == std::string::npos || dot < nameStart) dot = libraryFile.size();
  return libraryFile.substr(0, dot) + std::string(suffix);
}

void TVduLog::WriteLog(std::string_view text) const {
  std::FILE* f = std::fopen(m_path.c_str(), "ab");
  if (!f) return;  // nowhere else to report to: the host never sees the library's failures but through its result
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
  std::fprintf(f, "%s  %.*s\r\n", stamp, static_cast<int>(text.size()), text.data());
  std::fclose(f);
}
