// The handheld's string table, compiled from the .po files of this folder when the program is built.
#pragma once

#include <cstddef>

namespace lang {

// Language slots run from 0 to 14; the texts of slot L have the string ids of slot 0 plus 1000 × L.
inline constexpr int kLanguageSlots = 15;
inline constexpr int kSlotIdStep = 1000;
// Message indexes run from 0 to kMessageCount - 1.
inline constexpr int kMessageCount = 173;

// The string id of a message index: the id of its text in slot 0.
constexpr int StringId(int index) { return 1 + index; }

// One text of the table. A slot may hold texts of two languages under one id (slot 9: Polish, and Ukrainian); the
// first of them is the slot's own language, the others are chosen by the device's language.
struct StringResource {
  int id;                // StringId(index) + kSlotIdStep × slot
  const char* language;  // "pl", "uk", ... as the .po file's Language header gives it
  const char16_t* text;
};

// Every text of every slot, ordered by id; texts of one id in the order of their slot's languages.
extern const StringResource kStringResources[];
extern const std::size_t kStringResourceCount;

}  // namespace lang
