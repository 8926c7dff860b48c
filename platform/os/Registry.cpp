// The file-backed registry: a whole-file read under a shared lock for every look-up, and a whole-file rewrite
// (ReplaceFile: beside, flush, rename) under an exclusive lock for every change.
#include "platform/os/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/os/FileReplace.h"
#include "platform/os/Paths.h"
#include "platform/os/Text.h"

namespace os {
namespace {

// Every section header must begin with this name, compared without regard to case. The rest,
// normalised, becomes the key's path, and headers that lack this prefix are skipped when loading.
constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE";

// Guards g_registryFile within this process only; the lock file in FileLock is what orders access
// between processes.
std::mutex g_fileLock;
std::string g_registryFile;  // empty: the default in the program folder

struct Value {
  std::string name;
  bool isNumber = false;
  std::string text;
  uint32_t number = 0;
};

struct Key {
  std::string path;
  std::vector<Value> values;
};

// Drops empty parts, so leading, trailing and doubled backslashes vanish. For example,
// "\Software\\X\" becomes "Software\X".
std::string NormalisePath(std::string_view path) {
  std::string out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty()) {
      if (!out.empty()) out += '\\';
      out += part;
    }
    start = end + 1;
  }
  return out;
}

// The inverse of ReadQuoted: a backslash, quote, newline or carriage return comes back unchanged
// after a write and a read.
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Reads a quoted text starting at s[i] == '"'; i ends after the closing quote. False when there is none.
bool ReadQuoted(std::string_view s, size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      ++i;
      return true;
    }
    // A backslash before any character other than n or r yields that character as it is, so an
    // escaped backslash or quote reads back as itself.
    if (c == '\\' && i + 1 < s.size()) {
      c = s[++i];
      if (c == 'n') c = '\n';
      else if (c == 'r') c = '\r';
    }
    out += c;
  }
  return false;
}

// Lines that fit neither form are skipped without error. A header that appears twice becomes two
// entries: FindOrAddKey uses the first, FindValue searches all of them in order, and Format writes
// both back.
std::vector<Key> Parse(const std::string& text) {
  std::vector<Key> keys;
  std::istringstream in(text);
  std::string line;
  Key* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      std::string full = line.substr(1, line.size() - 2);
      // Cleared before the root check, so value lines under a skipped header are not added to the
      // previous key.
      current = nullptr;
      if (full.size() < kRoot.size() || !SameName(std::string_view(full).substr(0, kRoot.size()), kRoot)) continue;
      keys.push_back(Key{NormalisePath(std::string_view(full).substr(kRoot.size())), {}});
      current = &keys.back();
      continue;
    }
    if (!current || line.front() != '"') continue;
    size_t i = 0;
    Value v;
    // The quoted name must be followed at once by '='; a blank before it makes the line be
    // skipped.
    if (!ReadQuoted(line, i, v.name) || i >= line.size() || line[i] != '=') continue;
    ++i;
    if (i < line.size() && line[i] == '"') {
      if (!ReadQuoted(line, i, v.text)) continue;
    } else if (line.compare(i, 6, "dword:") == 0) {
      v.isNumber = true;
      v.number = static_cast<uint32_t>(std::strtoul(line.c_str() + i + 6, nullptr, 16));
    } else {
      continue;
    }
    current->values.push_back(std::move(v));
  }
  return keys;
}

std::string Format(const std::vector<Key>& keys) {
  std::string out = "Windows Registry Editor Version 5.00\r\n";
  for (const auto& key : keys) {
    out += "\r\n[";
    out += kRoot;
    if (!key.path.empty()) out += "\\" + key.path;
    out += "]\r\n";
    for (const auto& v : key.values) {
      out += '"';
      out += Escape(v.name);
      out += "\"=";
      if (v.isNumber) {
        char buf[16];
        // Eight lower-case hexadecimal digits, so 10 is written as dword:0000000a.
        std::snprintf(buf, sizeof buf, "dword:%08x", v.number);
        out += buf;
      } else {
        out += '"';
        out += Escape(v.text);
        out += '"';
      }
      out += "\r\n";
    }
  }
  return out;
}

// Holds the registry's lock file for one operation; readers share it, writers hold it alone.
class FileLock {
 public:
  // Locks a separate ".lock" file rather than the registry itself, because a write replaces the
  // registry by rename and a lock on the old file would not cover the new one. The lock belongs to
  // this descriptor, so a second FileLock in the same process still waits.
  FileLock(const std::string& registry, bool exclusive) {
    fd_ = ::open((registry + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) ::flock(fd_, exclusive ? LOCK_EX : LOCK_SH);
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// A missing or unreadable file loads as no keys, so the first write creates the file.
std::vector<Key> Load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return Parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

bool Store(const std::string& file, const std::vector<Key>& keys) {
  return static_cast<bool>(ReplaceFile(file, Format(keys)));
}

// The empty path is the root and always exists. For example, with only "Software\A\B" stored,
// "Software\A" exists because the byte after its 10 bytes is a backslash, but "Software\AB" does
// not.
bool KeyExists(const std::vector<Key>& keys, const std::string& path) {
  if (path.empty()) return true;
  for (const auto& key : keys) {
    if (SameName(key.path, path)) return true;
    // A key exists when one of its subkeys does.
    if (key.path.size() > path.size() && key.path[path.size()] == '\\' &&
        SameName(std::string_view(key.path).substr(0, path.size()), path))
      return true;
  }
  return false;
}

Key& FindOrAddKey(std::vector<Key>& keys, const std::string& path) {
  for (auto& key : keys)
    if (SameName(key.path, path)) return key;
  keys.push_back(Key{path, {}});
  return keys.back();
}

const Value* FindValue(const std::vector<Key>& keys, const std::string& path, std::string_view name) {
  for (const auto& key : keys) {
    if (!SameName(key.path, path)) continue;
    for (const auto& v : key.values)
      if (SameName(v.name, name)) return &v;
  }
  return nullptr;
}

// Applies `change` to the key's entry and writes the file back.
template <typename Change>
bool Modify(const std::string& path, Change change) {
  // Load, change and store all run under one exclusive lock, so a change made by another process
  // cannot slip in between the read and the write and be lost.
  const std::string file = RegistryFile();
  FileLock lock(file, true);
  std::vector<Key> keys = Load(file);
  // When the change reports nothing to do, the rewrite is skipped and the call counts as success.
  // Any key that FindOrAddKey added is dropped along with the local copy.
  if (!change(FindOrAddKey(keys, path))) return true;
  return Store(file, keys);
}

}  // namespace

std::string RegistryFile() {
  std::lock_guard lock(g_fileLock);
  // The default goes through MapPath on every call, so it follows a later SetProgramDir.
  return g_registryFile.empty() ? MapPath("Registry.reg") : g_registryFile;
}

void SetRegistryFile(const std::string& path) {
  std::lock_guard lock(g_fileLock);
  g_registryFile = path;
}

std::optional<RegistryKey> RegistryKey::Open(std::string_view keyPath, bool create) {
  std::string path = NormalisePath(keyPath);
  const std::string file = RegistryFile();
  {
    FileLock lock(file, false);
    if (KeyExists(Load(file), path)) return RegistryKey(std::move(path));
  }
  if (!create) return std::nullopt;
  // Stores an entry for the key itself. Its parents are not written, but they count as existing
  // through KeyExists's prefix rule.
  if (!Modify(path, [](Key&) { return true; })) return std::nullopt;
  return RegistryKey(std::move(path));
}

std::optional<std::string> RegistryKey::ReadString(std::string_view name) const {
  const std::string file = RegistryFile();
  FileLock lock(file, false);
  const auto keys = Load(file);
  const Value* v = FindValue(keys, path_, name);
  if (!v || v->isNumber) return std::nullopt;
  return v->text;
}

std::optional<uint32_t> RegistryKey::ReadNumber(std::string_view name) const {
  const std::string file = RegistryFile();
  FileLock lock(file, false);
  const auto keys = Load(file);
  const Value* v = FindValue(keys, path_, name);
  if (!v || !v->isNumber) return std::nullopt;
  return v->number;
}

namespace {
Value& FindOrAddValue(Key& key, std::string_view name) {
  for (auto& v : key.values)
    if (SameName(v.name, name)) return v;
  Value v;
  v.name = std::string(name);
  key.values.push_back(std::move(v));
  return key.values.back();
}
}  // namespace

bool RegistryKey::WriteString(std::string_view name, std::string_view value) const {
  return Modify(path_, [&](Key& key) {
    Value& v = FindOrAddValue(key, name);
    v.isNumber = false;
    v.text = std::string(value);
    return true;
  });
}

bool RegistryKey::WriteNumber(std::string_view name, uint32_t value) const {
  return Modify(path_, [&](Key& key) {
    Value& v = FindOrAddValue(key, name);
    v.isNumber = true;
    v.number = value;
    return true;
  });
}

bool RegistryKey::DeleteValue(std::string_view name) const {
  bool found = false;
  // Erases only the first value of that name. When none matches, the file is not rewritten, and
  // the result is false because found stays false.
  const bool stored = Modify(path_, [&](Key& key) {
    for (auto it = key.values.begin(); it != key.values.end(); ++it) {
      if (SameName(it->name, name)) {
        key.values.erase(it);
        found = true;
        return true;
      }
    }
    return false;
  });
  return stored && found;
}

}  // namespace os
