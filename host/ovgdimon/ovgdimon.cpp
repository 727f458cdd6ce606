// The drawing-object monitor: every object made through it is kept in one
// table until it is freed, so the count of live objects is exact; freeing
// a handle the monitor did not make (or freeing one twice, or with the
// function of another kind) fails and changes nothing.
#include "hostapi/ovgdimon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

enum class Kind { kWindowDC, kMemoryDC, kPen, kBrush, kBitmap, kFont, kIcon };

// One live object as the table holds it. The size is filled for bitmaps, width alone for pens, the
// colour for pens and brushes, and the font for fonts; whatever a kind does not use keeps its
// default.
struct Object {
  Kind kind;
  COLORREF colour = 0;
  int width = 0, height = 0;
  OvLogFont font{};
  // Where it was made (tracked calls only).
  std::string file;
  int line = 0;
};

// The kind's word in the live report; the tests compare these texts, so changing one changes the
// report's format. The "?" after the switch answers a value outside the enumeration.
const char* KindName(Kind k) {
  switch (k) {
    case Kind::kWindowDC: return "window-dc";
    case Kind::kMemoryDC: return "memory-dc";
    case Kind::kPen: return "pen";
    case Kind::kBrush: return "brush";
    case Kind::kBitmap: return "bitmap";
    case Kind::kFont: return "font";
    case Kind::kIcon: return "icon";
  }
  return "?";
}

// The table owns its objects through plain pointers: Add puts them in and Remove deletes them. The
// lock guards the map and also the file and line inside an object, which Made writes later and the
// report reads.
struct Table {
  std::mutex lock;
  std::unordered_map<void*, Object*> objects;
};

Table& Objects() {
  static Table* table = new Table;  // lives as long as the process: freed last
  return *table;
}

// The object's own address serves as its handle and as the key. A handle passed in is therefore
// looked up as a mere value first, and is followed only when the table holds it.
OvGdiHandle Add(Object o) {
  Object* made = new Object(o);
  Table& t = Objects();
  std::lock_guard<std::mutex> l(t.lock);
  t.objects.emplace(made, made);
  return made;
}

// Frees the handle when it is live and of one of the kinds: 1, else 0.
int Remove(OvGdiHandle h, bool (*accepts)(Kind)) {
  if (!h) return 0;
  Table& t = Objects();
  Object* o = nullptr;
  {
    std::lock_guard<std::mutex> l(t.lock);
    const auto it = t.objects.find(h);
    // The kind is checked under the same lock and before the erase, so a refused handle stays in
    // the table and can still be freed by the right function.
    if (it == t.objects.end() || !accepts(it->second->kind)) return 0;
    o = it->second;
    t.objects.erase(it);
  }
  // Once erased, the object can no longer be found through the table, so it is deleted after the
  // lock is released.
  delete o;
  return 1;
}

bool IsLive(OvGdiHandle h) {
  Table& t = Objects();
  std::lock_guard<std::mutex> l(t.lock);
  return h && t.objects.count(h) != 0;
}

// The window is ignored here and in ReleaseDC: a context is identified by its handle alone, and no
// pairing with the window it was taken for is checked.
OvGdiHandle GetDC(void*) { return Add(Object{Kind::kWindowDC}); }
int ReleaseDC(void*, OvGdiHandle dc) {
  return Remove(dc, [](Kind k) { return k == Kind::kWindowDC; });
}
int DestroyIcon(OvGdiHandle icon) {
  return Remove(icon, [](Kind k) { return k == Kind::kIcon; });
}
// The kinds DeleteObject accepts. Contexts and icons are left out, so passing one of them to
// DeleteObject answers 0 and leaves it live.
bool IsGdiObject(Kind k) { return k == Kind::kPen || k == Kind::kBrush || k == Kind::kBitmap || k == Kind::kFont; }
int DeleteObject(OvGdiHandle object) { return Remove(object, IsGdiObject); }
OvGdiHandle CreateCompatibleDC(OvGdiHandle dc) {
  // Null stands for the screen; any other context must be live.
  if (dc && !IsLive(dc)) return nullptr;
  return Add(Object{Kind::kMemoryDC});
}
int DeleteDC(OvGdiHandle dc) {
  return Remove(dc, [](Kind k) { return k == Kind::kMemoryDC; });
}
OvGdiHandle CreatePen(int, int width, COLORREF colour) {
  Object o{Kind::kPen};
  o.width = width;
  o.colour = colour;
  return Add(o);
}
OvGdiHandle CreateSolidBrush(COLORREF colour) {
  Object o{Kind::kBrush};
  o.colour = colour;
  return Add(o);
}
// Only the size is kept; planes, bit depth and pixel data are ignored. A zero or negative side
// gives null and adds nothing to the table, so the live count does not move.
OvGdiHandle CreateBitmap(int width, int height, unsigned, unsigned, const void*) {
  if (width <= 0 || height <= 0) return nullptr;
  Object o{Kind::kBitmap};
  o.width = width;
  o.height = height;
  return Add(o);
}
OvGdiHandle CreateCompatibleBitmap(OvGdiHandle dc, int width, int height) {
  // Unlike CreateCompatibleDC, null does not stand for the screen here: IsLive answers false for
  // it, and no bitmap is made. The plane and depth values handed on below have no effect.
  if (!IsLive(dc)) return nullptr;
  return CreateBitmap(width, height, 1, 32, nullptr);
}
OvGdiHandle CreateFontIndirectA(const OvLogFont* font) {
  if (!font) return nullptr;
  Object o{Kind::kFont};
  o.font = *font;
  // The copied face name is ended by force in its last byte, so a name that fills the whole array
  // loses its last character instead of running on past the array.
  o.font.faceName[sizeof o.font.faceName - 1] = 0;
  return Add(o);
}

// Notes where a tracked call made the object (nothing for a failed call).
OvGdiHandle Made(OvGdiHandle h, const char* file, int line) {
  if (!h) return h;
  Table& t = Objects();
  std::lock_guard<std::mutex> l(t.lock);
  const auto it = t.objects.find(h);
  // The handle is looked up again because Add has already released the lock. If it is no longer in
  // the table, nothing is noted and the handle is still returned.
  if (it != t.objects.end()) {
    it->second->file = file ? file : "";
    it->second->line = line;
  }
  return h;
}

// A free that fails is a fault of the caller's: it is told where.
int Freed(int done, const char* what, const char* file, int line) {
  if (!done) std::fprintf(stderr, "OvGdiMon: %s at %s:%d: not a live object of its kind\n", what, file ? file : "?", line);
  return done;
}

}  // namespace

#define OVGDIMON_EXPORT extern "C" __attribute__((visibility("default")))

// The tracked calls wrap the plain functions above: makes pass through Made, which notes file and
// line, and frees pass through Freed, which reports a refused handle on stderr. Both hand the
// plain function's result on unchanged, so a caller sees the same answer either way.
OVGDIMON_EXPORT OvGdiHandle OvGdiMonGetDC(void* window, const char* file, int line) {
  return Made(GetDC(window), file, line);
}
OVGDIMON_EXPORT int OvGdiMonReleaseDC(void* window, OvGdiHandle dc, const char* file, int line) {
  return Freed(ReleaseDC(window, dc), "ReleaseDC", file, line);
}
OVGDIMON_EXPORT OvGdiHandle OvGdiMonCreateCompatibleDC(OvGdiHandle dc, const char* file, int line) {
  return Made(CreateCompatibleDC(dc), file, line);
}
OVGDIMON_EXPORT int OvGdiMonDeleteDC(OvGdiHandle dc, const char* file, int line) {
  return Freed(DeleteDC(dc), "DeleteDC", file, line);
}
OVGDIMON_EXPORT OvGdiHandle OvGdiMonCreateCompatibleBitmap(OvGdiHandle dc, int width, int height, const char* file,
                                                           int line) {
  return Made(CreateCompatibleBitmap(dc, width, height), file, line);
}
OVGDIMON_EXPORT OvGdiHandle OvGdiMonCreateSolidBrush(COLORREF colour, const char* file, int line) {
  return Made(CreateSolidBrush(colour), file, line);
}
OVGDIMON_EXPORT OvGdiHandle OvGdiMonCreateFontIndirect(const OvLogFont* font, const char* file, int line) {
  return Made(CreateFontIndirectA(font), file, line);
}
OVGDIMON_EXPORT int OvGdiMonDeleteObject(OvGdiHandle object, const char* file, int line) {
  return Freed(DeleteObject(object), "DeleteObject", file, line);
}

// Counts the live objects whose noted file equals the given text exactly, with no path or case
// folding; null counts all of them, tracked or not.
OVGDIMON_EXPORT int OvGdiMonLiveObjectsFrom(const char* file) {
  Table& t = Objects();
  std::lock_guard<std::mutex> l(t.lock);
  if (!file) return static_cast<int>(t.objects.size());
  return static_cast<int>(std::count_if(t.objects.begin(), t.objects.end(),
                                        [&](const auto& o) { return o.second->file == file; }));
}

// Writes one line per live object, such as "..\plan.cpp:12 bitmap 64x48"; an object without a
// noted file starts with "?:0". The result is the full text's length without the ending zero, even
// when the buffer took less, so a result of size or more means the text was cut. A null buffer
// just asks for the length.
OVGDIMON_EXPORT int OvGdiMonLiveReport(char* out, int size) {
  std::vector<std::string> lines;
  {
    Table& t = Objects();
    std::lock_guard<std::mutex> l(t.lock);
    for (const auto& [handle, o] : t.objects) {
      std::string line = (o->file.empty() ? std::string("?") : o->file) + ":" + std::to_string(o->line) + " " +
                         KindName(o->kind);
      if (o->kind == Kind::kBitmap) line += " " + std::to_string(o->width) + "x" + std::to_string(o->height);
      lines.push_back(std::move(line));
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  if (out && size > 0) std::snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
  return static_cast<int>(text.size());
}

// Resolves a plain function by its number; an unknown number gives null. Objects made through
// these pointers skip Made, so they count as live but carry no file or line.
extern "C" __attribute__((visibility("default"))) void* gpaOvGdiMon(int id) {
  using namespace ovgdimon;
  switch (id) {
    // The static_cast to the declared function type makes the compiler check the signature; the
    // reinterpret_cast alone would accept any function. Keep both when adding a case.
    case kGetDC: return reinterpret_cast<void*>(static_cast<GetDCFn>(&GetDC));
    case kReleaseDC: return reinterpret_cast<void*>(static_cast<ReleaseDCFn>(&ReleaseDC));
    case kDestroyIcon: return reinterpret_cast<void*>(static_cast<DeleteFn>(&DestroyIcon));
    case kDeleteObject: return reinterpret_cast<void*>(static_cast<DeleteFn>(&DeleteObject));
    case kCreateCompatibleDC: return reinterpret_cast<void*>(static_cast<CreateCompatibleDCFn>(&CreateCompatibleDC));
    case kDeleteDC: return reinterpret_cast<void*>(static_cast<DeleteFn>(&DeleteDC));
    case kCreatePen: return reinterpret_cast<void*>(static_cast<CreatePenFn>(&CreatePen));
    case kCreateSolidBrush: return reinterpret_cast<void*>(static_cast<CreateSolidBrushFn>(&CreateSolidBrush));
    case kCreateBitmap: return reinterpret_cast<void*>(static_cast<CreateBitmapFn>(&CreateBitmap));
    case kCreateCompatibleBitmap:
      return reinterpret_cast<void*>(static_cast<CreateCompatibleBitmapFn>(&CreateCompatibleBitmap));
    case kCreateFontIndirectA: return reinterpret_cast<void*>(static_cast<CreateFontIndirectFn>(&CreateFontIndirectA));
    default: return nullptr;
  }
}

extern "C" __attribute__((visibility("default"))) int OvGdiMonLiveObjects(void) {
  Table& t = Objects();
  std::lock_guard<std::mutex> l(t.lock);
  return static_cast<int>(t.objects.size());
}
