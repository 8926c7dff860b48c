// The kitchen display library's log: one line per failure in a text file beside the library.
#pragma once

#include <string>
#include <string_view>

// A file beside the library named like it, with everything from the last "." of its name replaced by suffix:
// libLumora.so with "log" gives libLumoralog, with ".ini" libLumora.ini.
std::string LibrarySiblingPath(const std::string& libraryFile, std::string_view suffix);

class TVduLog {
 public:
  explicit TVduLog(std::string path) : m_path(std::move(path)) {}

  const std::string& Path() const { return m_path; }
  // Appends the local time, two blanks, the text and CR LF; the file is opened and closed for every line.
  void WriteLog(std::string_view text) const;

 private:
  std::string m_path;
};
