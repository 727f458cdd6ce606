/*
 * Builds zeroed table and element records from plain numbers, writes one-colour PNG files and
 * saves records through CStoliki and CPlikElementow. A test stores its records first and then lets
 * a view load them, with DetachedButtons filling the view's button slots meanwhile. The checks
 * inside the storing helpers end only the helper, so after a failure the test itself runs on.
 */
#pragma once
// Records and pictures the floor's tests store: tables, decor elements and
// plain coloured picture files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "module/floor/hall_elements.h"
#include "module/floor/hall_view.h"
#include "module/floor/stoliki.h"
#include "platform/canvas.h"

namespace mesora::test {

inline HallElementRecord ElementRecord(int hall, int id, int layer, const char* picture, int x = 5000, int y = 5000,
                                       int scaleX = 1000, int scaleY = 1000, int rotation = 0) {
  HallElementRecord r{};
  r.hall = static_cast<int16_t>(hall);
  r.id = static_cast<int16_t>(id);
  r.layer = static_cast<int16_t>(layer);
  r.x = static_cast<int16_t>(x);
  r.y = static_cast<int16_t>(y);
  r.scaleX = scaleX;
  r.scaleY = scaleY;
  r.rotation = rotation;
  // One byte is held back: the record was zeroed, so a picture name that is too long is cut and
  // still ends in a null.
  std::strncpy(r.picture, picture, sizeof r.picture - 1);
  return r;
}

inline TableRecord Table(int hall, int table, int slot, int appearance = 1, int seats = 4) {
  TableRecord r{};
  r.hall = static_cast<int16_t>(hall);
  r.table = static_cast<int16_t>(table);
  r.slot = static_cast<int16_t>(slot);
  r.appearance = static_cast<int16_t>(appearance);
  r.seats = static_cast<int16_t>(seats);
  return r;
}

// A picture file of one colour (its folder made).
inline void WriteBox(const std::filesystem::path& path, int width, int height, COLORREF colour) {
  std::filesystem::create_directories(path.parent_path());
  platform::Image image(width, height);
  {
    // The canvas is flushed and gone before the image is written, so the file holds the finished
    // fill.
    platform::Canvas canvas(image);
    canvas.FillRect(RECT{0, 0, width, height}, colour);
    canvas.Flush();
  }
  ASSERT_TRUE(image.WritePng(path.string()));
}

// The 77 table buttons of a view outside a dialog, owned by the test.
class DetachedButtons {
 public:
  explicit DetachedButtons(OvWidokStolikow& view) : view_(view) {
    for (int i = 0; i < kTableSlots; ++i) view.tableButtons[i] = new OvStolikButton(nullptr, kFirstTableControl + i, 0, 0, 0, 0);
  }
  ~DetachedButtons() {
    // The view's pointers are cleared too, so none is left to a deleted button; the view must
    // outlive this object.
    for (OvStolikButton*& b : view_.tableButtons) {
      delete b;
      b = nullptr;
    }
  }
  DetachedButtons(const DetachedButtons&) = delete;
  DetachedButtons& operator=(const DetachedButtons&) = delete;

 private:
  OvWidokStolikow& view_;
};

inline void StoreTables(std::initializer_list<TableRecord> records) {
  CStoliki s;
  ASSERT_EQ(s.Open(1), 1);
  for (const TableRecord& r : records) ASSERT_GE(s.SaveTable(&r), 0);
  s.Close();
}

inline void StoreElements(std::initializer_list<HallElementRecord> records) {
  CPlikElementow file;
  ASSERT_EQ(file.Open(1), 1);
  for (const HallElementRecord& r : records) ASSERT_NE(file.SaveElement(&r), 0);
  file.Close();
}

}  // namespace mesora::test
