// Drawing: device contexts for windows, painting and memory, with pens, brushes, fonts, bitmaps and regions over Cairo.
#pragma once

#include <string>

#include "platform/gui/Types.h"

namespace gui {

// BeginPaint fills this structure and the same one goes back to EndPaint, which takes it as const.
// hdc is the painting context that the pair opens and closes.
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = 0;
  RECT rcPaint;
};

// The logical description of a font: CreateFontIndirect takes one, and GetObject writes one for a
// font handle. Every field starts at zero, so an untouched LOGFONT asks for the default height and
// normal weight, going by the comments on lfHeight and lfWeight.
struct LOGFONT {
  LONG lfHeight = 0;  // below 0: character height in pixels; above 0: cell height; 0: the default height
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = 0;  // 0 or 400 normal, 700 bold
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  // The face name is a fixed array of 32 wide characters, zero-filled by its initialiser.
  WCHAR lfFaceName[32] = {};
};

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;

// GetTextMetrics fills this for a context's font. Every field starts at zero.
struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
  LONG tmOverhang = 0;
  BYTE tmItalic = 0;
  BYTE tmUnderlined = 0;
  BYTE tmStruckOut = 0;
};

// The description behind a pen: CreatePenIndirect takes one and GetObject writes one. lopnStyle
// takes the PS_ values below.
struct LOGPEN {
  UINT lopnStyle = 0;
  POINT lopnWidth;
  COLORREF lopnColor = 0;
};

// lbStyle takes the BS_ values. BS_NULL and BS_HOLLOW are both 1, so they name one style.
struct LOGBRUSH {
  UINT lbStyle = 0;
  COLORREF lbColor = 0;
  LONG_PTR lbHatch = 0;
};

// GetObject writes this for a bitmap handle. bmPlanes starts at 1. bmBits is only a pointer, so
// the structure holds no pixel storage of its own.
struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 0;
  void* bmBits = nullptr;
};

#pragma pack(push, 2)
// The 2-byte packing puts bfSize at offset 2, straight after bfType, giving 2+4+2+2+4 = 14 bytes.
// With natural alignment bfSize would move to offset 4 and the struct would grow to 16, which
// would misplace every field after bfType when a file header is read into it. The static_assert
// below holds the 14.
struct BITMAPFILEHEADER {
  WORD bfType = 0;
  DWORD bfSize = 0;
  WORD bfReserved1 = 0;
  WORD bfReserved2 = 0;
  DWORD bfOffBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

// This header needs no packing: its fields fall on natural boundaries and add up to 40 bytes. That
// is also biSize's default, so a default header already states its own size.
struct BITMAPINFOHEADER {
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;  // above 0: rows stored bottom-up
  WORD biPlanes = 1;
  WORD biBitCount = 0;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue = 0;
  BYTE rgbGreen = 0;
  BYTE rgbRed = 0;
  BYTE rgbReserved = 0;
};

// The one-element bmiColors marks where the colour table starts, straight after the 40-byte
// header. Any further entries lie past the end of this struct in the same buffer.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// These are the values for biCompression. BI_RGB is 0, the field's default, so a default header
// describes uncompressed pixels.
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

// Device contexts.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);  // the client area; null gives the whole screen
// Contexts from GetDC and GetWindowDC are returned through ReleaseDC. Those from
// CreateCompatibleDC are returned through DeleteDC.
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// DeviceContext keeps a stack of DcState in its saved vector. Each DcState holds the pen, brush,
// font, colours, background mode, alignment, fill mode, viewport, current position and clip.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int saved);

// Objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
// HOLLOW_BRUSH is only another name for index 5, so both fetch the same stock brush.
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// GdiObject::type holds these values, and FindObjectAs matches a handle against them before
// casting.
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_DC = 3;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;
constexpr UINT OBJ_REGION = 8;
constexpr UINT OBJ_MEMDC = 10;

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = 1;

HGDIOBJ GetStockObject(int index);
// Answers the object it displaced. The header control's painter selects that object back after
// drawing its text, which leaves the context as it found it.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
UINT GetObjectType(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, void* out);  // BITMAP, LOGFONT, LOGPEN or LOGBRUSH
// Drawing objects alive now (stock objects excluded): the client deletes everything a routine creates.
int LiveGdiObjectCount();

HPEN CreatePen(int style, int width, COLORREF colour);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HFONT CreateFontIndirect(const LOGFONT* font);
// The face "Arial" with the given height and weight and every other field zero, as the handheld's controls make.
HFONT CreateArialFont(int height, int weight, bool italic = false, bool underline = false);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A bitmap from a device-independent description: header, colour table and bits (rows bottom-up when height > 0).
HBITMAP CreateDIBitmapFromBits(const BITMAPINFO* info, const void* bits);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* r);
// Modes for CombineRgn: AND intersects a and b, OR unites them, XOR keeps what lies in only one,
// DIFF keeps a minus b, and COPY takes a.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
// These codes tell how many rectangles a region result needs: none, one, or more. RGN_ERROR, which
// is 0, marks failure.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = 0;
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int GetRgnBox(HRGN region, RECT* out);
BOOL PtInRegion(HRGN region, int x, int y);

// Attributes.
constexpr int TRANSPARENT = 1;
// A new DeviceContext starts OPAQUE with background 0xFFFFFF, text colour 0, alignment 0,
// ALTERNATE filling and BLACKONWHITE stretching.
constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
// TA_LEFT and TA_TOP are 0, so an alignment of 0 means top-left. The horizontal values share bits:
// TA_CENTER (6) includes TA_RIGHT's 2, so (align & TA_CENTER) gives 0 for left, 2 for right and 6
// for centre. Vertically, TA_BASELINE (24) includes TA_BOTTOM's 8 in the same way.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
int SetPolyFillMode(HDC hdc, int mode);
constexpr int BLACKONWHITE = 1;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
int SetStretchBltMode(HDC hdc, int mode);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetViewportOrgEx(HDC hdc, POINT* out);

// Clipping.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int SelectClipRgn(HDC hdc, HRGN region);
int GetClipBox(HDC hdc, RECT* out);

// Lines and shapes: outlines with the pen, insides with the brush, right and bottom edges excluded.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* r, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* r, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* r);
BOOL DrawFocusRect(HDC hdc, const RECT* r);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);

// Outer borders use bits 1 and 2, and inner borders use 4 and 8. Each EDGE_ value takes one of
// each: RAISED is 1|4 = 5, SUNKEN 2|8 = 10, ETCHED 2|4 = 6 and BUMP 1|8 = 9.
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
constexpr UINT EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr UINT EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr UINT EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
// All four sides together: 1|2|4|8 = 0xF.
constexpr UINT BF_RECT = 0x000F;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_ADJUST = 0x2000;
// Takes the rectangle through a non-const pointer, so the call may write it back.
BOOL DrawEdge(HDC hdc, RECT* r, UINT edge, UINT flags);

// Text.
constexpr UINT DT_TOP = 0x00000000;
// DT_TOP and DT_LEFT are 0, so top and left placement apply whenever no other vertical or
// horizontal flag is set.
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;

// Option bits for ExtTextOut.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// count -1 means a zero-terminated text. Answers the height of the text drawn.
int DrawText(HDC hdc, LPCWSTR text, int count, RECT* r, UINT format);
int DrawTextUtf8(HDC hdc, std::string_view text, RECT* r, UINT format);
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* r, LPCWSTR text, UINT count, const int* dx);
BOOL TextOut(HDC hdc, int x, int y, LPCWSTR text, int count);
BOOL GetTextExtentPoint32(HDC hdc, LPCWSTR text, int count, SIZE* out);
BOOL GetTextExtentExPoint(HDC hdc, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* out);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out);
int GetTextFace(HDC hdc, int size, LPWSTR out);

// Pictures.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);
// Copies with stretching, leaving out the source pixels of the transparent colour.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, COLORREF transparent);
// Draws part of a device-independent bitmap. srcY counts from the bottom row for bottom-up bitmaps, as the
// system does; the bits are read only within the size that the header describes.
int StretchDIBits(HDC dest, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC dest, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage);
COLORREF GetPixel(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);

// Device capabilities.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
int GetDeviceCaps(HDC hdc, int index);

}  // namespace gui
