// Repainting: update regions, the order windows paint in, the frame the system draws, and composing the screen.
#include <algorithm>
#include <functional>

#include "platform/gui/GdiCore.h"

namespace gui::core {

namespace {

// Builds a one-rectangle region and clamps a negative width or height to zero, so an inverted
// rectangle gives an empty region. The caller owns the result and must destroy it.
cairo_region_t* RectRegion(int x, int y, int w, int h) {
  cairo_rectangle_int_t r{x, y, std::max(w, 0), std::max(h, 0)};
  return cairo_region_create_rectangle(&r);
}

// A window needs painting when its frame is flagged, or when it has an update region with some
// area in it. An update region that exists but is empty does not count.
bool NeedsPaint(const Window* w) {
  return w->frameDirty || (w->update && !cairo_region_is_empty(w->update));
}

// Searches depth first, testing a parent before its children and the children in list order. A
// hidden window, or one with redraw off, hides its whole subtree from the search.
Window* FindPaintable(Window* w) {
  if (!EffectivelyVisible(w) || !w->redraw) return nullptr;
  if (NeedsPaint(w)) return w;
  for (Window* c : w->children) {
    if (Window* found = FindPaintable(c)) return found;
  }
  return nullptr;
}

// Draws a filled triangle centred in box. Its half-size s is a quarter of the shorter side, but
// never less than 2. For a 16x16 box, s is 4: the up arrow's base runs from cx-4 to cx+4 at cy+2,
// and its tip is at cy-2.
void DrawArrow(cairo_t* cr, const RECT& box, int direction) {
  // direction: 0 up, 1 down, 2 left, 3 right
  double cx = (box.left + box.right) / 2.0;
  double cy = (box.top + box.bottom) / 2.0;
  double s = std::max(2.0, std::min(box.Width(), box.Height()) / 4.0);
  SetSource(cr, GetSysColor(COLOR_BTNTEXT));
  cairo_new_path(cr);
  switch (direction) {
    case 0:
      cairo_move_to(cr, cx - s, cy + s / 2);
      cairo_line_to(cr, cx + s, cy + s / 2);
      cairo_line_to(cr, cx, cy - s / 2);
      break;
    case 1:
      cairo_move_to(cr, cx - s, cy - s / 2);
      cairo_line_to(cr, cx + s, cy - s / 2);
      cairo_line_to(cr, cx, cy + s / 2);
      break;
    case 2:
      cairo_move_to(cr, cx + s / 2, cy - s);
      cairo_line_to(cr, cx + s / 2, cy + s);
      cairo_line_to(cr, cx - s / 2, cy);
      break;
    default:
      cairo_move_to(cr, cx - s / 2, cy - s);
      cairo_line_to(cr, cx - s / 2, cy + s);
      cairo_line_to(cr, cx + s / 2, cy);
      break;
  }
  cairo_close_path(cr);
  cairo_fill(cr);
}

void DrawButtonFace(cairo_t* cr, const RECT& r) {
  FillRectColour(cr, r, GetSysColor(COLOR_BTNFACE));
  DrawEdgeColours(cr, r, false, true);
}

// Fills the track, then the two arrow buttons. A vertical bar gets up and down arrows, a
// horizontal bar gets left and right ones. The thumb is drawn only when the geometry marks the bar
// usable.
void DrawScrollBar(cairo_t* cr, const Window* w, int bar) {
  ScrollGeometry g = ScrollBarGeometry(w, bar);
  FillRectColour(cr, g.bar, GetSysColor(COLOR_SCROLLBAR));
  DrawButtonFace(cr, g.up);
  DrawButtonFace(cr, g.down);
  DrawArrow(cr, g.up, bar == SB_VERT ? 0 : 2);
  DrawArrow(cr, g.down, bar == SB_VERT ? 1 : 3);
  if (g.usable) DrawButtonFace(cr, g.thumb);
}

// Fills the caption band in the active or inactive colour, then places the close box and, if there
// is one, the minimise box from the right. Each box moves textRight leftward, so the title never
// runs under a button.
void DrawCaption(cairo_t* cr, const Window* w, bool active) {
  RECT cap = CaptionRect(w);
  FillRectColour(cr, cap, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  int textRight = cap.right - 2;
  if (w->style & WS_SYSMENU) {
    RECT close = CloseBoxRect(w);
    DrawButtonFace(cr, close);
    SetSource(cr, GetSysColor(COLOR_BTNTEXT));
    // Save and restore keep the antialiasing and line width local to the cross. PaintFrame turns
    // antialiasing off, so it is switched back on here for the diagonal strokes.
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_width(cr, 1.5 * SystemScale());
    double inset = close.Height() / 3.5;
    cairo_move_to(cr, close.left + inset, close.top + inset);
    cairo_line_to(cr, close.right - inset, close.bottom - inset);
    cairo_move_to(cr, close.right - inset, close.top + inset);
    cairo_line_to(cr, close.left + inset, close.bottom - inset);
    cairo_stroke(cr);
    cairo_restore(cr);
    textRight = close.left - 2;
    // The minimise box is only considered inside the system-menu branch. This matches
    // MinimiseBoxRect, which is empty without a close box.
    if (w->style & WS_MINIMIZEBOX) {
      RECT mini = MinimiseBoxRect(w);
      DrawButtonFace(cr, mini);
      int inset2 = mini.Height() / 4;
      FillRectColour(cr, RECT{mini.left + inset2, mini.bottom - inset2 - 2, mini.right - inset2, mini.bottom - inset2},
                     GetSysColor(COLOR_BTNTEXT));
      textRight = mini.left - 2;
    }
  }
  // The font size is three fifths of the caption height, never below 8. A 20-pixel caption gives
  // 12, passed negated.
  FontObject* font = static_cast<FontObject*>(FindObject(SystemFont(-std::max(8, cap.Height() * 3 / 5), FW_BOLD)));
  std::u16string title = w->text;
  cairo_save(cr);
  // The clip width is clamped to zero when the buttons leave no room, so the title is then hidden
  // entirely.
  cairo_rectangle(cr, cap.left, cap.top, std::max<LONG>(0, LONG(textRight - cap.left)), cap.Height());
  cairo_clip(cr);
  // The text starts 4 pixels in and is centred vertically: the spare height left over by the
  // font's height is split above and below.
  DrawTextRun(cr, font, title, cap.left + 4, cap.top + (cap.Height() - font->metrics.height) / 2,
              GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  cairo_restore(cr);
}

}  // namespace

// Returns the part of a window that can show, in its top-level window's coordinates; the caller
// owns the region. It starts from the window rectangle, or the client rectangle when clientOnly is
// set. It is then cut to every ancestor's client area and to the top-level's bounds. Visible
// children are removed for WS_CLIPCHILDREN when clientOnly is set, and visible later siblings are
// removed for WS_CLIPSIBLINGS. A window that is not effectively visible gets an empty region.
cairo_region_t* VisibleRegion(const Window* w, bool clientOnly) {
  if (!EffectivelyVisible(w)) return cairo_region_create();
  POINT o = clientOnly ? ClientOriginInTop(w) : WindowOriginInTop(w);
  RECT cr = ClientRectInWindow(w);
  int width = clientOnly ? cr.Width() : w->rect.Width();
  int height = clientOnly ? cr.Height() : w->rect.Height();
  cairo_region_t* r = RectRegion(o.x, o.y, width, height);
  for (const Window* p = w->parent; p; p = p->parent) {
    POINT po = ClientOriginInTop(p);
    RECT pc = ClientRectInWindow(p);
    cairo_rectangle_int_t clip{po.x, po.y, pc.Width(), pc.Height()};
    cairo_region_intersect_rectangle(r, &clip);
  }
  const Window* top = w;
  while (top->parent) top = top->parent;
  // The top-level's bounds start at 0,0 because every coordinate here is relative to the top-level
  // window.
  cairo_rectangle_int_t bounds{0, 0, top->rect.Width(), top->rect.Height()};
  cairo_region_intersect_rectangle(r, &bounds);
  if (clientOnly && (w->style & WS_CLIPCHILDREN)) {
    for (const Window* c : w->children) {
      if (!(c->style & WS_VISIBLE)) continue;
      POINT co = WindowOriginInTop(c);
      cairo_rectangle_int_t cut{co.x, co.y, c->rect.Width(), c->rect.Height()};
      cairo_region_subtract_rectangle(r, &cut);
    }
  }
  // Only siblings after w in the parent's list are cut, since they are the ones painted over it.
  if ((w->style & WS_CLIPSIBLINGS) && w->parent) {
    const auto& sib = w->parent->children;
    auto it = std::find(sib.begin(), sib.end(), w);
    for (++it; it != sib.end(); ++it) {
      if (!((*it)->style & WS_VISIBLE)) continue;
      POINT so = WindowOriginInTop(*it);
      cairo_rectangle_int_t cut{so.x, so.y, (*it)->rect.Width(), (*it)->rect.Height()};
      cairo_region_subtract_rectangle(r, &cut);
    }
  }
  return r;
}

// Adds clientRegion, given in w's client coordinates, to w's update region; null means the whole
// client area. The region is first clipped to the client area, and the erase flag is set only if
// something was added. children selects kNoChildren, kAllChildren, or kChildrenByStyle, where
// kChildrenByStyle includes children only when w lacks WS_CLIPCHILDREN. Each visible child
// receives the overlapping part, translated into its own client coordinates, always with erase
// set. The queue is woken at the end so its loop sees the pending paint.
void InvalidateWindow(Window* w, const cairo_region_t* clientRegion, bool erase, bool frame, int children) {
  if (!EffectivelyVisible(w) || !w->redraw) return;
  RECT c = ClientRectInWindow(w);
  cairo_rectangle_int_t client{0, 0, c.Width(), c.Height()};
  cairo_region_t* add = clientRegion ? cairo_region_copy(clientRegion) : cairo_region_create_rectangle(&client);
  cairo_region_intersect_rectangle(add, &client);
  if (frame) w->frameDirty = true;
  if (!cairo_region_is_empty(add)) {
    if (!w->update) w->update = cairo_region_create();
    cairo_region_union(w->update, add);
    if (erase) w->erase = true;
  }
  bool withChildren = children == kAllChildren || (children == kChildrenByStyle && !(w->style & WS_CLIPCHILDREN));
  if (withChildren) {
    for (Window* child : w->children) {
      if (!(child->style & WS_VISIBLE)) continue;
      cairo_region_t* part = cairo_region_copy(add);
      cairo_rectangle_int_t cr{child->rect.left, child->rect.top, child->rect.Width(), child->rect.Height()};
      cairo_region_intersect_rectangle(part, &cr);
      if (!cairo_region_is_empty(part)) {
        RECT cc = ClientRectInWindow(child);
        // Child rectangles are in the parent's client coordinates. Subtracting the child's
        // position and its client inset moves the part into the child's client coordinates.
        cairo_region_translate(part, -child->rect.left - cc.left, -child->rect.top - cc.top);
        cairo_rectangle_int_t childClient{0, 0, cc.Width(), cc.Height()};
        // The child's frame is repainted when the part does not fully cover its client area, or
        // when the child has any non-client area at all. So a child with even a 1-pixel border
        // always gets its frame redrawn.
        bool frameTouched = cairo_region_contains_rectangle(part, &childClient) != CAIRO_REGION_OVERLAP_IN ||
                            cc.left > 0 || cc.top > 0 || cc.Width() < child->rect.Width() ||
                            cc.Height() < child->rect.Height();
        InvalidateWindow(child, part, true, frameTouched, children == kAllChildren ? kAllChildren : kChildrenByStyle);
      }
      cairo_region_destroy(part);
    }
  }
  cairo_region_destroy(add);
  Wake(w->queue);
}

// Invalidates w completely: its frame, its client area, and all descendants. Then, recursively, it
// invalidates each later sibling that overlaps w. frameDirty is set before the call, so the flag
// sticks even when InvalidateWindow returns early for a hidden window or one with redraw off.
void InvalidateWhole(Window* w) {
  w->frameDirty = true;
  InvalidateWindow(w, nullptr, true, true, kAllChildren);
  // Siblings above that overlap would be painted over: they repaint too.
  if (w->parent && EffectivelyVisible(w)) {
    const auto& sib = w->parent->children;
    auto it = std::find(sib.begin(), sib.end(), w);
    if (it == sib.end()) return;
    for (++it; it != sib.end(); ++it) {
      Window* s = *it;
      RECT overlap;
      if (IntersectRect(&overlap, &s->rect, &w->rect)) InvalidateWhole(s);
    }
  }
}

// Repaints what lies under rectInParent, which is given in the parent's client coordinates. The
// parent's client area is invalidated without its children. Then each other visible sibling that
// overlaps the rectangle gets the overlap, converted to its client coordinates, along with its
// frame and all its descendants.
void InvalidateAreaBelow(Window* w, const RECT& rectInParent) {
  Window* p = w->parent;
  if (!p) return;
  cairo_region_t* r = RectRegion(rectInParent.left, rectInParent.top, rectInParent.Width(), rectInParent.Height());
  InvalidateWindow(p, r, true, false, kNoChildren);
  for (Window* s : p->children) {
    if (s == w || !(s->style & WS_VISIBLE)) continue;
    RECT overlap;
    if (!IntersectRect(&overlap, &s->rect, &rectInParent)) continue;
    RECT sc = ClientRectInWindow(s);
    // For example, an overlap starting at x=30, in a sibling at x=20 with a 2-pixel client inset,
    // becomes client x=8.
    cairo_region_t* part = RectRegion(overlap.left - s->rect.left - sc.left, overlap.top - s->rect.top - sc.top,
                                      overlap.Width(), overlap.Height());
    s->frameDirty = true;
    InvalidateWindow(s, part, true, true, kAllChildren);
    cairo_region_destroy(part);
  }
  cairo_region_destroy(r);
}

// Keeps one backing image per top-level window, sized to the window and at least 1x1. A matching
// image is reused. Otherwise the old one is destroyed and replaced with a new image, and the
// surface is marked dirty.
void EnsureSurface(Window* top) {
  int width = std::max(1, int(top->rect.Width()));
  int height = std::max(1, int(top->rect.Height()));
  if (top->surface && top->surface->image && cairo_image_surface_get_width(top->surface->image) == width &&
      cairo_image_surface_get_height(top->surface->image) == height) {
    return;
  }
  if (!top->surface) top->surface = std::make_unique<Surface>();
  if (top->surface->image) cairo_surface_destroy(top->surface->image);
  top->surface->image = NewImage(width, height);
  top->surface->dirty = true;
}

// Scans top-level windows in TopLevels order, skipping those owned by other queues. It returns the
// first window, parent before child, that needs painting.
Window* NextWindowToPaint(ThreadQueue* queue) {
  for (Window* top : TopLevels()) {
    if (top->queue != queue) continue;
    if (Window* w = FindPaintable(top)) return w;
  }
  return nullptr;
}

bool HasPendingPaint(ThreadQueue* queue) { return NextWindowToPaint(queue) != nullptr; }

// The caption exists only when every bit of WS_CAPTION is set. It is inset by the dialog-frame
// width on the left, top and right, and is SM_CYCAPTION tall, in window coordinates.
RECT CaptionRect(const Window* w) {
  if ((w->style & WS_CAPTION) != WS_CAPTION) return RECT{};
  int edge = GetSystemMetrics(SM_CXDLGFRAME);
  return RECT{edge, edge, w->rect.Width() - edge, edge + GetSystemMetrics(SM_CYCAPTION)};
}

// The close box is a square whose side is the caption height minus 4, inset 2 pixels from the
// caption's top and right. An 18-pixel caption gives a 14-pixel box.
RECT CloseBoxRect(const Window* w) {
  RECT cap = CaptionRect(w);
  if (IsRectEmpty(&cap) || !(w->style & WS_SYSMENU)) return RECT{};
  int s = cap.Height() - 4;
  return RECT{cap.right - 2 - s, cap.top + 2, cap.right - 2, cap.top + 2 + s};
}

// The minimise box is the same size as the close box and sits 2 pixels to its left.
RECT MinimiseBoxRect(const Window* w) {
  RECT close = CloseBoxRect(w);
  if (IsRectEmpty(&close) || !(w->style & WS_MINIMIZEBOX)) return RECT{};
  int s = close.Width();
  return RECT{close.left - 2 - s, close.top, close.left - 2, close.bottom};
}

// Lays out a scroll bar in window coordinates, just outside the client rectangle: to its right
// when vertical, below it when horizontal. Each arrow button is one bar-thickness long but at most
// half the bar, so the two never overlap. A bar that is not shown returns the default geometry.
ScrollGeometry ScrollBarGeometry(const Window* w, int bar) {
  ScrollGeometry g;
  RECT client = ClientRectInWindow(w);
  const ScrollBar& sb = bar == SB_VERT ? w->vscroll : w->hscroll;
  if (!sb.shown) return g;
  int thickness = GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL);
  if (bar == SB_VERT) {
    g.bar = RECT{client.right, client.top, client.right + thickness, client.bottom};
    int arrow = std::min(thickness, g.bar.Height() / 2);
    g.up = RECT{g.bar.left, g.bar.top, g.bar.right, g.bar.top + arrow};
    g.down = RECT{g.bar.left, g.bar.bottom - arrow, g.bar.right, g.bar.bottom};
    g.trackStart = g.up.bottom;
    g.trackLength = g.down.top - g.up.bottom;
  } else {
    g.bar = RECT{client.left, client.bottom, client.right, client.bottom + thickness};
    int arrow = std::min(thickness, g.bar.Width() / 2);
    g.up = RECT{g.bar.left, g.bar.top, g.bar.left + arrow, g.bar.bottom};
    g.down = RECT{g.bar.right - arrow, g.bar.top, g.bar.right, g.bar.bottom};
    g.trackStart = g.up.right;
    g.trackLength = g.down.left - g.up.right;
  }
  // The range counts positions inclusively: min 0 and max 99 give 100. The bar is usable only when
  // the range exceeds the page (taken as at least 1) and the track is more than 4 pixels long.
  int range = sb.max - sb.min + 1;
  int page = int(sb.page);
  g.usable = range > std::max(page, 1) && g.trackLength > 4;
  if (!g.usable) return g;
  // The thumb length is proportional to page over range, or one bar-thickness when page is 0. It
  // is then kept between 8 pixels (or the whole track, if shorter) and the track length. A
  // 100-pixel track with page 25 and range 100 gives a 25-pixel thumb.
  int thumb = page > 0 ? g.trackLength * page / range : thickness;
  thumb = std::clamp(thumb, std::min(8, g.trackLength), g.trackLength);
  int movable = range - std::max(page, 1);
  // The position maps linearly onto the free track. With range 100 and page 25, movable is 75; pos
  // 75 gives offset (100-25)*75/75 = 75, so the thumb sits at the track's end.
  int offset = movable > 0 ? (g.trackLength - thumb) * (sb.pos - sb.min) / movable : 0;
  g.thumbLength = thumb;
  if (bar == SB_VERT) {
    g.thumb = RECT{g.bar.left, g.trackStart + offset, g.bar.right, g.trackStart + offset + thumb};
  } else {
    g.thumb = RECT{g.trackStart + offset, g.bar.top, g.trackStart + offset + thumb, g.bar.bottom};
  }
  return g;
}

// Inverts ScrollBarGeometry's mapping and rounds to the nearest position. With span 75 and movable
// 75, a thumb 40 pixels into the track gives (40*75+37)/75 = 40. An unusable bar keeps its current
// position, and a bar with no room to move gives min.
int ScrollPosFromThumb(const Window* w, int bar, int thumbStart) {
  ScrollGeometry g = ScrollBarGeometry(w, bar);
  const ScrollBar& sb = bar == SB_VERT ? w->vscroll : w->hscroll;
  if (!g.usable) return sb.pos;
  int span = g.trackLength - g.thumbLength;
  int movable = sb.max - sb.min + 1 - std::max<int>(int(sb.page), 1);
  if (span <= 0 || movable <= 0) return sb.min;
  int offset = std::clamp(thumbStart - g.trackStart, 0, span);
  return sb.min + (offset * movable + span / 2) / span;
}

// Takes p in window coordinates. The order matters: the close and minimise boxes lie inside the
// caption, so they are tested before it. Any point inside the window that matches no part counts
// as border.
LRESULT FrameHitTest(const Window* w, POINT p) {
  RECT whole{0, 0, w->rect.Width(), w->rect.Height()};
  if (!PtInRect(&whole, p)) return HTNOWHERE;
  RECT client = ClientRectInWindow(w);
  if (PtInRect(&client, p)) return HTCLIENT;
  ScrollGeometry v = ScrollBarGeometry(w, SB_VERT);
  if (w->vscroll.shown && PtInRect(&v.bar, p)) return HTVSCROLL;
  ScrollGeometry h = ScrollBarGeometry(w, SB_HORZ);
  if (w->hscroll.shown && PtInRect(&h.bar, p)) return HTHSCROLL;
  RECT close = CloseBoxRect(w);
  if (PtInRect(&close, p)) return HTCLOSE;
  RECT mini = MinimiseBoxRect(w);
  if (PtInRect(&mini, p)) return HTMINBUTTON;
  RECT cap = CaptionRect(w);
  if (PtInRect(&cap, p)) return HTCAPTION;
  return HTBORDER;
}

// Draws the non-client area into the top-level window's backing image. It clips to the window's
// visible region minus its client rectangle. frameDirty is cleared first, so a hidden or frameless
// window drops the flag without drawing anything.
void PaintFrame(HWND hwnd) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w || !w->frameDirty) return;
  w->frameDirty = false;
  if (!EffectivelyVisible(w)) return;
  RECT insets = NonClientInsets(w);
  if (insets.left == 0 && insets.top == 0 && insets.right == 0 && insets.bottom == 0) return;
  Window* top = TopLevelOf(w);
  EnsureSurface(top);
  cairo_t* cr = cairo_create(top->surface->image);
  cairo_region_t* visible = VisibleRegion(w, false);
  POINT co = ClientOriginInTop(w);
  RECT client = ClientRectInWindow(w);
  cairo_rectangle_int_t clientRect{co.x, co.y, client.Width(), client.Height()};
  cairo_region_subtract_rectangle(visible, &clientRect);
  int n = cairo_region_num_rectangles(visible);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(visible, i, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  // A zero-sized rectangle keeps the clip empty when nothing of the frame can show.
  if (n == 0) cairo_rectangle(cr, 0, 0, 0, 0);
  cairo_clip(cr);
  cairo_region_destroy(visible);
  POINT o = WindowOriginInTop(w);
  // After this translation, drawing uses window coordinates, the same ones CaptionRect and
  // ScrollBarGeometry return.
  cairo_translate(cr, o.x, o.y);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  RECT all{0, 0, w->rect.Width(), w->rect.Height()};
  DWORD s = w->style;
  RECT inner = all;
  // Draws either a dialog-style frame or a thin border. inner shrinks past whatever was drawn, so
  // the client and static edges are drawn inside it.
  if ((s & WS_CAPTION) == WS_CAPTION || (s & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
    int edge = GetSystemMetrics(SM_CXDLGFRAME);
    FillRectColour(cr, all, GetSysColor(COLOR_BTNFACE));
    DrawEdgeColours(cr, all, false, true);
    InflateRect(&inner, -edge, -edge);
  } else if (s & WS_BORDER) {
    FrameRectColour(cr, all, GetSysColor(COLOR_WINDOWFRAME));
    InflateRect(&inner, -1, -1);
  }
  if (w->exStyle & WS_EX_CLIENTEDGE) {
    DrawEdgeColours(cr, inner, true, true);
    InflateRect(&inner, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  }
  if (w->exStyle & WS_EX_STATICEDGE) {
    DrawEdgeColours(cr, inner, true, false);
  }
  if ((s & WS_CAPTION) == WS_CAPTION) {
    // The caption is drawn as active when this window is its queue's active window.
    bool active = w->queue && w->queue->active == hwnd;
    DrawCaption(cr, w, active);
  }
  if (w->vscroll.shown) DrawScrollBar(cr, w, SB_VERT);
  if (w->hscroll.shown) DrawScrollBar(cr, w, SB_HORZ);
  // When both bars are shown, fills the corner square where they meet.
  if (w->vscroll.shown && w->hscroll.shown) {
    FillRectColour(cr, RECT{client.right, client.bottom, client.right + GetSystemMetrics(SM_CXVSCROLL),
                            client.bottom + GetSystemMetrics(SM_CYHSCROLL)},
                   GetSysColor(COLOR_BTNFACE));
  }
  cairo_destroy(cr);
  top->surface->dirty = true;
}

// Reads the pending state and child handles under the lock, then releases it. The window procedure
// therefore runs without the lock held, and the copied handle list is used instead of w->children.
// Each window's own frame and client area are painted before its children, and children always
// recurse into their own children.
void PaintNow(HWND hwnd, bool children) {
  bool needsClient = false;
  std::vector<HWND> kids;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w || !EffectivelyVisible(w)) return;
    needsClient = w->update && !cairo_region_is_empty(w->update);
    if (children) {
      for (Window* c : w->children) kids.push_back(c->handle);
    }
  }
  PaintFrame(hwnd);
  if (needsClient) CallProc(hwnd, WM_PAINT, 0, 0);
  for (HWND k : kids) PaintNow(k, true);
}

// Returns a new image that the caller owns: hwnd's top-level window, with visible caption-less
// top-levels drawn over it at their offsets. Those must come after it in TopLevels, be owned by it
// directly or through an owner chain, and already have a surface. An unknown handle gives null.
cairo_surface_t* ComposeWindow(HWND hwnd) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  w = TopLevelOf(w);
  EnsureSurface(w);
  cairo_surface_t* out = NewImage(w->rect.Width(), w->rect.Height());
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, w->surface->image, 0, 0);
  cairo_paint(cr);
  // Pop-ups without a caption that this window owns (drop-down lists, menus) show inside its picture.
  bool above = false;
  for (Window* o : TopLevels()) {
    if (o == w) {
      above = true;
      continue;
    }
    if (!above || !EffectivelyVisible(o) || (o->style & WS_CAPTION) == WS_CAPTION || !o->surface) continue;
    bool owned = false;
    for (Window* k = o->owner; k; k = k->owner) owned = owned || k == w;
    if (!owned) continue;
    cairo_set_source_surface(cr, o->surface->image, o->rect.left - w->rect.left, o->rect.top - w->rect.top);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  return out;
}

// Builds a new screen image that the caller owns. Visible top-level windows are painted in
// TopLevels order, so later ones cover earlier ones. The task bar is drawn just before the first
// topmost window, or last when there is none.
cairo_surface_t* ComposeScreen() {
  Lock lock(Mutex());
  cairo_surface_t* out = NewImage(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  cairo_t* cr = cairo_create(out);
  SetSource(cr, GetSysColor(COLOR_BACKGROUND));
  cairo_paint(cr);
  // The task bar stays above ordinary windows and below topmost ones, as the device's shell keeps it.
  bool taskBarDrawn = false;
  for (Window* w : TopLevels()) {
    if (!EffectivelyVisible(w)) continue;
    if (!taskBarDrawn && (w->exStyle & WS_EX_TOPMOST)) {
      DrawTaskBar(cr, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
      taskBarDrawn = true;
    }
    EnsureSurface(w);
    cairo_set_source_surface(cr, w->surface->image, w->rect.left, w->rect.top);
    cairo_paint(cr);
  }
  if (!taskBarDrawn) DrawTaskBar(cr, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  cairo_destroy(cr);
  return out;
}

}  // namespace gui::core

namespace gui {

using namespace core;

// Moves the update region out of the window, so it no longer needs painting, and clears its erase
// flag. It makes a paint DC from that region and sets rcPaint to the region's bounding box.
// WM_ERASEBKGND is sent after the lock is released. fErase is left true only when an erase was
// pending and the procedure answered zero.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps) return nullptr;
  HDC hdc;
  bool erase;
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    cairo_region_t* region = w->update ? w->update : cairo_region_create();
    w->update = nullptr;
    erase = w->erase;
    w->erase = false;
    hdc = NewWindowDC(w, true, region);
    FindDC(hdc)->kind = DeviceContext::Kind::Paint;
    cairo_rectangle_int_t e;
    cairo_region_get_extents(region, &e);
    ps->rcPaint = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    cairo_region_destroy(region);
    Window* top = TopLevelOf(w);
    if (top->surface) top->surface->dirty = true;
  }
  bool erased = false;
  if (erase) erased = CallProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) != 0;
  ps->hdc = hdc;
  ps->fErase = erase && !erased;
  return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return 0;
  return ReleaseDC(hwnd, ps->hdc);
}

// A null hwnd invalidates every top-level window completely, frames included. Otherwise rect is in
// client coordinates, a negative size becomes empty, children are included by style, and the frame
// is left alone.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Lock lock(Mutex());
  if (!hwnd) {
    for (Window* top : TopLevels()) InvalidateWhole(top);
    return 1;
  }
  Window* w = Find(hwnd);
  if (!w) return 0;
  cairo_region_t* r = nullptr;
  if (rect) {
    cairo_rectangle_int_t cr{rect->left, rect->top, std::max<LONG>(0, LONG(rect->Width())), std::max<LONG>(0, LONG(rect->Height()))};
    r = cairo_region_create_rectangle(&cr);
  }
  InvalidateWindow(w, r, erase != 0, false, kChildrenByStyle);
  if (r) cairo_region_destroy(r);
  return 1;
}

// A null rect drops the whole update region and the erase flag. A given rect only subtracts from
// the region, leaving the erase flag as it was.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (!rect) {
    if (w->update) cairo_region_destroy(w->update);
    w->update = nullptr;
    w->erase = false;
    return 1;
  }
  if (w->update) {
    cairo_rectangle_int_t cr{rect->left, rect->top, std::max<LONG>(0, LONG(rect->Width())), std::max<LONG>(0, LONG(rect->Height()))};
    cairo_region_subtract_rectangle(w->update, &cr);
  }
  return 1;
}

// Paints only hwnd itself, at once, and only what is pending. Its children are not painted.
BOOL UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  PaintNow(hwnd, false);
  return 1;
}

// A region handle takes precedence over rect; with neither, the whole client area is used.
// RDW_VALIDATE without a region drops the whole update region. RDW_UPDATENOW or RDW_ERASENOW
// paints at once, after the lock is released, and includes children unless RDW_NOCHILDREN is set.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  {
    Lock lock(Mutex());
    Window* w = Find(hwnd);
    if (!w) return 0;
    int children = (flags & RDW_ALLCHILDREN) ? kAllChildren : (flags & RDW_NOCHILDREN) ? kNoChildren : kChildrenByStyle;
    cairo_region_t* r = nullptr;
    if (auto* ro = FindObjectAs<RegionObject>(region, OBJ_REGION)) {
      r = cairo_region_copy(ro->region);
    } else if (rect) {
      cairo_rectangle_int_t cr{rect->left, rect->top, std::max<LONG>(0, LONG(rect->Width())),
                               std::max<LONG>(0, LONG(rect->Height()))};
      r = cairo_region_create_rectangle(&cr);
    }
    if (flags & RDW_INVALIDATE) InvalidateWindow(w, r, (flags & RDW_ERASE) != 0, (flags & RDW_FRAME) != 0, children);
    if (flags & RDW_VALIDATE) {
      if (r && w->update) {
        cairo_region_subtract(w->update, r);
      } else if (w->update) {
        cairo_region_destroy(w->update);
        w->update = nullptr;
      }
    }
    if (r) cairo_region_destroy(r);
  }
  if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(hwnd, (flags & RDW_NOCHILDREN) == 0);
  return 1;
}

// Reports the bounding box of the update region, in client coordinates. The third argument is not
// used.
BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL) {
  Lock lock(Mutex());
  Window* w = Find(hwnd);
  if (!w) return 0;
  RECT r;
  if (w->update && !cairo_region_is_empty(w->update)) {
    cairo_rectangle_int_t e;
    cairo_region_get_extents(w->update, &e);
    r = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
  }
  if (out) *out = r;
  return !IsRectEmpty(&r);
}

}  // namespace gui
