// GetString and the language slot: the handheld's texts by message index, in the language the settings choose.
#include "client/core/Strings.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "resources/lang/StringTable.h"

static_assert(kStringCount == lang::kMessageCount, "one string id per message index");

namespace {

std::atomic<int> g_languageSlot{0};

// Four buffers used in turn, so that up to four texts serve one statement (a box's text and title, a format and
// its argument) without allocating. The turn is taken atomically: the synchronisation worker shows its status
// texts from its own thread, and two calls at once must not share a buffer or race on the counter.
char16_t g_buffers[4][kStringBufferLength];
std::atomic<unsigned> g_ring{0};

// The device's language: set by SetDeviceLanguage, else read once from the environment. Kept in a fixed buffer so
// that the look-up of a text allocates nothing.
constexpr size_t kLanguageCodeLength = 16;
std::mutex g_deviceLanguageLock;
char g_deviceLanguage[kLanguageCodeLength];
bool g_deviceLanguageSet = false;

// "uk_UA.UTF-8" -> "uk": the language of a locale name, lower case, cut to the buffer.
void LanguageOfLocale(std::string_view locale, char* out) {
  size_t n = 0;
  for (char c : locale) {
    if (c == '_' || c == '.' || c == '@' || n + 1 >= kLanguageCodeLength) break;
    out[n++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  out[n] = 0;
}

// Under g_deviceLanguageLock: the environment's language the first time, in POSIX order of precedence.
void EnsureDeviceLanguage() {
  if (g_deviceLanguageSet) return;
  g_deviceLanguageSet = true;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != 0) return LanguageOfLocale(value, g_deviceLanguage);
  }
  g_deviceLanguage[0] = 0;
}

bool DeviceLanguageIs(const char* code) {
  std::lock_guard<std::mutex> lock(g_deviceLanguageLock);
  EnsureDeviceLanguage();
  return std::strcmp(g_deviceLanguage, code) == 0;
}

// The text of a string id: of the one language the id has, or of several the one the device speaks, else the first.
const char16_t* ResourceText(int id) {
  const lang::StringResource* first = lang::kStringResources;
  const lang::StringResource* last = first + lang::kStringResourceCount;
  auto byId = [](const lang::StringResource& r, int value) { return r.id < value; };
  const lang::StringResource* found = std::lower_bound(first, last, id, byId);
  if (found == last || found->id != id) return u"";
  for (const lang::StringResource* other = found + 1; other != last && other->id == id; ++other) {
    if (DeviceLanguageIs(other->language)) return other->text;
  }
  return found->text;
}

}  // namespace

const char16_t* GetString(int index) {
  char16_t* buffer = g_buffers[(g_ring.fetch_add(1) + 1) & 3];
  const int slot = g_languageSlot.load();
  const char16_t* text = u"";
  if (index >= 0 && index < kStringCount && slot >= 0 && slot < lang::kLanguageSlots) {
    text = ResourceText(lang::StringId(index) + lang::kSlotIdStep * slot);
  }
  int n = 0;
  for (; n < kStringBufferLength - 1 && text[n] != 0; ++n) buffer[n] = text[n];
  buffer[n] = 0;
  return buffer;
}

void SetLanguageSlot(int slot) { g_languageSlot.store(slot); }

int GetLanguageSlot() { return g_languageSlot.load(); }

void SetDeviceLanguage(std::string_view code) {
  std::lock_guard<std::mutex> lock(g_deviceLanguageLock);
  g_deviceLanguageSet = !code.empty();
  LanguageOfLocale(code, g_deviceLanguage);
}

std::string GetDeviceLanguage() {
  std::lock_guard<std::mutex> lock(g_deviceLanguageLock);
  EnsureDeviceLanguage();
  return g_deviceLanguage;
}
