// The on-screen keyboard's keys: identifiers, what each types or does, their pictures in both layouts and their
// place in the five rows.
#pragma once

#include <vector>

#include "platform/gui/Types.h"

struct KeyboardKeyDef {
  gui::UINT id = 0;
  char16_t normal = 0;   // the character typed, 0 for command and mode keys
  char16_t shifted = 0;  // in shift and caps mode
  int command = 0;       // 100-103, 0 for others
  int modeKey = 0;       // 1 shift, 2 caps
  // Pictures: pressed, normal, alternate pressed, alternate normal (alternates 0 when the key has none).
  gui::UINT normalLayout[4] = {};
  gui::UINT highResLayout[4] = {};
  int width = 19;        // normal layout, doubled in high resolution; used when the picture is missing
  int height = 20;
};

// The keys row by row (5 rows), left to right.
const std::vector<std::vector<KeyboardKeyDef>>& KeyboardRows();
