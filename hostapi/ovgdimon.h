#pragma once
// The host's drawing-object monitor: the functions that make and free
// device contexts, bitmaps, pens, brushes, fonts and icons, reached by
// number, so that the host can count what a program holds. An object is a
// handle of the monitor's own: it records what was asked (a font's
// description, a brush's colour, a bitmap's size); the drawing itself is
// done on the platform's canvas by the caller, which frees the handle
// with the canvas object it stands for.
#include <cstdint>

#include "platform/types.h"

extern "C" {

using OvGdiHandle = void*;

// A logical font as the font function takes it (platform/types.h).
using OvLogFont = LogicalFont;

// The function of the number, or null for a number the monitor does not
// serve.
void* gpaOvGdiMon(int id);

// The monitor's count of objects made and not yet freed, all kinds
// together (device contexts given by GetDC included until released).
int OvGdiMonLiveObjects(void);

// The tracked forms of the functions, linked by name: each is given the
// source file and line of its call. An object remembers where it was made;
// a free that fails (an object not live, or of another kind) answers 0
// and is reported with the place of the call.
OvGdiHandle OvGdiMonGetDC(void* window, const char* file, int line);
int OvGdiMonReleaseDC(void* window, OvGdiHandle dc, const char* file, int line);
OvGdiHandle OvGdiMonCreateCompatibleDC(OvGdiHandle dc, const char* file, int line);
int OvGdiMonDeleteDC(OvGdiHandle dc, const char* file, int line);
OvGdiHandle OvGdiMonCreateCompatibleBitmap(OvGdiHandle dc, int width, int height, const char* file, int line);
OvGdiHandle OvGdiMonCreateSolidBrush(COLORREF colour, const char* file, int line);
OvGdiHandle OvGdiMonCreateFontIndirect(const OvLogFont* font, const char* file, int line);
int OvGdiMonDeleteObject(OvGdiHandle object, const char* file, int line);

// Test knobs. The live objects made by tracked calls from the source file
// (null: every live object).
int OvGdiMonLiveObjectsFrom(const char* file);
// The live objects, one a line ("<file>:<line> <kind>", a bitmap with its
// "WxH"; "?:0" for an untracked call), sorted, into out (size bytes with
// the terminator): the length of the whole text.
int OvGdiMonLiveReport(char* out, int size);
}

namespace ovgdimon {

// The numbers and the functions behind them.
enum : int {
  kGetDC = 104,                    // OvGdiHandle (void* window)
  kReleaseDC = 1008,               // int (void* window, OvGdiHandle dc)
  kDestroyIcon = 2504,             // int (OvGdiHandle icon)
  kDeleteObject = 9104,            // int (OvGdiHandle object)
  kCreateCompatibleDC = 10604,     // OvGdiHandle (OvGdiHandle dc)
  kDeleteDC = 10904,               // int (OvGdiHandle dc)
  kCreatePen = 11512,              // OvGdiHandle (int style, int width, COLORREF colour)
  kCreateSolidBrush = 12404,       // OvGdiHandle (COLORREF colour)
  kCreateBitmap = 12720,           // OvGdiHandle (int width, int height, unsigned planes, unsigned bits, const void*)
  kCreateCompatibleBitmap = 13012, // OvGdiHandle (OvGdiHandle dc, int width, int height)
  kCreateFontIndirectA = 17704,    // OvGdiHandle (const OvLogFont* font)
};

using GetDCFn = OvGdiHandle (*)(void*);
using ReleaseDCFn = int (*)(void*, OvGdiHandle);
using DeleteFn = int (*)(OvGdiHandle);
using CreateCompatibleDCFn = OvGdiHandle (*)(OvGdiHandle);
using CreatePenFn = OvGdiHandle (*)(int, int, COLORREF);
using CreateSolidBrushFn = OvGdiHandle (*)(COLORREF);
using CreateBitmapFn = OvGdiHandle (*)(int, int, unsigned, unsigned, const void*);
using CreateCompatibleBitmapFn = OvGdiHandle (*)(OvGdiHandle, int, int);
using CreateFontIndirectFn = OvGdiHandle (*)(const OvLogFont*);

}  // namespace ovgdimon
