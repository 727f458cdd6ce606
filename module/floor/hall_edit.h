#pragma once
// Editing on the hall plan: the selection marks of a decor element (its
// turned frame and eight handles), and the two properties dialogs of the
// hall editor, for a decor element (32173) and for a table (32174). The
// pointer handling and the edits themselves are the hall view's
// (hall_view.h, bodies in hall_edit.cpp).
#include <cstddef>
#include <cstdint>

#include "hostapi/dialogs.h"
#include "module/floor/hall_elements.h"
#include "platform/canvas.h"

namespace mesora {

#pragma pack(push, 1)
// The record of the element properties dialog (32173).
struct ElementPropertiesBuffer {
  char picture[121];  // shown, never taken back
  int16_t x;          // plan units
  int16_t y;
  int32_t rotation;   // thousandths of a degree
  int16_t layer;
  int16_t uniform;    // 1: one scale for both directions
  int32_t scaleX;     // per mille x 100 (a percent with three decimals)
  int32_t scaleY;
};
// The record of the table properties dialog (32174); the place in cells
// of the screen, as the table buttons keep it.
struct TablePropertiesBuffer {
  int16_t table;  // shown, never taken back
  char description[121];
  int16_t column;
  int16_t row;
  int16_t width;
  int16_t height;
};
#pragma pack(pop)
static_assert(sizeof(ElementPropertiesBuffer) == 141);
static_assert(offsetof(ElementPropertiesBuffer, x) == 121);
static_assert(offsetof(ElementPropertiesBuffer, rotation) == 125);
static_assert(offsetof(ElementPropertiesBuffer, layer) == 129);
static_assert(offsetof(ElementPropertiesBuffer, uniform) == 131);
static_assert(offsetof(ElementPropertiesBuffer, scaleX) == 133);
static_assert(offsetof(ElementPropertiesBuffer, scaleY) == 137);
static_assert(sizeof(TablePropertiesBuffer) == 131);
static_assert(offsetof(TablePropertiesBuffer, description) == 2);
static_assert(offsetof(TablePropertiesBuffer, column) == 123);

// Limits of a decor element's values (per mille for scales).
inline constexpr int32_t kElementMinScale = 100;
inline constexpr int32_t kElementMaxScale = 5000;
inline constexpr int32_t kFullTurn = 360000;
// The colour of the handles.
inline constexpr COLORREF kHandleColour = 0xC84040;

// The nine handle points of an element's rectangle (rows of left, centre,
// right), each turned with the element about its centre.
void ElementHandlePoints(const ElementDrawInfo& r, POINT out[9]);
// The element's frame: the rectangle grown by 2 pixels, turned with the
// element, as a dotted band `width` pixels wide inverted on the picture.
void DrawElementFrame(platform::Canvas& dc, const ElementDrawInfo& r, int32_t rotation, int width);
// The eight handles but the centre, filled circles in their squares.
void DrawHandles(platform::Canvas& dc, const POINT points[9]);

// The element properties dialog. Its OK refuses values the element can
// not take (position outside the plan, a scale outside 10..500 %, a layer
// below 1 or one another element of the hall has), with a message, and the
// dialog stays open.
class OvElementWlasnosci : public WDialogBase {
 public:
  // elements: the hall's loaded elements, index the edited one (for the
  // layer check; null checks no layers).
  OvElementWlasnosci(const CPlikElementow* elements, int index);
  // The closing command id; the buffer holds the fields after OK.
  int Run(ElementPropertiesBuffer* buffer);
  int HandleEvent(short controlId, short eventCode) override;
  // Null when the values can be stored, else the message (module code
  // page, in message of 256 bytes).
  const char* Validate(const ElementPropertiesBuffer& values, char* message) const;

 private:
  int Event(short controlId, short eventCode);
  void ShowScaleFields();
  const CPlikElementow* elements_;
  int index_;
  ElementPropertiesBuffer* buffer_ = nullptr;
  bool keyboardShown_ = false;
};

// The table properties dialog: OK with a place the plan can not take is
// refused with "Wymiary lub położenie stolika są niedopuszczalne!".
class OvStolikWlasnosci : public WDialogBase {
 public:
  int Run(TablePropertiesBuffer* buffer);
  int HandleEvent(short controlId, short eventCode) override;

 private:
  int Event(short controlId, short eventCode);
  TablePropertiesBuffer* buffer_ = nullptr;
  bool keyboardShown_ = false;
};

}  // namespace mesora
