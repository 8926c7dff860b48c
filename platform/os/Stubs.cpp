// Temporary bodies so that callers link while the platform layer is written.
#include "platform/os/Clock.h"
#include "platform/os/CodePage.h"
#include "platform/os/DynLib.h"
#include "platform/os/IniFile.h"
#include "platform/os/Paths.h"
#include "platform/os/Registry.h"
#include "platform/os/SocketError.h"

namespace os {
// The program directory is always "./", which is relative to the working directory. SetProgramDir
// keeps nothing, so later calls still give "./".
std::string ProgramDir() { return "./"; }
void SetProgramDir(const std::string&) {}
// Names pass through unchanged, with no directory added.
std::string MapPath(std::string_view name) { return std::string(name); }
// Empty text becomes "_" so that a path component is never empty. The length argument is not
// applied.
std::string SafeComponent(std::string_view text, std::size_t) { return text.empty() ? "_" : std::string(text); }
// Code page conversions hand the bytes back unchanged. Both UTF-16 conversions give empty strings,
// and every text counts as valid UTF-8.
std::string ToUtf8(std::string_view b, const std::string&) { return std::string(b); }
std::string FromUtf8(std::string_view b, const std::string&) { return std::string(b); }
std::u16string Utf8ToUtf16(std::string_view) { return {}; }
std::string Utf16ToUtf8(std::u16string_view) { return {}; }
bool IsValidUtf8(std::string_view) { return true; }
// Keeps the first `n` bytes, or all of them when `n` is past the end, since substr clamps.
std::string CutUtf8(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }
// The path and code page are kept but no file is read. Every existence check says no, and each
// Read gives back the caller's default.
IniFile::IniFile(const std::string& path, std::string codePage) : path_(path), codePage_(std::move(codePage)) {}
bool IniFile::SectionExists(std::string_view) const { return false; }
bool IniFile::ValueExists(std::string_view, std::string_view) const { return false; }
std::string IniFile::ReadString(std::string_view, std::string_view, std::string_view d) const { return std::string(d); }
int32_t IniFile::ReadInteger(std::string_view, std::string_view, int32_t d) const { return d; }
bool IniFile::ReadBool(std::string_view, std::string_view, bool d) const { return d; }
// Gives the default whatever the text holds.
int32_t IniFile::StrToIntDef(std::string_view, int32_t d) { return d; }
std::string RegistryFile() { return "Registry.reg"; }
void SetRegistryFile(const std::string&) {}
// No key ever opens, so callers always take their missing-key path. Every write and delete reports
// false.
std::optional<RegistryKey> RegistryKey::Open(std::string_view, bool) { return std::nullopt; }
std::optional<std::string> RegistryKey::ReadString(std::string_view) const { return std::nullopt; }
std::optional<uint32_t> RegistryKey::ReadNumber(std::string_view) const { return std::nullopt; }
bool RegistryKey::WriteString(std::string_view, std::string_view) const { return false; }
bool RegistryKey::WriteNumber(std::string_view, uint32_t) const { return false; }
bool RegistryKey::DeleteValue(std::string_view) const { return false; }
// Errno and resolver values pass through unchanged and no message text is given, so
// SocketErrorText(10061) reads ". Error=10061" with nothing after it.
int SocketErrorFromErrno(int e) { return e; }
int SocketErrorFromResolver(int, int e) { return e; }
int LastSocketError() { return 0; }
std::string SocketErrorMessage(int) { return {}; }
std::string SocketErrorText(int code) { return ". Error=" + std::to_string(code); }
// Moves carry nothing, Load always fails, and Symbol and Release give null.
DynLib::DynLib(DynLib&&) noexcept {}
DynLib& DynLib::operator=(DynLib&&) noexcept { return *this; }
bool DynLib::Load(const std::string&) { return false; }
void* DynLib::Symbol(const std::string&) { return nullptr; }
void DynLib::Unload() {}
void* DynLib::Release() { return nullptr; }
// Now gives a default-built DateTime, and the clock setters have no effect. Every conversion gives
// that default or zero.
DateTime Now() { return {}; }
void SetNow(const DateTime&) {}
void AdvanceNow(std::chrono::milliseconds) {}
void UseSystemClock() {}
DateTime FromTimeT(std::time_t) { return {}; }
std::time_t ToTimeT(const DateTime&) { return 0; }
double ToDayCount(const DateTime&) { return 0; }
int64_t DaysFromYearOne(const DateTime&) { return 0; }
}  // namespace os
