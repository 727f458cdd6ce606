/*
 * Holds a hall's decor elements in memory, works out where each is drawn and stores changes in the
 * elements register. LoadHall opens the files, has ReadAll copy and sort the records, and closes
 * them again, so drawing and hit tests use the arrays alone. The arrays elements and pictures
 * match index by index, and code that reorders one must reorder the other. SetItemGeometry changes
 * memory only; SaveElement and DeleteElement write, and need a successful Open before them. A drag
 * stays in drag, beside the record, until SetItemGeometry takes it over.
 */
#include "module/floor/hall_elements.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "hostapi/trubek.h"
#include "module/core/log.h"
#include "module/core/register_catalogue.h"
#include "module/core/registers.h"
#include "module/floor/register_pair.h"
#include "module/floor/rotate_point.h"
#include "module/operators/screen_services.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kPathSize = 260;
constexpr int kElementsDescriptor = 1284;
constexpr int kRecordSize = static_cast<int>(sizeof(HallElementRecord));
// A scale beyond this (per mille) is taken as the natural size: no
// element is drawn more than fifty times its picture.
constexpr int64_t kLargestScale = 50000;

RegisterDescriptor* ElementsDescriptor() { return BoundModuleDescriptor(kElementsDescriptor); }

bool ElementsFileName(char* name) {
  name[0] = 0;
  return HostBuildRegisterFileName(GASTRO_ELEMENTY_SALI, name, "MMM", ".UNR", 'U') && name[0];
}

// Hall 0 or id 0 marks a record that is no element, which leaves 0 free for "every hall" in
// ReadAll and "no free id" in FreeElementId.
bool IsElement(const HallElementRecord& r) { return r.hall != 0 && r.id != 0; }

// Identity is hall and id alone, so a record is found again after its place, scale or layer has
// changed.
bool SameElement(const HallElementRecord& a, const HallElementRecord& b) {
  return IsElement(a) && a.hall == b.hall && a.id == b.id;
}

// Scales are per mille: 1500 is one and a half times the picture. Zero, negative values and
// anything above 50000 fall back to 1000; 50000 itself still counts.
int EffectiveScale(int32_t scale) { return scale <= 0 || scale > kLargestScale ? 1000 : scale; }

// Takes 64 bits so that a position plus a drag offset is summed without overflow before it is
// limited.
int ClampPlan(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, kPlanUnits - 1)); }

// A picture name may only name a file inside the element folder.
bool SafePictureName(const char* name) {
  if (!name[0] || name[0] == '\\' || name[0] == '/' || std::strchr(name, ':')) return false;
  // Each part between slashes is looked at on its own: "a\..\b" is refused, while "a..b" passes
  // because its dots are not a whole part.
  const char* part = name;
  for (const char* p = name;; ++p) {
    if (*p == '\\' || *p == '/' || *p == 0) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == 0) return true;
      part = p + 1;
    }
  }
}

// PtInRect: left and top inside, right and bottom outside.
bool PointInRect(int32_t x, int32_t y, const ElementDrawInfo& r) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

OvElementImage::OvElementImage(const char* fullPath) : OvGdiplusImage(fullPath, -1) {
  MESORA_TRACE(-610701);
  std::memset(path, 0, sizeof path);
  std::strncpy(path, fullPath ? fullPath : "", sizeof path - 1);
}

CPlikElementow::CPlikElementow() {
  MESORA_TRACE(-610702);
  handleWidth = handleHeight = 12;
  bandWidth = bandHeight = 10;
  ElementsDescriptor();
}

CPlikElementow::~CPlikElementow() {
  MESORA_TRACE(-610703);
  GuardedCallback([&] { Close(); });
}

int CPlikElementow::Count() { return elementCount; }

OvElementImage* CPlikElementow::GetImage(int index) {
  MESORA_TRACE(-610704);
  if (index < 0 || index >= elementCount || size_t(index) >= pictures.size()) return nullptr;
  if (pictures[index]) return pictures[index];
  char name[121];
  // The record's field may fill all 120 bytes without a terminator, so the copy adds one.
  std::memcpy(name, elements[index].picture, 120);
  name[120] = 0;
  if (!SafePictureName(name)) return nullptr;
  char16_t folder[301];
  if (GetPluginFolder(folder, 301) <= 0) return nullptr;
  size_t units = 0;
  while (folder[units]) ++units;
  char path[301];
  const int n = HostConvertCodePage(trubek::kUtf16, trubek::kMazovia, folder, static_cast<int>(units * 2), path,
                                    static_cast<int>(sizeof path) - 1);
  if (n <= 0) return nullptr;
  path[n] = 0;
  // A path that does not fit is given up as having no picture, since a cut path would name a
  // different file.
  const int written = std::snprintf(path + n, sizeof path - size_t(n), "\\ELEMENTY\\%s", name);
  if (written < 0 || size_t(n) + size_t(written) >= sizeof path) return nullptr;
  // Elements with the same picture share one image. The path is compared without regard to case,
  // matching how Windows treats file names.
  for (int i = ItemCount() - 1; i >= 0; --i) {
    OvElementImage* known = At(i);
    if (known && strcasecmp(known->path, path) == 0) return pictures[index] = known;
  }
  auto* image = new OvElementImage(path);
  // Once added, the image belongs to the list and pictures only points to it. A failed one is
  // deleted here and its place stays null, so the next call tries again.
  if (!image->IsValid() || Add(image) < 0) {
    delete image;
    return nullptr;
  }
  return pictures[index] = image;
}

int CPlikElementow::GetItem(int index, ElementDrawInfo* out, uint8_t flags) {
  MESORA_TRACE(-610705);
  *out = ElementDrawInfo{0, 0, 0, 0, 0, kNoAnchor};
  OvElementImage* picture = GetImage(index);
  if (!picture) return 0;
  const HallElementRecord& rec = elements[index];
  out->rotation = rec.rotation;
  out->anchor = kAnchorCentre;
  int64_t x = rec.x, y = rec.y;
  // The pending drag applies to the selected element alone and only for this result; the record is
  // left unchanged. A position replaces the stored one, an offset is added to whichever holds.
  const bool dragged = !(flags & kItemIgnoreDrag) && index == selected && (drag.flags & kGeoAll);
  if (dragged) {
    if (drag.flags & kGeoPosition) {
      x = drag.positionX;
      y = drag.positionY;
    }
    if (drag.flags & kGeoOffset) {
      x += drag.offsetX;
      y += drag.offsetY;
    }
  }
  x = ClampPlan(x);
  y = ClampPlan(y);
  const int64_t pw = planWidth > 0 ? planWidth : kPlanUnits, ph = planHeight > 0 ? planHeight : kPlanUnits;
  // Plan units become pixels: with planWidth 1000 and pixelWidth 800, x 500 lands at 400. The
  // product is formed in 64 bits before the division.
  const int64_t cx = x * pixelWidth / pw, cy = int64_t(pixelHeight) * y / ph;
  int64_t width = picture->Width(), height = picture->Height();
  if (!(flags & kItemUnscaled)) {
    int32_t sx = rec.scaleX, sy = rec.scaleY;
    if (dragged && (drag.flags & kGeoScale)) {
      sx = drag.scaleX;
      sy = drag.scaleY;
    }
    // A picture 200 wide at scale 1500 is drawn 300 wide.
    width = EffectiveScale(sx) * width / 1000;
    height = EffectiveScale(sy) * height / 1000;
  }
  // The record's position is the element's centre. Right and bottom are counted from left and top,
  // so an odd size is kept whole: centre 400 and width 301 give 250 to 551.
  out->left = static_cast<int32_t>(cx - width / 2);
  out->top = static_cast<int32_t>(cy - height / 2);
  out->right = static_cast<int32_t>(out->left + width);
  out->bottom = static_cast<int32_t>(out->top + height);
  return 1;
}

uint32_t CPlikElementow::GetItemGeometry(int index, ElementGeometry* g) {
  MESORA_TRACE(-610706);
  if (!g || !(g->flags & kGeoAll) || index < 0 || index >= elementCount) return 0;
  const HallElementRecord& rec = elements[index];
  if (g->flags & kGeoPosition) {
    g->positionX = rec.x;
    g->positionY = rec.y;
    g->offsetX = g->offsetY = 0;
  }
  if (g->flags & kGeoRotation) {
    g->rotation = rec.rotation;
    g->anchor = kAnchorCentre;
  }
  if (g->flags & kGeoScale) {
    g->scaleX = rec.scaleX;
    g->scaleY = rec.scaleY;
  }
  // The size flag is taken off because no size is filled in; the flags left tell the caller which
  // fields to read.
  g->flags &= ~kGeoSize;
  return g->flags;
}

uint32_t CPlikElementow::GetLimits(int, ElementGeometry* g) {
  MESORA_TRACE(-610707);
  if (!g || !(g->flags & 0x3F00)) return 0;
  if (g->flags & kLimitMinPosition) g->offsetX = g->offsetY = 0;
  if (g->flags & kLimitMaxPosition) g->offsetX = g->offsetY = kPlanUnits - 1;
  if (g->flags & kLimitMinScale) g->rotation = g->anchor = 100;
  if (g->flags & kLimitMaxScale) g->maxScaleX = g->maxScaleY = 5000;
  return g->flags & 0x3300;
}

uint32_t CPlikElementow::SetItemGeometry(int index, ElementGeometry* g) {
  MESORA_TRACE(-610708);
  // Index -1 stands for the selected element and a null g for the pending drag, so a drag is
  // finished by passing both.
  if (index == -1) index = selected;
  if (!g) g = &drag;
  if (index < 0 || index >= elementCount || !(g->flags & kGeoAll)) return 0;
  HallElementRecord& rec = elements[index];
  uint32_t changed = 0;
  int64_t x = rec.x, y = rec.y;
  if (g->flags & kGeoPosition) {
    x = g->positionX;
    y = g->positionY;
  }
  if (g->flags & kGeoOffset) {
    x += g->offsetX;
    y += g->offsetY;
  }
  // Limited before the comparison: from x 10 an offset of -30 gives 0, and pushing an element
  // already at the edge further out reports no change.
  const int nx = ClampPlan(x), ny = ClampPlan(y);
  if (nx != rec.x || ny != rec.y) {
    rec.x = static_cast<int16_t>(nx);
    rec.y = static_cast<int16_t>(ny);
    changed |= 1;
  }
  if (g->flags & kGeoScale) {
    // A scale of 0 is stored as the natural size, 1000.
    const int32_t sx = g->scaleX == 0 ? 1000 : g->scaleX, sy = g->scaleY == 0 ? 1000 : g->scaleY;
    if (sx != rec.scaleX || sy != rec.scaleY) {
      rec.scaleX = sx;
      rec.scaleY = sy;
      changed |= 8;
    }
  }
  if ((g->flags & kGeoRotation) && g->rotation != rec.rotation) {
    rec.rotation = g->rotation;
    changed |= 0x10;
  }
  // Clearing the flags uses the geometry up, so a drag offset is not added a second time by a
  // later call. The result has 1 for a move, 8 for a scale and 0x10 for a turn.
  g->flags &= ~kGeoAll;
  return changed;
}

// Answers 1 with the files open, 0 when time and size match the last reading and nothing was
// opened, and -1 on failure. If the stamp cannot be read, the files are opened anyway.
int CPlikElementow::Open(int force) {
  MESORA_TRACE(-610709);
  char name[kPathSize];
  if (!ElementsFileName(name)) return -1;
  int64_t time = 0, size = 0;
  const bool stamped = !force && HostFileStamp(name, &time, &size) == 1;
  if (stamped && time == fileTime && size == fileSize) return 0;
  if (dataFile) Close();
  if (!OpenRegisterPair("CPlikElementow::Open", GASTRO_ELEMENTY_SALI, name, ElementsDescriptor(), &recordCount,
                        &indexTable, &dataFile, &indexFile))
    return -1;
  // A forced open keeps the stamp of the last unforced one, so the next
  // unforced open still reads what another station changed.
  if (stamped) {
    fileTime = time;
    fileSize = size;
  }
  return 1;
}

void CPlikElementow::Close() {
  MESORA_TRACE(-610710);
  dataFile.Close(&indexTable, &indexFile);
  indexFile = nullptr;
}

int CPlikElementow::LoadHall(int hall) {
  MESORA_TRACE(-610711);
  // An unchanged file is no reason to skip reading when another hall is wanted or nothing is
  // loaded yet. For the same hall an answer of 0 means the arrays in memory still hold.
  const int force = (hall != loadedHall || elements.data() == nullptr) ? 1 : 0;
  const int opened = Open(force);
  if (opened != 1) return opened;
  ReadAll(hall);
  Close();
  loadedHall = hall;
  return opened;
}

int CPlikElementow::ReadAll(int hall) {
  MESORA_TRACE(-610712);
  elementCount = 0;
  elements.Clear();
  pictures.Clear();
  // One more than the record count, so an empty register still asks for room; a null
  // elements.data() makes LoadHall force its next open.
  const size_t capacity = size_t(recordCount > 0 ? recordCount : 0) + 1;
  if (!elements.Reserve(capacity, "CPlikElementow::ReadAll", "elements") ||
      !pictures.Reserve(capacity, "CPlikElementow::ReadAll", "pictures")) {
    elements.Free();
    pictures.Free();
    return 0;
  }
  if (!dataFile) return 0;
  RegisterDescriptor* d = ElementsDescriptor();
  dataFile.ReadAhead(recordCount, kRecordSize);
  int result = 1;
  HallElementRecord rec;
  // The first pass seeks record 0 and the later ones ask for the next. Zero ends the reading; a
  // negative result is logged and answered with 0, though the elements read so far are kept.
  for (int32_t r = 0;; r = hostapi::kNextRecord) {
    const int got = od_fseek(dataFile.get(), r, nullptr, d, &rec);
    if (got == 0) break;
    if (got < 0) {
      ModuleLogSeek("CPlikElementow::ReadAll", r, HostFileNameText(HostGetOpenFileName(dataFile.get())), false);
      result = 0;
      break;
    }
    // Another station may have appended since the open.
    if (elements.size() + 1 >= capacity) break;
    if (!IsElement(rec) || (hall != 0 && rec.hall != hall)) continue;
    elements.Append(rec, 1);
    // A null entry per element keeps the two arrays level until GetImage fills it.
    pictures.Append(nullptr, 1);
  }
  elementCount = static_cast<int32_t>(elements.size());
  // Sorting elements alone is enough here, because every picture entry is still null and nothing
  // can fall out of step.
  if (elementCount > 1) Sort(elements.data(), elementCount, kRecordSize);
  return result;
}

int CPlikElementow::CompareSort(const void* a, const void* b) {
  int16_t la, lb;
  std::memcpy(&la, static_cast<const char*>(a) + offsetof(HallElementRecord, layer), sizeof la);
  std::memcpy(&lb, static_cast<const char*>(b) + offsetof(HallElementRecord, layer), sizeof lb);
  // Two 16-bit values cannot overflow an int when subtracted. Lower layers come first, so a higher
  // index lies higher in the stack.
  return la - lb;
}

int CPlikElementow::SaveElement(const HallElementRecord* rec) {
  MESORA_TRACE(-610713);
  if (!rec) return 1;
  if (!dataFile) return 0;
  RegisterDescriptor* d = ElementsDescriptor();
  HallElementRecord stored;
  // Looks for the stored record of the same hall and id and overwrites it; only a scan that
  // reached the end without a match leads to the append below.
  for (int32_t i = 0; i < recordCount; ++i) {
    if (od_fseek(dataFile.get(), i, indexTable, d, &stored) <= 0) {
      // A scan cut short may have missed the stored element: appending
      // would make a second record of it.
      ModuleLogSeek("CPlikElementow::SaveElement", i, HostFileNameText(HostGetOpenFileName(dataFile.get())), false);
      return 0;
    }
    if (!SameElement(stored, *rec)) continue;
    HallElementRecord copy = *rec;
    return za_fseek(dataFile.get(), i, indexTable, d, &copy) > 0 ? 1 : 0;
  }
  HallElementRecord fresh = *rec;
  return Nowy_rekord(dataFile.get(), indexFile, &indexTable, &recordCount, nullptr, GASTRO_ELEMENTY_SALI, d, &fresh,
                     hostapi::kAppendToOpenFiles) >= 0
             ? 1
             : 0;
}

int CPlikElementow::DeleteElement(HallElementRecord* rec) {
  MESORA_TRACE(-610714);
  if (!dataFile || !rec) return 0;
  RegisterDescriptor* d = ElementsDescriptor();
  HallElementRecord stored;
  for (int32_t i = 0; i < recordCount; ++i) {
    if (od_fseek(dataFile.get(), i, indexTable, d, &stored) <= 0) return 0;
    if (!SameElement(stored, *rec)) continue;
    *rec = stored;
    // On success the caller's record holds what was stored, not what it passed in. The index entry
    // counts from one, so an entry of 5 names record 4.
    return HostDeleteRegisterRecord(indexTable, indexTable[i] - 1, d, &recordCount, dataFile.get(), indexFile, 0) > 0
               ? 1
               : 0;
  }
  return 0;
}

// Gives the lowest id not taken among the loaded elements: with 1, 2 and 4 in use it is 3. Zero
// means all 255 are taken, so the hall has to be loaded first.
int CPlikElementow::FreeElementId() {
  MESORA_TRACE(-610715);
  bool used[256] = {};
  for (int i = 0; i < elementCount; ++i)
    if (elements[i].id >= 1 && elements[i].id <= 255) used[elements[i].id] = true;
  for (int id = 1; id <= 255; ++id)
    if (!used[id]) return id;
  return 0;
}

bool CPlikElementow::CornersInside(int a, int b) {
  MESORA_TRACE(-610716);
  ElementDrawInfo ra, rb;
  if (!GetItem(a, &ra, 0) || !GetItem(b, &rb, 0)) return false;
  const int32_t acx = ra.left + (ra.right - ra.left) / 2, acy = ra.top + (ra.bottom - ra.top) / 2;
  const int32_t bcx = rb.left + (rb.right - rb.left) / 2, bcy = rb.top + (rb.bottom - rb.top) / 2;
  // The rectangle's own corner pixels (right and bottom lie outside it),
  // so rectangles that only touch along an edge stay apart.
  const int32_t lastX = ra.right - 1, lastY = ra.bottom - 1;
  const int32_t corners[4][2] = {{ra.left, ra.top}, {lastX, ra.top}, {lastX, lastY}, {ra.left, lastY}};
  for (const auto& c : corners) {
    int32_t x = c[0], y = c[1];
    // The corner is turned by minus a's angle about a's centre, then by plus b's about b's centre.
    // That brings it into b's unturned frame, where a plain rectangle test is enough.
    if (ra.anchor == kAnchorCentre) RotatePoint(&x, &y, acx, acy, -ra.rotation);
    if (rb.anchor == kAnchorCentre) RotatePoint(&x, &y, bcx, bcy, rb.rotation);
    if (PointInRect(x, y, rb)) return true;
  }
  return false;
}

// Both directions are needed: when a small element lies wholly within a large one, none of the
// large one's corners is inside the small.
bool CPlikElementow::ElementsOverlap(int a, int b) { return CornersInside(a, b) || CornersInside(b, a); }

// Moves an element past the nearest one it overlaps and answers its new index. The same index
// comes back when there is nothing to pass, and -1 when the new order could not be stored. At the
// bottom, a move down returns at once without the tone.
int CPlikElementow::MoveLayer(int index, int direction) {
  MESORA_TRACE(-610717);
  if (index < 0 || index >= elementCount) return index;
  if (direction < 0 && index == 0) return 0;
  int found = -1;
  if (direction < 0) {
    // Elements that do not overlap are skipped, as changing places with them would show nothing.
    // In the stack A B C D where D overlaps only B, moving D down gives A D B C.
    for (int p = index - 1; p >= 0 && found < 0; --p)
      if (ElementsOverlap(index, p)) found = p;
  } else {
    for (int p = index + 1; p < elementCount && found < 0; ++p)
      if (ElementsOverlap(index, p)) found = p;
  }
  if (found < 0) {
    static const int32_t kTone[] = {440, 500, 0, 0};
    HostPlayTones(kTone);
    return index;
  }
  // The stack as it was, to put back when a layer cannot be stored.
  const std::vector<HallElementRecord> keptElements(&elements[0], &elements[0] + elementCount);
  const std::vector<OvElementImage*> keptPictures(&pictures[0], &pictures[0] + elementCount);
  const int keptSelection = selected;
  const HallElementRecord moved = elements[index];
  OvElementImage* movedPicture = pictures[index];
  // The entries between the two places shift by one in both arrays, closing the old gap and
  // opening one at found.
  if (found < index) {
    std::memmove(static_cast<void*>(&elements[found + 1]), &elements[found], sizeof(HallElementRecord) * (index - found));
    std::memmove(&pictures[found + 1], &pictures[found], sizeof(OvElementImage*) * (index - found));
  } else {
    std::memmove(static_cast<void*>(&elements[index]), &elements[index + 1], sizeof(HallElementRecord) * (found - index));
    std::memmove(&pictures[index], &pictures[index + 1], sizeof(OvElementImage*) * (found - index));
  }
  elements[found] = moved;
  pictures[found] = movedPicture;
  if (selected == index) selected = found;
  if (Open(1) < 0) {
    ModuleLogLine("CPlikElementow::MoveLayer", "Open", "", false);
  } else {
    std::vector<int> written;
    bool failed = false;
    for (int i = 0; i < elementCount && !failed; ++i) {
      // Layers are renumbered from 1 by position and only records whose number changes are
      // written, so a move between neighbours in a numbered stack writes two.
      if (elements[i].layer == i + 1) continue;
      elements[i].layer = static_cast<int16_t>(i + 1);
      if (SaveElement(&elements[i]))
        written.push_back(i);
      else
        failed = true;
    }
    if (!failed) {
      Close();
      return found;
    }
    // The stored layers go back as they were, so the file never keeps half
    // a renumbered stack.
    for (int i : written) {
      // Matched by hall and id, because the same element sits at different indexes in the old and
      // the new order.
      for (const HallElementRecord& old : keptElements)
        if (SameElement(old, elements[i]) && !SaveElement(&old))
          ModuleLogLine("CPlikElementow::MoveLayer", "SaveElement", "undo", false);
    }
    Close();
  }
  // Reached when the open or a save failed: elements, pictures and selection return together, so
  // memory agrees with the old order again.
  std::memcpy(static_cast<void*>(&elements[0]), keptElements.data(), sizeof(HallElementRecord) * keptElements.size());
  std::memcpy(&pictures[0], keptPictures.data(), sizeof(OvElementImage*) * keptPictures.size());
  selected = keptSelection;
  return -1;
}

void RotatePoint(int32_t* x, int32_t* y, int32_t centreX, int32_t centreY, int32_t angle) {
  // The factor is pi / 180000, so angles are in thousandths of a degree: 90000 is a quarter turn
  // and takes (10, 0) about (0, 0) to (0, 10). The offsets are cut towards the centre, so a turn
  // and its reverse may differ by a pixel.
  const double a = angle * 1.7453292519943296e-05;
  const double c = std::cos(a), s = std::sin(a);
  const double dx = double(*x) - centreX, dy = double(*y) - centreY;
  *x = centreX + static_cast<int32_t>(std::trunc(dx * c - dy * s));
  *y = centreY + static_cast<int32_t>(std::trunc(dx * s + dy * c));
}

}  // namespace mesora
