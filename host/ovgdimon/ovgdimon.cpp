// The drawing-object monitor: every object made through it is kept in one
// table until it is freed, so the count of live objects is exact; freeing
// a handle the monitor did not make (or freeing one twice, or with the
// function of another kind) fails and changes nothing.
#include "hostapi/ovgdimon.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

enum class Kind { kWindowDC, kMemoryDC, kPen, kBrush, kBitmap, kFont, kIcon };

struct Object {
  Kind kind;
  COLORREF colour = 0;
  int width = 0, height = 0;
  OvLogFont font{};
};

struct Table {
  std::mutex lock;
  std::unordered_map<void*, Object*> objects;
};

Table& Objects() {
  static Table* table = new Table;  // lives as long as the process: freed last
  return *table;
}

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
    if (it == t.objects.end() || !accepts(it->second->kind)) return 0;
    o = it->second;
    t.objects.erase(it);
  }
  delete o;
  return 1;
}

bool IsLive(OvGdiHandle h) {
  Table& t = Objects();
  std::lock_guard<std::mutex> l(t.lock);
  return h && t.objects.count(h) != 0;
}

OvGdiHandle GetDC(void*) { return Add(Object{Kind::kWindowDC}); }
int ReleaseDC(void*, OvGdiHandle dc) {
  return Remove(dc, [](Kind k) { return k == Kind::kWindowDC; });
}
int DestroyIcon(OvGdiHandle icon) {
  return Remove(icon, [](Kind k) { return k == Kind::kIcon; });
}
int DeleteObject(OvGdiHandle object) {
  return Remove(object, [](Kind k) { return k == Kind::kPen || k == Kind::kBrush || k == Kind::kBitmap || k == Kind::kFont; });
}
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
OvGdiHandle CreateBitmap(int width, int height, unsigned, unsigned, const void*) {
  if (width <= 0 || height <= 0) return nullptr;
  Object o{Kind::kBitmap};
  o.width = width;
  o.height = height;
  return Add(o);
}
OvGdiHandle CreateCompatibleBitmap(OvGdiHandle dc, int width, int height) {
  if (!IsLive(dc)) return nullptr;
  return CreateBitmap(width, height, 1, 32, nullptr);
}
OvGdiHandle CreateFontIndirectA(const OvLogFont* font) {
  if (!font) return nullptr;
  Object o{Kind::kFont};
  o.font = *font;
  o.font.faceName[sizeof o.font.faceName - 1] = 0;
  return Add(o);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* gpaOvGdiMon(int id) {
  using namespace ovgdimon;
  switch (id) {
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
