// The key table of the on-screen keyboard.
#include "client/controls/KeyboardLayout.h"

#include <string_view>

using gui::UINT;

namespace {

// Only the id, command code, first two pictures of each layout and width are set; every other
// field keeps its default, so the key is neither a character nor a mode key.
KeyboardKeyDef Command(UINT id, int command, UINT pressed, UINT normal, UINT pressedHr, UINT normalHr, int width) {
  KeyboardKeyDef k;
  k.id = id;
  k.command = command;
  k.normalLayout[0] = pressed;
  k.normalLayout[1] = normal;
  k.highResLayout[0] = pressedHr;
  k.highResLayout[1] = normalHr;
  k.width = width;
  return k;
}

// The command code of 0 keeps OnKey from treating a mode key as a command.
KeyboardKeyDef Mode(UINT id, int modeKey, UINT pressed, UINT normal, UINT pressedHr, UINT normalHr, int width) {
  KeyboardKeyDef k = Command(id, 0, pressed, normal, pressedHr, normalHr, width);
  k.modeKey = modeKey;
  return k;
}

// Character keys are 19 wide unless told otherwise and carry no command code.
KeyboardKeyDef Character(UINT id, char16_t normal, char16_t shifted, UINT pressed, UINT normalPicture,
                         UINT pressedHr, UINT normalHr, int width = 19) {
  KeyboardKeyDef k = Command(id, 0, pressed, normalPicture, pressedHr, normalHr, width);
  k.normal = normal;
  k.shifted = shifted;
  return k;
}

// Picture bases of one row of letters: pressed, normal, alternate pressed, alternate normal, in both layouts.
struct LetterPictures {
  UINT pressed, normal, altPressed, altNormal;
  UINT pressedHr, normalHr, altPressedHr, altNormalHr;
};

// Each letter's id and pictures are the row's bases plus its index. In "ASDFGHJKL" from 6040, 'D'
// (index 2) gets id 6042 and normal picture 2087 + 2 = 2089. The lower-case character is the
// capital's offset from 'A', so the strings must hold capitals A-Z only.
void AddLetters(std::vector<KeyboardKeyDef>& row, UINT firstId, std::u16string_view upper, const LetterPictures& p) {
  for (UINT k = 0; k < upper.size(); ++k) {
    const char16_t capital = upper[k];
    KeyboardKeyDef key = Character(firstId + k, char16_t(capital - u'A' + u'a'), capital, p.pressed + k,
                                   p.normal + k, p.pressedHr + k, p.normalHr + k);
    key.normalLayout[2] = p.altPressed + k;
    key.normalLayout[3] = p.altNormal + k;
    key.highResLayout[2] = p.altPressedHr + k;
    key.highResLayout[3] = p.altNormalHr + k;
    row.push_back(key);
  }
}

std::vector<std::vector<KeyboardKeyDef>> BuildRows() {
  std::vector<std::vector<KeyboardKeyDef>> rows(5);
  // Digits 1 to 9 come first and 0 last, with ids 6001-6009 and then 6000. Each picture number is
  // a base plus the digit, so 0 takes the bases themselves.
  for (UINT d = 1; d <= 9; ++d) {
    rows[0].push_back(Character(6000 + d, char16_t(u'0' + d), char16_t(u'0' + d), 2043 + d, 2033 + d, 2257 + d,
                                2247 + d));
  }
  rows[0].push_back(Character(6000, u'0', u'0', 2043, 2033, 2257, 2247));
  // Backspace is command 102 and 36 wide, closing the 11-key top row.
  rows[0].push_back(Command(6200, 102, 2060, 2053, 2283, 2267, 36));

  AddLetters(rows[1], 6020, u"QWERTYUIOP", {2077, 2067, 2180, 2164, 2300, 2290, 2352, 2342});
  AddLetters(rows[2], 6040, u"ASDFGHJKL", {2097, 2087, 2220, 2200, 2319, 2310, 2371, 2362});

  // Caps is mode 2 and shift is mode 1, matching kCaps and kShift. Their ids 6201 and 6202 are the
  // kCapsKey and kShiftKey that ToggleMode and TypeCharacter look up.
  rows[3].push_back(Mode(6201, 2, 2061, 2054, 2284, 2268, 49));
  AddLetters(rows[3], 6060, u"ZXCVBNM", {2113, 2106, 2240, 2229, 2335, 2328, 2387, 2380});
  rows[3].push_back(Mode(6202, 1, 2062, 2055, 2285, 2269, 46));

  // Commands 100, 101 and 103 are caret left, caret right and enter. Space is a 139-wide character
  // key with no alternate pictures, so it is not a letter. The rows hold 11, 10, 9, 9 and 4 keys,
  // 43 in all.
  rows[4].push_back(Command(6205, 100, 2065, 2058, 2288, 2281, 24));
  rows[4].push_back(Command(6206, 101, 2066, 2059, 2289, 2282, 24));
  rows[4].push_back(Character(6204, u' ', u' ', 2064, 2057, 2287, 2280, 139));
  rows[4].push_back(Command(6203, 103, 2063, 2056, 2286, 2270, 46));
  return rows;
}

}  // namespace

const std::vector<std::vector<KeyboardKeyDef>>& KeyboardRows() {
  // The table is built once, on the first call, and shared by every later caller.
  static const std::vector<std::vector<KeyboardKeyDef>> rows = BuildRows();
  return rows;
}
