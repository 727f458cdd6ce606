#pragma once
// The hall plan view: one hall at a time, a plan whose face is one
// picture (the hall's background and its decor), the 77 table buttons
// over it and the hall number button. The base of the hall editor, the
// waiter-table chooser and the main table view.
//
// Files under the module folder: backgrounds SALA/NN.bmp, .jpg or .png
// (the first of them that exists), and the rendered plan of a hall for one
// screen size SALA/GOTOWE/NN-WxH.jpg (background and decor, no tables).
#include <cstdint>
#include <memory>
#include <string>

#include "hostapi/buttons.h"
#include "hostapi/dialogs.h"
#include "hostapi/ovgdimon.h"
#include "module/floor/hall_elements.h"
#include "module/buttons/table_button.h"
#include "module/floor/stoliki.h"
#include "platform/canvas.h"

namespace mesora {

class OvWidokStolikow;

// A bitmap of the host's drawing-object monitor and the pixels it stands
// for: made through the monitor, compatible with the screen's context, and
// freed through it when this goes. The plan's face is one of them.
class HallBitmap {
 public:
  HallBitmap() = default;
  // A transparent bitmap of the size; empty when a side is out of range or
  // the monitor gives no context or bitmap.
  static HallBitmap Make(int width, int height);
  // A bitmap holding the picture, of its size (empty for an empty one).
  static HallBitmap FromPicture(platform::Image picture);
  ~HallBitmap() { Reset(); }
  HallBitmap(HallBitmap&& o) noexcept;
  HallBitmap& operator=(HallBitmap&& o) noexcept;
  HallBitmap(const HallBitmap&) = delete;
  HallBitmap& operator=(const HallBitmap&) = delete;

  void Reset();
  bool Empty() const { return handle_ == nullptr; }
  OvGdiHandle Handle() const { return handle_; }
  platform::Image& Pixels() { return pixels_; }
  const platform::Image& Pixels() const { return pixels_; }
  int Width() const { return pixels_.Width(); }
  int Height() const { return pixels_.Height(); }
  COLORREF Pixel(int x, int y) const { return pixels_.Pixel(x, y); }
  bool WritePng(const std::string& path) const { return pixels_.WritePng(path); }

 private:
  // A bitmap of the monitor for the pixels, which it takes.
  static HallBitmap Holding(platform::Image pixels);

  OvGdiHandle handle_ = nullptr;
  platform::Image pixels_;
};

inline constexpr int kPlanControl = 17427;
inline constexpr int kHallNumberControl = 17928;
inline constexpr int kNextHallKey = 18688;
inline constexpr int kPreviousHallKey = 20736;
inline constexpr int kExitKey = 17409;
inline constexpr int kPlanFrame = 17932;
inline constexpr int kHintLine = 17930;
inline constexpr int kCaptionLine = 17931;
inline constexpr int kHallLabel = 17926;
inline constexpr int kAllTablesKey = 17414;
inline constexpr int kBackgroundPanel = 26034;
inline constexpr COLORREF kPlanGrey = 0xC0C0C0;
inline constexpr COLORREF kMarkedTable = 0x88C0FF;

// The plan: shows its face picture; with an owner view (edit mode) it also
// draws the tables and the anchor point.
class OvTloSaliButton : public OvCustomButton {
 public:
  explicit OvTloSaliButton(OvWidokStolikow* owner);
  ~OvTloSaliButton() override;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  void PaintBackground(platform::Canvas& dc, int state, RECT* r) override;
  using OvCustomStatic::Paint;
  // In edit mode: the point becomes the anchor, then a press (1), release
  // (2) or move with the button held (4, 8) goes to the owner's editing.
  int OnMouse(int kind, int x, int y) override;
  // Takes the bitmap as the face (the one it had is freed).
  void SetPicture(HallBitmap picture);
  const HallBitmap& Picture() const { return face_; }
  HallBitmap& Picture() { return face_; }

  OvWidokStolikow* owner;
  int32_t anchorX = -1;
  int32_t anchorY = -1;

 private:
  HallBitmap face_;
};

// A button that shows a number (the hall number).
class OvNumerButton : public OvCustomButton {
 public:
  OvNumerButton(int controlId, int value, int maximum, uint32_t alignment);
  ~OvNumerButton() override;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  int GetText(char* out, int outSize, int width, int lines) override;
  int AcceptsFocus() override { return 1; }
  using OvCustomStatic::Paint;

  int Increment();
  int Decrement();
  void SetFormat(const char* format);
  void FormatValue(char* out, int size) const;

  char format[16] = "%d";
  char fractionTemplate[16] = "%%d,%%0%dd";
  int32_t value;
  int32_t maximum;
  int32_t step = 1;
  int32_t fractionDigits = 0;
  int32_t textColour = -1;
  uint32_t alignment;
  int32_t fontHeight = -1;
  int32_t fontWidth = -1;
};

class OvWidokStolikow : public CPlikElementow, public WDialogBase, public CStoliki, public virtual OvAdjustableProxy {
 public:
  OvWidokStolikow();
  ~OvWidokStolikow() override;

  // At a screen's start: colours, the hall keys, the hall number button,
  // the plan and the 77 table buttons.
  void CreateControls(int editMode);
  // Shows the hall's plan: in view mode from its cache file when there is
  // one, otherwise rendered (and the cache written in view mode, deleted
  // in edit mode).
  void LoadAndRenderHall(int hall);
  // A new bitmap of the size with the hall painted (selected element
  // marked), or an empty one.
  HallBitmap RenderHallBitmap(int width, int height, int selectedElement);
  // Paints the hall into the bitmap at the pixel size already set: 1, or
  // 0 for an empty bitmap or when no drawing context could be had.
  int RenderInto(HallBitmap& bitmap, int selectedElement);
  // Background (grey without one) and decor (none for -2).
  void PaintHall(platform::Canvas& dc, int selectedElement);
  // Whether the last RenderInto painted a drag step over the pictures kept
  // from the drag's start rather than the whole plan.
  bool LastRenderKept() const { return lastRenderKept_; }
  void Redraw();

  // The cache file of the hall for the current screen size and the
  // background path (UTF-8 paths; empty when the folder is unknown).
  std::string CacheFilePath(int hall) const;
  std::string HallFolder() const;

  // Table slots.
  void SetHall(int hall);
  void RebuildTableButtons();
  void RecordToButton(OvStolikButton* button, const TableRecord& record);
  void ButtonToRecord(TableRecord* record, OvStolikButton* button, int controlId);
  void SaveTable(OvStolikButton* button, int controlId, int mode);
  void ShowTableSlots();
  void ValidateTableGeometry();
  void SelectTable(OvStolikButton* table);
  OvStolikButton* HitTestTable(POINT point);
  // Where the table stands now, in the dialog's pixels: its own place on
  // the plan (a moved table is there before the host paints its control
  // again), or the rectangle of its last paint while the plan has none.
  RECT TableArea(const OvStolikButton* table) const;
  int SlotOfTable(int tableNumber);
  int NextFreeTableNumber();
  int AddTable(int appearanceCode);
  void MoveResizeTable(int dx, int dy, int dw, int dh);
  void DrawTables(platform::Canvas& dc);

  // The waiter-table chooser (template 32201).
  int RunTableChooser(int hall, int operatorNumber, const char* operatorText);
  int HandleEvent4(short controlId, short eventCode);
  void ShowChooserHall(int hall);
  void ToggleOperatorTables(int controlId, int mode);
  void ColourOperatorTables(COLORREF marked, COLORREF unmarked);

  // Element editing on the plan (hall_edit.cpp); points are pixels of
  // the plan.
  void OnPress(int x, int y);
  void OnDrag(int x, int y);
  void OnRelease(int x, int y);
  // 1 added at the anchor point (and selected), 0 refused.
  int AddElement(const char* picture);
  using CPlikElementow::DeleteElement;
  void DeleteElement(int index);
  // 1 changed, 0 unchanged, -1 nothing selected.
  int Properties();
  // Steps of the arrow keys for the selected element or table: 1 done,
  // 0 refused, -1 restacking failed.
  int ArrowAdjust(int dx, int dy, int dsx, int dsy, int layerStep, int rotationSteps);
  void RememberElementDefaults(int32_t scaleX, int32_t scaleY, int32_t rotation);
  // The frame and handles of the element (from PaintHall).
  void PaintSelectionMarks(platform::Canvas& dc, int index);
  // Stores the element (register opened for it): false, with the user
  // told, when it could not be stored.
  bool StoreElement(int index);

  // The hall editor (template 32202, hall_editor.cpp).
  int RunEditor();
  int HandleEvent3(short controlId, short eventCode);
  void ShowHint();
  // Both selections dropped and the hall shown.
  void ShowEditorHall(int hall);

  intptr_t HandleSlot(int slot, short a, short b) override;

  OvStolikButton* tableButtons[kTableSlots] = {};
  OvNumerButton* numberButton = nullptr;
  OvTloSaliButton* planButton = nullptr;
  uint32_t lastRender = 0;
  int32_t renderPending = 0;
  int32_t lastInsertChoice = 0;
  int32_t newScaleX = 250;
  int32_t newScaleY = 250;
  int32_t newRotation = 0;
  int32_t touchScreen = 1;
  int32_t currentCommand = 17411;
  char caption[301] = {};
  char backgroundPath[301] = {};
  int32_t keyboardState = 0;
  uint32_t hallMask[4] = {};
  OvStolikButton* selectedTable = nullptr;
  OvElementImage* background = nullptr;
  HostScreenKeyboardSwitches savedKeyboard{};
  int32_t keyboardSaved = 0;

 private:
  // While an element is dragged: the plan under it and the plan without
  // it, kept from step to step (hall_view.cpp).
  struct DragPlan;
  // Loads, keeps or drops the background picture for the background path.
  void PrepareBackground();
  // The background, or the plan's grey without one.
  void PaintGround(platform::Canvas& dc);
  // A drag step painted over the kept pictures into the bitmap's canvas:
  // false when it is not one (nothing dragged, another size, a ground that
  // lets the bitmap's old pixels through), and the whole plan is painted.
  bool PaintDragStep(platform::Canvas& dc, const HallBitmap& bitmap, int selectedElement);

  std::unique_ptr<DragPlan> dragPlan_;
  bool lastRenderKept_ = false;
  // Counts the background pictures made, so a kept plan knows its own.
  uint32_t backgroundsMade_ = 0;
};

// Copies a picture chosen by the user as the hall's background
// (SALA/NN.<extension>) and deletes the hall's other backgrounds: 1 when
// copied, else 0 (nothing changed).
int ChooseHallBackground(int hall);
// Deletes SALA/NN.* but the one of the extension to keep (null: all).
void DeleteHallBackgrounds(int hall, const char* keep);

// The hall's background: the first of SALA/NN.bmp, .jpg and .png that
// exists (UTF-8), or empty.
std::string HallBackgroundFile(int hall);

// The module's folder as a UTF-8 path (empty when the host has none).
std::string ModuleFolderPath();

}  // namespace mesora
