// The handheld's two screen layouts: 240 x 320 and the high-resolution 480 x 640, in which sizes and font heights
// double; the start window records the screen here and every control and screen reads it.
#pragma once

// Records the screen size and sets the high-resolution flag: a screen 480 pixels wide, or 640 or more.
void SetScreenLayout(int width, int height);
bool IsHighRes();
int ScreenWidth();
int ScreenHeight();

// A size of the normal layout, doubled in high resolution.
inline int Hr(int normalSize) { return IsHighRes() ? normalSize * 2 : normalSize; }
// The smallest font a label that does not fit its room shrinks to (the hall plan's tables, the quick buttons).
inline int SmallestLabelFont() { return IsHighRes() ? 10 : 8; }
// The value (a size, a resource identifier) of the layout in use.
template <class T>
T ByLayout(T highRes, T normal) {
  return IsHighRes() ? highRes : normal;
}
