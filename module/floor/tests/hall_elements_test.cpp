/*
 * Checks a hall's decor from the stored record to the place on the plan. The usual path is that
 * Store writes records to the register, LoadHall copies a hall's into the elements list, and plan
 * and pixel sizes are set before rectangles or overlaps are asked for, since those are worked out
 * in pixels. Changes then go back through SaveElement, DeleteElement or MoveLayer, and a second
 * load shows what was really stored. The last tests need no hall: they check the rotation, the
 * owning pointer registry and the picture reader and writer by themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "floor_fixture.h"
#include "floor_helpers.h"
#include "hostapi/host_slots.h"
#include "module/floor/hall_elements.h"
#include "module/floor/ov_rejestrator.h"
#include "module/floor/rotate_point.h"
#include "platform/canvas.h"
#include "platform/picture_files.h"

namespace {

using namespace mesora;
namespace fs = std::filesystem;

// The defaults put an element in the middle of the plan at natural size and unturned: positions
// are in plan units, a scale of 1000 is 1:1 and rotation counts thousandths of a degree, so 90000
// is a quarter turn.
HallElementRecord Element(int hall, int id, int layer, const char* picture, int x = 5000, int y = 5000,
                          int scaleX = 1000, int scaleY = 1000, int rotation = 0) {
  return test::ElementRecord(hall, id, layer, picture, x, y, scaleX, scaleY, rotation);
}

ElementGeometry Geo(uint32_t flags) {
  ElementGeometry g{};
  g.flags = flags;
  return g;
}

using test::WriteBox;

// The CRC-32 that PNG puts after a chunk, worked bit by bit without a table.
uint32_t Crc32(const unsigned char* data, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= data[i];
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is applied just when the bit shifted out is 1.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// The signature and header of a PNG of the size (no pixels follow).
void WriteWidePngHeader(const fs::path& path, uint32_t width, uint32_t height) {
  auto be = [](std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
  };
  // The type and the data share one string because the checksum covers both, while the length
  // field counts the data alone.
  std::string chunk = "IHDR";
  be(chunk, width);
  be(chunk, height);
  // The explicit length keeps the zero bytes; building the string from the bare literal would stop
  // at the first of them.
  chunk += std::string("\x08\x02\x00\x00\x00", 5);
  std::string file = "\x89PNG\r\n\x1a\n";
  // 4 bytes of width, 4 of height and the 5 above make 13.
  be(file, 13);
  file += chunk;
  be(file, Crc32(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size()));
  std::ofstream(path, std::ios::binary) << file;
}

class HallElements : public test::FloorTest {
 protected:
  void SetUp() override {
    test::FloorTest::SetUp();
    pictures_ = folder_ / "WTYCZKI" / "MESORA" / "ELEMENTY";
    fs::create_directories(pictures_);
  }
  static void Store(std::initializer_list<HallElementRecord> records) { test::StoreElements(records); }
  // Hall and id folded into one number in list order, so hall 2, id 1 reads 2001. This stays
  // unique while ids are below 1000.
  static std::vector<int> Ids(const CPlikElementow& e) {
    std::vector<int> ids;
    for (int i = 0; i < e.elementCount; ++i) ids.push_back(e.elements[i].hall * 1000 + e.elements[i].id);
    return ids;
  }
  static std::set<int> IdSet(const CPlikElementow& e) {
    const std::vector<int> ids = Ids(e);
    return std::set<int>(ids.begin(), ids.end());
  }
  // A view of the plan at 1000 x 500 pixels.
  static void Plan(CPlikElementow& e) {
    // With these sizes a record's 5000, 5000 falls on pixel 500, 250. Without them there is no
    // scale from plan units to pixels.
    e.planWidth = e.planHeight = kPlanUnits;
    e.pixelWidth = 1000;
    e.pixelHeight = 500;
  }
  fs::path pictures_;
};

TEST_F(HallElements, ListsOnlyElementsOfTheHallInLayerOrder) {
  Store({Element(0, 5, 1, "a.png"), Element(2, 0, 1, "a.png"), Element(2, 1, 3, "a.png"), Element(3, 1, 1, "a.png"),
         Element(2, 2, 2, "a.png"), Element(3, 7, 4, "a.png")});
  CPlikElementow e;
  EXPECT_EQ(e.LoadHall(2), 1);
  EXPECT_EQ(Ids(e), (std::vector<int>{2002, 2001}));
  // Hall 0 lists every hall's, by layer alone.
  EXPECT_EQ(e.LoadHall(0), 1);
  // Six records are stored but four listed: the one of hall 0 and the one with id 0 are left out.
  ASSERT_EQ(e.elementCount, 4);
  for (int i = 1; i < e.elementCount; ++i) EXPECT_LE(e.elements[i - 1].layer, e.elements[i].layer);
  EXPECT_EQ(IdSet(e), (std::set<int>{2001, 2002, 3001, 3007}));
}

TEST_F(HallElements, ReloadsOnlyWhenTheFileChangedOrAnotherHall) {
  Store({Element(1, 1, 1, "a.png")});
  CPlikElementow e;
  EXPECT_EQ(e.LoadHall(1), 1);
  EXPECT_EQ(e.Open(0), 1);  // the load's open was forced: no stamp yet
  e.Close();
  // The unforced open above took the file's stamp, so neither the file nor the hall has changed
  // and the list is kept.
  EXPECT_EQ(e.LoadHall(1), 0);
  // Another station adds an element.
  Store({Element(1, 2, 2, "a.png")});
  // A forced open keeps the old stamp, so the next unforced open reads.
  EXPECT_EQ(e.Open(1), 1);
  e.Close();
  EXPECT_EQ(e.LoadHall(1), 1);
  EXPECT_EQ(e.elementCount, 2);
  EXPECT_EQ(e.LoadHall(1), 0);
  // The file is unchanged here; the other hall number alone forces the load. A hall without
  // elements still counts as loaded, with an empty list.
  EXPECT_EQ(e.LoadHall(2), 1);
  EXPECT_EQ(e.elementCount, 0);
}

TEST_F(HallElements, SaveReplacesTheSameElementAndDeleteHandsBackTheStoredOne) {
  Store({Element(1, 1, 1, "a.png"), Element(1, 2, 2, "b.png"), Element(2, 1, 1, "c.png")});
  // Hall and id are the key, so this overwrites the second record whatever its layer, and the
  // count below stays 3.
  Store({Element(1, 2, 5, "d.png", 100, 200)});
  CPlikElementow e;
  ASSERT_EQ(e.Open(1), 1);
  EXPECT_EQ(e.recordCount, 3);
  // The query needs just the hall and id; the call fills in the rest from the record it removes.
  HallElementRecord gone = Element(1, 2, 0, "");
  EXPECT_NE(e.DeleteElement(&gone), 0);
  // The unary plus hands the macro a plain int, so no reference is bound to the record's field and
  // a failure prints a number.
  EXPECT_EQ(+gone.layer, 5);
  EXPECT_STREQ(gone.picture, "d.png");
  EXPECT_EQ(+gone.x, 100);
  HallElementRecord none = Element(4, 9, 0, "");
  EXPECT_EQ(e.DeleteElement(&none), 0);
  EXPECT_EQ(e.SaveElement(nullptr), 1);
  e.Close();
  e.LoadHall(0);
  EXPECT_EQ(IdSet(e), (std::set<int>{1001, 2001}));
  // Without an open register nothing is written.
  const HallElementRecord r = Element(1, 3, 1, "a.png");
  EXPECT_EQ(e.SaveElement(&r), 0);
}

TEST_F(HallElements, DrawingRectangleFollowsScaleDragAndFlags) {
  WriteBox(pictures_ / "box.png", 40, 20, RGB(255, 0, 0));
  Store({Element(1, 1, 1, "box.png", 5000, 5000, 0, 0), Element(1, 2, 2, "box.png", 2000, 8000, 2000, 500),
         Element(1, 3, 3, "box.png", 20000, -5, -7, 2147483647)});
  CPlikElementow e;
  e.LoadHall(1);
  Plan(e);
  struct Case {
    int index;
    uint8_t flags;
    ElementDrawInfo want;
  };
  // The box is 40 x 20. In the second case x 2000 gives pixel 200 and y 8000 gives 400, and the
  // scales 2000 and 500 make it 80 x 10. In the last, x is held at 9999, which truncates to pixel
  // 999, and y at 0.
  const Case cases[] = {
      {0, 0, {480, 240, 520, 260, 0, kAnchorCentre}},    // scale 0: natural size
      {1, 0, {160, 395, 240, 405, 0, kAnchorCentre}},    // 80 x 10 around 200, 400
      {1, kItemUnscaled, {180, 390, 220, 410, 0, kAnchorCentre}},
      // Off the plan and absurd scales: on the plan's edge at natural size.
      {2, 0, {979, -10, 1019, 10, 0, kAnchorCentre}},
  };
  for (const Case& c : cases) {
    ElementDrawInfo got{};
    EXPECT_EQ(e.GetItem(c.index, &got, c.flags), 1) << c.index;
    EXPECT_EQ(std::vector<int>({got.left, got.top, got.right, got.bottom, got.anchor}),
              std::vector<int>({c.want.left, c.want.top, c.want.right, c.want.bottom, c.want.anchor}))
        << "element " << c.index << " flags " << int(c.flags);
  }
  // The drag state moves and scales the selected element only.
  e.selected = 0;
  // The dragged position replaces the stored one and the offset is added: 2000, 1000 is pixel 200,
  // 50. Half the width and the full height give 20 x 20, hence 190 to 210 and 40 to 60.
  e.drag.flags = kGeoPosition | kGeoOffset | kGeoScale;
  e.drag.positionX = 1000;
  e.drag.positionY = 1000;
  e.drag.offsetX = 1000;
  e.drag.offsetY = 0;
  e.drag.scaleX = 500;
  e.drag.scaleY = 1000;
  ElementDrawInfo got{};
  e.GetItem(0, &got, 0);
  EXPECT_EQ(std::vector<int>({got.left, got.top, got.right, got.bottom}), std::vector<int>({190, 40, 210, 60}));
  e.GetItem(0, &got, kItemIgnoreDrag);
  EXPECT_EQ(got.left, 480);
  e.GetItem(1, &got, 0);
  EXPECT_EQ(got.left, 160);
}

TEST_F(HallElements, PictureMissingUntilCreatedThenSharedByPath) {
  Store({Element(1, 1, 1, "later.png"), Element(1, 2, 2, "LATER.PNG"), Element(1, 3, 3, "later.png")});
  CPlikElementow e;
  e.LoadHall(1);
  Plan(e);
  // Filled with ones so that the check below proves a failed call clears the whole answer, not
  // just the rectangle.
  ElementDrawInfo got{1, 1, 1, 1, 1, 1};
  EXPECT_EQ(e.GetItem(0, &got, 0), 0);
  EXPECT_EQ(std::vector<int>({got.left, got.top, got.right, got.bottom, got.rotation, got.anchor}),
            std::vector<int>({0, 0, 0, 0, 0, kNoAnchor}));
  WriteBox(pictures_ / "later.png", 10, 10, RGB(0, 0, 255));
  // Drawn once the file is there, without loading the hall again.
  EXPECT_EQ(e.GetItem(0, &got, 0), 1);
  // Equal pointers show that two records naming the same path share one loaded picture.
  EXPECT_EQ(e.GetImage(0), e.GetImage(2));
  EXPECT_EQ(e.ItemCount(), 1);
  // The path is compared without regard to case (the file itself is
  // another one on Linux and missing).
  EXPECT_EQ(e.GetImage(1), e.GetImage(0));
}

TEST_F(HallElements, PicturesThatAreNotUsableAreNotDrawn) {
  fs::create_directories(folder_ / "WTYCZKI" / "MESORA" / "SALA");
  // A good picture outside the elements folder: when it is not drawn, its path is the reason and
  // not its content.
  WriteBox(folder_ / "WTYCZKI" / "MESORA" / "outside.png", 10, 10, RGB(0, 0, 255));
  WriteBox(pictures_ / "ok.png", 10, 10, RGB(0, 0, 255));
  std::ofstream(pictures_ / "empty.png").close();
  {
    std::ifstream in(pictures_ / "ok.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(pictures_ / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(pictures_ / "text.jpg") << "not a picture at all";
  }
  WriteWidePngHeader(pictures_ / "wide.png", 50000, 1);
  HallElementRecord unterminated = Element(1, 9, 9, "");
  // Fills the whole field, leaving no terminating null, so the name's end cannot be found by
  // searching for one.
  std::memset(unterminated.picture, 'x', sizeof unterminated.picture);
  Store({Element(1, 1, 1, "../outside.png"), Element(1, 2, 2, "/etc/passwd"), Element(1, 3, 3, "empty.png"),
         Element(1, 4, 4, "cut.png"), Element(1, 5, 5, "text.jpg"), Element(1, 6, 6, "wide.png"),
         Element(1, 7, 7, "..\\outside.png"), Element(1, 8, 8, "ok.png"), unterminated});
  CPlikElementow e;
  e.LoadHall(1);
  Plan(e);
  // A record with an unusable picture stays in the list; it is refused when it is asked for
  // drawing.
  ASSERT_EQ(e.elementCount, 9);
  for (int i = 0; i < e.elementCount; ++i) {
    ElementDrawInfo got{};
    // Looked up by id, since the list is in layer order and not in the order of the cases.
    EXPECT_EQ(e.GetItem(i, &got, 0), e.elements[i].id == 8 ? 1 : 0) << "element " << e.elements[i].id;
  }
}

TEST_F(HallElements, GeometryAnswersAndChanges) {
  CPlikElementow e;
  // The list is filled by hand here, so the pictures list needs its matching entry and
  // elementCount must be set as well.
  e.elements.Append(Element(1, 1, 1, "a.png", 100, 200, 0, 750, 30000), 1);
  e.pictures.Append(nullptr, 1);
  e.elementCount = 1;

  ElementGeometry g{};
  EXPECT_EQ(e.GetItemGeometry(0, &g), 0u);
  g.flags = kGeoPosition | kGeoSize | kGeoScale | kGeoRotation;
  g.offsetX = 7;
  // The answer names the fields really filled: the size is asked for but not given. The offset is
  // reset from 7 to 0, and a stored scale of 0 is reported as it is.
  EXPECT_EQ(e.GetItemGeometry(0, &g), kGeoPosition | kGeoScale | kGeoRotation);
  EXPECT_EQ(std::vector<int>({g.positionX, g.positionY, g.offsetX, g.scaleX, g.scaleY, g.rotation, g.anchor}),
            std::vector<int>({100, 200, 0, 0, 750, 30000, kAnchorCentre}));

  struct LimitCase {
    uint32_t ask, answer;
    int position, minScale, maxScale;
  };
  // The limits come back in the geometry's own fields, and -1 marks those left untouched. Minimum
  // and maximum position use the same field, so asking for both leaves 9999 there. The unknown bit
  // 0x400 is dropped from the answer.
  const LimitCase limits[] = {
      {0, 0, -1, -1, -1},
      {kLimitMinPosition, kLimitMinPosition, 0, -1, -1},
      {kLimitMinPosition | kLimitMaxPosition, 0x300, 9999, -1, -1},
      {kLimitMinScale | kLimitMaxScale | 0x400, 0x3000, -1, 100, 5000},
  };
  for (const LimitCase& c : limits) {
    ElementGeometry l{c.ask, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(e.GetLimits(0, &l), c.answer) << std::hex << c.ask;
    EXPECT_EQ(l.offsetX, c.position);
    EXPECT_EQ(l.rotation, c.minScale);
    EXPECT_EQ(l.maxScaleX, c.maxScale);
  }

  // Scale 0 is stored as 1000; the same values change nothing.
  ElementGeometry s = Geo(kGeoScale | kGeoRotation);
  s.scaleX = 0;
  s.scaleY = 750;
  s.rotation = 30000;
  // The result is a mask of what changed. Scale gives 8; the rotation was already 30000 and adds
  // nothing. The call also clears the flags, so they must be set again before the next one.
  EXPECT_EQ(e.SetItemGeometry(0, &s), 8u);
  EXPECT_EQ(+e.elements[0].scaleX, 1000);
  EXPECT_EQ(s.flags, 0u);
  s.flags = kGeoScale;
  s.scaleX = 0;
  EXPECT_EQ(e.SetItemGeometry(0, &s), 0u);
  // Position replaced, then moved by the offset; -1 and null mean the
  // selected element and the drag state.
  e.selected = 0;
  e.drag = Geo(kGeoPosition | kGeoOffset | kGeoRotation);
  e.drag.positionX = 1000;
  e.drag.positionY = 2000;
  e.drag.offsetX = -10;
  e.drag.offsetY = 5;
  e.drag.rotation = -45000;
  // 1000 - 10 is 990 and 2000 + 5 is 2005. Position gives 1 and rotation 0x10, together 0x11.
  EXPECT_EQ(e.SetItemGeometry(-1, nullptr), 0x11u);
  EXPECT_EQ(std::vector<int>({e.elements[0].x, e.elements[0].y, e.elements[0].rotation}),
            std::vector<int>({990, 2005, -45000}));
  EXPECT_EQ(e.drag.flags, 0u);
  ElementGeometry off = Geo(kGeoOffset);
  off.offsetX = 20000;
  // 990 + 20000 is past the plan and is held at 9999. A move by offset is reported as a change of
  // position.
  EXPECT_EQ(e.SetItemGeometry(0, &off), 1u);
  EXPECT_EQ(+e.elements[0].x, 9999);
  EXPECT_EQ(e.SetItemGeometry(5, &off), 0u);
}

TEST_F(HallElements, FreeElementIdIsTheSmallestUnused) {
  CPlikElementow e;
  struct Case {
    std::vector<int> ids;
    int want;
  };
  std::vector<int> all;
  for (int id = 1; id <= 255; ++id) all.push_back(id);
  // A gap is filled before the numbers go on: 1, 2, 4 gives 3. With 1 to 255 all taken the answer
  // is 0, which is no valid id.
  const Case cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {all, 0}};
  for (const Case& c : cases) {
    e.elements.Clear();
    for (int id : c.ids) e.elements.Append(Element(1, id, 1, "a.png"), 16);
    e.elementCount = static_cast<int32_t>(c.ids.size());
    EXPECT_EQ(e.FreeElementId(), c.want) << c.ids.size();
  }
}

TEST_F(HallElements, MoveLayerPassesTheNearestOverlappingElementAndStoresLayers) {
  WriteBox(pictures_ / "box.png", 100, 100, RGB(0, 255, 0));
  // At 1000 x 1000 pixels: 1 and 3 overlap, 2 stands alone far away, 4
  // touches 3 only along an edge.
  Store({Element(1, 1, 1, "box.png", 1000, 1000), Element(1, 2, 2, "box.png", 8000, 8000),
         Element(1, 3, 3, "box.png", 1500, 1500), Element(1, 4, 4, "box.png", 2500, 1500)});
  CPlikElementow e;
  e.LoadHall(1);
  // Square pixels instead of Plan's 1000 x 500: the boxes then span 50 to 150 for element 1, 100
  // to 200 for 3, and 200 to 300 across for 4.
  e.planWidth = e.planHeight = kPlanUnits;
  e.pixelWidth = e.pixelHeight = 1000;
  // Reading with 1 also empties the record of sounds, so each check sees just what was played
  // after the previous read.
  HostTestPlayedSounds(1);
  // The lowest element has nothing beneath it to pass, so it keeps its index and no tone sounds.
  EXPECT_EQ(e.MoveLayer(0, -1), 0);
  EXPECT_STREQ(HostTestPlayedSounds(1), "");
  // Element 2 has others above it but overlaps none of them, so it stays and the refusal is heard.
  EXPECT_EQ(e.MoveLayer(1, 1), 1);
  EXPECT_STREQ(HostTestPlayedSounds(1), "tones:440/500/0;");
  EXPECT_EQ(e.MoveLayer(3, -1), 3);  // edge-touching is apart
  HostTestPlayedSounds(1);
  EXPECT_EQ(e.MoveLayer(0, 1), 2);   // past 2 to above 3
  EXPECT_STREQ(HostTestPlayedSounds(1), "");
  EXPECT_EQ(Ids(e), (std::vector<int>{1002, 1003, 1001, 1004}));
  CPlikElementow again;
  again.LoadHall(1);
  EXPECT_EQ(Ids(again), (std::vector<int>{1002, 1003, 1001, 1004}));
  // The new order is stored as layers 1 to 4 by list position, so a fresh load sorts the same way.
  for (int i = 0; i < again.elementCount; ++i) EXPECT_EQ(+again.elements[i].layer, i + 1);
  // An index outside the list is handed back unchanged.
  EXPECT_EQ(e.MoveLayer(-1, 1), -1);
  EXPECT_EQ(e.MoveLayer(9, 1), 9);
}

TEST_F(HallElements, TurnedElementsOverlapByTheirTurnedCorners) {
  WriteBox(pictures_ / "bar.png", 200, 20, RGB(0, 255, 0));
  WriteBox(pictures_ / "dot.png", 10, 10, RGB(0, 255, 0));
  // The bar's end reaches 95 px right of its centre; the dot sits 80 px
  // above the bar's centre, where the bar reaches only when turned by 90°.
  Store({Element(1, 1, 1, "bar.png", 5000, 5000), Element(1, 2, 2, "dot.png", 5000, 4200)});
  CPlikElementow e;
  e.LoadHall(1);
  e.planWidth = e.planHeight = kPlanUnits;
  e.pixelWidth = e.pixelHeight = 1000;
  EXPECT_FALSE(e.ElementsOverlap(0, 1));
  e.elements[0].rotation = 90000;
  EXPECT_TRUE(e.ElementsOverlap(0, 1));
  EXPECT_TRUE(e.ElementsOverlap(1, 0));
  // At 45° an upright box around the bar would reach about 78 px up and touch the dot, whose lower
  // edge is 75 px above the centre. The bar itself passes well clear, so comparing bounding boxes
  // would fail here.
  e.elements[0].rotation = 45000;
  EXPECT_FALSE(e.ElementsOverlap(0, 1));
}

TEST(RotatePoint, TurnsAboutTheCentreTruncating) {
  struct Case {
    int x, y, cx, cy, angle, wantX, wantY;
  };
  // A positive angle turns +x towards +y. 10 at 45° is 7.07 on both axes and gives 7; -7.07 gives
  // -7, so the cut is towards zero, where rounding down would give -8.
  const Case cases[] = {
      {10, 0, 0, 0, 90000, 0, 10},  {10, 0, 0, 0, -90000, 0, -10}, {110, 50, 100, 50, 180000, 90, 50},
      {10, 0, 0, 0, 45000, 7, 7},   {-10, 0, 0, 0, 45000, -7, -7}, {5, 5, 5, 5, 12345, 5, 5},
      {10, 0, 0, 0, 0, 10, 0},
  };
  for (const Case& c : cases) {
    int32_t x = c.x, y = c.y;
    RotatePoint(&x, &y, c.cx, c.cy, c.angle);
    EXPECT_EQ(x, c.wantX) << c.angle;
    EXPECT_EQ(y, c.wantY) << c.angle;
  }
}

// Counts living objects, so a leak or a missed delete in the registry shows as a number other than
// zero.
struct Counted {
  static int alive;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(PictureRegistry, GrowsByWholePagesKeepingItemsAndDeletesThem) {
  {
    // The inner scope ends the registry's life before the final count; its destructor must delete
    // the items it was given.
    OvRejestrator<Counted*, 10, 1, 0, 0> registry;
    EXPECT_EQ(registry.Capacity(), 0);
    std::vector<Counted*> added;
    for (int i = 0; i < 2000; ++i) {
      added.push_back(new Counted);
      ASSERT_EQ(registry.Add(added.back()), i);
      // Never more pointers than the block holds.
      ASSERT_LE(size_t(registry.Capacity()) * sizeof(Counted*), registry.BlockBytes());
      ASSERT_EQ(registry.BlockBytes() % size_t(HostPageUnit()), 0u);
    }
    // Checked after the last growth, so pointers added to earlier, smaller blocks must have been
    // carried over.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(registry.At(i), added[i]);
    EXPECT_EQ(registry.At(2000), nullptr);
    EXPECT_EQ(Counted::alive, 2000);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(PictureFiles, ReadsJpegBmpAndPngAndWritesJpegAside) {
  // A writable array, because mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/mesora-pictures-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  WriteBox(dir / "a.png", 30, 20, RGB(200, 10, 10));
  platform::Image png = platform::LoadPicture((dir / "a.png").string());
  ASSERT_FALSE(png.Empty());
  ASSERT_TRUE(platform::WriteJpeg(png, (dir / "a.jpg").string(), 95));
  // A leftover .part file would mean the finished picture was not moved to its own name.
  EXPECT_FALSE(fs::exists(dir / "a.jpg.part"));
  platform::Image jpg = platform::LoadPicture((dir / "a.jpg").string());
  ASSERT_EQ(jpg.Width(), 30);
  const COLORREF c = jpg.Pixel(15, 10);
  // JPEG is lossy, so the colour is compared within 6 steps.
  EXPECT_NEAR(GetRValue(c), 200, 6);
  EXPECT_NEAR(GetGValue(c), 10, 6);
  // A failed write leaves the old file.
  EXPECT_FALSE(platform::WriteJpeg(png, (dir / "missing" / "b.jpg").string(), 95));
  EXPECT_FALSE(platform::WriteJpeg(platform::Image(), (dir / "a.jpg").string(), 95));
  // The refused empty image was aimed at this very file, which must still read at its old width.
  EXPECT_EQ(platform::LoadPicture((dir / "a.jpg").string()).Width(), 30);
  fs::remove_all(dir);
}

}  // namespace
