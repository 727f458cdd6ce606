#pragma once
// The decor of the hall plans: the element file (register 1875), one
// hall's elements in memory with their pictures, and the small editor
// interface through which the plan draws them and the element editing
// moves, scales and turns them.
//
// Plan units: x and y run 0..9999 over the plan (10000 x 10000, origin top
// left); a picture's drawn size is its own size in pixels times the
// element's scale, whatever the plan's pixel size.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "hostapi/gdiplus_image.h"
#include "hostapi/sortsearch.h"
#include "module/floor/ov_rejestrator.h"
#include "module/inc/buffered_register_file.h"
#include "module/inc/growable_array.h"

namespace mesora {

#pragma pack(push, 1)
// One decor element of a hall; both the hall and the id nonzero make a
// record an element.
struct HallElementRecord {
  uint8_t reserved0[2];
  int16_t hall;       // 1..99
  int16_t x;          // the picture's centre, plan units
  int16_t y;
  int32_t scaleX;     // per mille of the picture's width, 0 read as 1000
  int32_t scaleY;
  int32_t rotation;   // thousandths of a degree, counter-clockwise
  int16_t layer;      // 1 = drawn first
  char picture[121];  // relative to ELEMENTY, module code page
  int16_t group;
  uint8_t reserved1[119];
  int16_t id;         // 1..255 within the hall
};
#pragma pack(pop)
static_assert(sizeof(HallElementRecord) == 266);
static_assert(offsetof(HallElementRecord, hall) == 2);
static_assert(offsetof(HallElementRecord, x) == 4);
static_assert(offsetof(HallElementRecord, y) == 6);
static_assert(offsetof(HallElementRecord, scaleX) == 8);
static_assert(offsetof(HallElementRecord, scaleY) == 12);
static_assert(offsetof(HallElementRecord, rotation) == 16);
static_assert(offsetof(HallElementRecord, layer) == 20);
static_assert(offsetof(HallElementRecord, picture) == 22);
static_assert(offsetof(HallElementRecord, group) == 143);
static_assert(offsetof(HallElementRecord, reserved1) == 145);
static_assert(offsetof(HallElementRecord, id) == 264);

inline constexpr int kPlanUnits = 10000;
inline constexpr int kAnchorCentre = 4;
inline constexpr int kNoAnchor = -1;

// Geometry bits of ElementGeometry::flags.
inline constexpr uint32_t kGeoOffset = 0x1;
inline constexpr uint32_t kGeoPosition = 0x2;
inline constexpr uint32_t kGeoSize = 0x4;
inline constexpr uint32_t kGeoScale = 0x8;
inline constexpr uint32_t kGeoRotation = 0x10;
inline constexpr uint32_t kGeoAll = 0x1F;
// Limit request bits.
inline constexpr uint32_t kLimitMinPosition = 0x100;
inline constexpr uint32_t kLimitMaxPosition = 0x200;
inline constexpr uint32_t kLimitMinScale = 0x1000;
inline constexpr uint32_t kLimitMaxScale = 0x2000;

// GetItem flags.
inline constexpr uint8_t kItemUnscaled = 0x2;
inline constexpr uint8_t kItemIgnoreDrag = 0x80;

// What GetItem hands out for drawing one element (pixels).
struct ElementDrawInfo {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t rotation;
  int32_t anchor;  // kAnchorCentre, or kNoAnchor without a picture
};

// Request and answer of the geometry calls, and the drag state. In a
// limits answer the offset pair carries the position limit and the
// rotation/anchor pair the minimum scale.
struct ElementGeometry {
  uint32_t flags;
  int32_t offsetX;
  int32_t offsetY;
  int32_t positionX;
  int32_t positionY;
  int32_t scaleX;
  int32_t scaleY;
  int32_t rotation;
  int32_t anchor;
  int32_t maxScaleX;
  int32_t maxScaleY;
};

// An editor of positioned pictures; it owns no items.
class GrEdytor {
 public:
  GrEdytor() = default;
  virtual ~GrEdytor() = default;
  virtual int Count() = 0;
  virtual int GetItem(int index, ElementDrawInfo* out, uint8_t flags) = 0;
  virtual uint32_t GetItemGeometry(int index, ElementGeometry* g) = 0;
  virtual uint32_t GetLimits(int index, ElementGeometry* g) = 0;
  virtual uint32_t SetItemGeometry(int index, ElementGeometry* g) = 0;

  // Pointer editing (hall_edit.cpp); points are pixels of the plan.
  // The resize kind of a handle: 3 corners, 2 top and bottom middle,
  // 1 left and right middle, 0 the centre and others.
  static int HandleKind(int handle);
  // The handle 0..8 whose square holds the point (the preferred one tried
  // first), else -1 on the frame band, -2 inside, -3 outside.
  int HandleAt(int32_t x, int32_t y, const ElementDrawInfo& r, int preferred) const;
  // The element and handle a press picks (press point and drag kind
  // remembered): 1 when the selection or handle changed, else 0.
  int HitTest(int32_t x, int32_t y, int* handle, int* index);
  // The drag state for the pointer at (x, y): 1 moved, 8 scaled, 0 none.
  uint32_t DragUpdate(int32_t x, int32_t y);
  // DragUpdate; 1 when the selected element's drawn rectangle changed.
  int DragTo(int32_t x, int32_t y);
  // The distance from c to the projection of p on the line through c and
  // h; false when h or p is c.
  static bool ProjectOnHandleLine(int32_t cx, int32_t cy, int32_t hx, int32_t hy, int32_t px, int32_t py,
                                  int64_t* distance);
  // New scales for a handle of the kind dragged from d0 to d1 from the
  // centre, kept within [minimum, maximum] (both keep their proportion for
  // a corner): 1, or 0 when a corner would cross both limits at once.
  static int ApplyScaleLimits(int32_t* scaleX, int32_t* scaleY, int32_t minimum, int32_t maximum, int64_t d0,
                              int64_t d1, int kind);

  int32_t planX = 0, planY = 0;
  int32_t planWidth = 0, planHeight = 0;
  int32_t pixelX = 0, pixelY = 0;
  int32_t pixelWidth = 0, pixelHeight = 0;
  int32_t handleWidth = 0, handleHeight = 0;
  int32_t bandWidth = 0, bandHeight = 0;
  int32_t selected = -1;
  // 0..8 a handle, -1 the frame band, -2 inside, -3 none.
  int32_t selectedHandle = -3;
  // 0 none, 1 move by the frame band, 2 scale by a handle.
  int32_t dragKind = 0;
  int32_t pressX = -1, pressY = -1;
  ElementGeometry drag{};
};

// One loaded picture with its full path (module code page).
class OvElementImage : public OvGdiplusImage {
 public:
  explicit OvElementImage(const char* fullPath);
  char path[301];
};

class CPlikElementow : public GrEdytor, public CSortSearchBase, public OvRejestrator<OvElementImage*, 10, 1, 0, 0> {
 public:
  CPlikElementow();
  ~CPlikElementow() override;
  CPlikElementow(const CPlikElementow&) = delete;
  CPlikElementow& operator=(const CPlikElementow&) = delete;

  int Count() override;
  // 1 with the drawing rectangle; 0 without a picture (out zero, anchor
  // kNoAnchor).
  int GetItem(int index, ElementDrawInfo* out, uint8_t flags) override;
  uint32_t GetItemGeometry(int index, ElementGeometry* g) override;
  uint32_t GetLimits(int index, ElementGeometry* g) override;
  // In memory only; index -1 = the selected element, null g = the drag
  // state. 1 position, 8 scale, 0x10 rotation changed (ORed).
  uint32_t SetItemGeometry(int index, ElementGeometry* g) override;

  // Reads the hall's elements (0: every hall's) when the file changed or
  // another hall is asked for. Open's answer.
  int LoadHall(int hall);
  // 1 opened, 0 unchanged since the last unforced open (without force
  // only), -1 failed.
  int Open(int force);
  // 1, or 0 when a read failed (the list ends there) or memory ran out
  // (the list is empty).
  int ReadAll(int hall);
  void Close();
  // With the register open: overwrites the stored element of the same
  // hall and id, or appends. Nonzero on success; null → 1.
  int SaveElement(const HallElementRecord* rec);
  // With the register open: removes the stored element of the same hall
  // and id, copying it into rec. Nonzero on success.
  int DeleteElement(HallElementRecord* rec);
  // The smallest id 1..255 no loaded element uses, 0 when none is free.
  int FreeElementId();
  // Moves the element below (direction < 0) or above the nearest element
  // it overlaps and stores the changed layers. The new index, the old one
  // when nothing moved (with a 440 Hz tone unless it is the bottom going
  // down), -1 when storing failed.
  // Storing a changed layer that fails puts every element back where it
  // was, in memory and in the file as far as it was written.
  int MoveLayer(int index, int direction);
  // The element's picture, loaded once per path; null when missing.
  OvElementImage* GetImage(int index);
  int CompareSort(const void* a, const void* b) override;

  bool ElementsOverlap(int a, int b);
  bool CornersInside(int a, int b);

  const HallElementRecord* Element(int i) const { return i >= 0 && i < elementCount ? &elements[i] : nullptr; }
  HallElementRecord* Element(int i) { return i >= 0 && i < elementCount ? &elements[i] : nullptr; }

  int64_t fileTime = 0;
  int64_t fileSize = 0;
  BufferedRegisterFile dataFile;
  FILE* indexFile = nullptr;
  int32_t recordCount = 0;
  int32_t* indexTable = nullptr;
  int32_t loadedHall = -1;
  int32_t elementCount = 0;
  GrowableArray<HallElementRecord> elements;
  GrowableArray<OvElementImage*> pictures;
};

}  // namespace mesora
