// The program folder and the mapping of the system's backslash names onto it.
#include "platform/os/Paths.h"

#include "platform/os/CodePage.h"

#include <unistd.h>

#include <climits>
#include <mutex>
#include <vector>

namespace os {
namespace {

// Guards g_programDir, which ProgramDir fills on first use and SetProgramDir replaces, so the two
// never race.
std::mutex g_dirLock;
std::string g_programDir;  // empty: not known yet

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

// Follows the /proc/self/exe link and keeps everything up to its last '/'. readlink does not end
// the text with a zero, so the length it returns bounds the copy. A failed read, or a path with no
// '/', gives "./". For example, "/opt/pos/bin/app" gives "/opt/pos/bin/".
std::string ExecutableDir() {
  std::vector<char> buf(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  std::string path(buf.data(), static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

bool IsReservedInName(unsigned char c) {
  switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return c < 0x20 || c == 0x7F;
  }
}

}  // namespace

std::string ProgramDir() {
  std::lock_guard lock(g_dirLock);
  if (g_programDir.empty()) g_programDir = ExecutableDir();
  return g_programDir;
}

void SetProgramDir(const std::string& dir) {
  std::lock_guard lock(g_dirLock);
  g_programDir = dir.empty() ? ExecutableDir() : WithSlash(dir);
}

std::string MapPath(std::string_view name) {
  std::string path(name);
  for (char& c : path)
    if (c == '\\') c = '/';
  const bool absolute = !path.empty() && path[0] == '/';
  const bool trailingSlash = !path.empty() && path.back() == '/';

  std::string kept;
  size_t start = 0;
  // The loop runs while start <= size, so the last part is visited even when it is empty. Empty
  // parts from "//" and "." parts are dropped, and ".." is dropped only for relative names. For
  // example, "TMP\..\a.ini" keeps TMP and a.ini, giving ProgramDir() + "TMP/a.ini".
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part(path.data() + start, end - start);
    if (!part.empty() && part != "." && (absolute || part != "..")) {
      if (!kept.empty()) kept += '/';
      kept += part;
    }
    start = end + 1;
  }
  if (trailingSlash && !kept.empty()) kept += '/';
  if (absolute) return "/" + kept;
  return ProgramDir() + kept;
}

std::string SafeComponent(std::string_view text, std::size_t maxLen) {
  // A zero limit is raised to 1 so that the "_" fallback always fits.
  if (maxLen == 0) maxLen = 1;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t len = Utf8SequenceLength(text, i);
    const auto c = static_cast<unsigned char>(text[i]);
    // A dot that starts the name or follows another dot would make ".", ".." or a hidden file.
    const bool replace = len == 0 || (len == 1 && (IsReservedInName(c) || (c == '.' && (out.empty() || out.back() == '.'))));
    const size_t take = len == 0 ? 1 : len;
    const size_t add = replace ? 1 : take;
    // Stops before a character that would overflow rather than cutting it. For example, with
    // maxLen 3 and "ab" followed by a two-byte character, adding 2 would make 4, so the result is
    // "ab".
    if (out.size() + add > maxLen) break;
    if (replace) out.push_back('_');
    else
      for (size_t k = 0; k < take; ++k) out.push_back(text[i + k]);
    i += take;
  }
  if (out.empty()) out.push_back('_');
  return out;
}

}  // namespace os
