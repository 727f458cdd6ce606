// The host's full-screen scaling (SkalujDuzyEkran): the grid, background
// and scale of the full screen, each object giving back what it found.
#include "hostapi/full_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "hostapi/lodrik_exports.h"

namespace {

// The host's full screen holds this grid at scale 1000.
constexpr int kFullColumns = 100;
constexpr int kFullRows = 30;

// One record for the process, shared by all SkalujDuzyEkran objects. The fields after the lock are
// read and written only with it held. A grid of 0x0 means that none has been set.
struct FullScreenState {
  std::mutex lock;
  int scopes = 0;
  int gridWidth = 0, gridHeight = 0;
  int64_t background = -1;  // -1: the host's own
  uint8_t description[kScaleSettingsSize] = {};
};

FullScreenState& State() {
  static FullScreenState* state = new FullScreenState;  // lives as long as the process
  return *state;
}

}  // namespace

// The scale, background and grid in force are noted here and nothing is changed yet. Objects that
// overlap must end in reverse order, or an outer one's settings are put back too early.
SkalujDuzyEkran::SkalujDuzyEkran(OvAdjustable* screen, int)
    : screen_(screen),
      savedScaleX_(OvAdjustableProxy::ScreenScaleX()),
      savedScaleY_(OvAdjustableProxy::ScreenScaleY()) {
  FullScreenState& s = State();
  std::lock_guard l(s.lock);
  savedBackground_ = s.background;
  savedGridWidth_ = s.gridWidth;
  savedGridHeight_ = s.gridHeight;
  ++s.scopes;
}

// Restore takes the same non-recursive mutex, so it has to run before the lock here.
SkalujDuzyEkran::~SkalujDuzyEkran() {
  Restore();
  FullScreenState& s = State();
  std::lock_guard l(s.lock);
  --s.scopes;
}

// Three records of 34 bytes at 0, 34 and 68, each a face name of up to 31 characters with its NUL
// and then a 16-bit weight; the two numbers follow at 110 and 112. The memcpy calls spare d any
// alignment.
void SkalujDuzyEkran::GetScaleSettings(uint8_t* d, int a, int b) {
  if (!d) return;
  std::memset(d, 0, kScaleSettingsSize);
  const char* face = lodrik::HostGetFont(0);
  for (int at : {0, 34, 68}) std::snprintf(reinterpret_cast<char*>(d + at), 32, "%s", face ? face : "");
  const int16_t regular = 400, bold = 700, a16 = static_cast<int16_t>(a), b16 = static_cast<int16_t>(b);
  std::memcpy(d + 32, &regular, 2);
  std::memcpy(d + 66, &regular, 2);
  std::memcpy(d + 100, &bold, 2);
  std::memcpy(d + 110, &a16, 2);
  std::memcpy(d + 112, &b16, 2);
}

// Dropping the top byte keeps a set colour at 0 or above, so it can't be mistaken for the -1 of
// the host's own.
void SkalujDuzyEkran::SetBackground(COLORREF colour) {
  FullScreenState& s = State();
  std::lock_guard l(s.lock);
  s.background = colour & 0xFFFFFF;
}

// Sizes below 1 are ignored, which also keeps the divisions below from dividing by zero.
void SkalujDuzyEkran::SetGrid(int width, int height, const void*, int) {
  if (width < 1 || height < 1) return;
  uint8_t description[kScaleSettingsSize];
  GetScaleSettings(description, width, height);
  {
    FullScreenState& s = State();
    std::lock_guard l(s.lock);
    s.gridWidth = width;
    s.gridHeight = height;
    std::memcpy(s.description, description, sizeof description);
  }
  // An 80x25 grid gives 100000 / 80 = 1250 across and 30000 / 25 = 1200 down; a grid too large for
  // the division still gets 1.
  OvAdjustableProxy::SetScreenScale(std::max(1, kFullColumns * 1000 / width), std::max(1, kFullRows * 1000 / height));
}

// Works once: after an explicit call the destructor's call does nothing, so settings made in
// between stay.
void SkalujDuzyEkran::Restore() {
  if (restored_) return;
  restored_ = 1;
  OvAdjustableProxy::SetScreenScale(savedScaleX_, savedScaleY_);
  FullScreenState& s = State();
  std::lock_guard l(s.lock);
  s.background = savedBackground_;
  s.gridWidth = savedGridWidth_;
  s.gridHeight = savedGridHeight_;
  // SetGrid refuses a width of 0, so 0 here means there was no grid before, and the description
  // returns to zeros.
  if (s.gridWidth == 0) std::memset(s.description, 0, sizeof s.description);
}

namespace lodrik {

// The text belongs to the calling thread and holds until that thread's next call.
const char* HostTestFullScreenState() {
  FullScreenState& s = State();
  std::lock_guard l(s.lock);
  char background[16] = "none";
  if (s.background >= 0) std::snprintf(background, sizeof background, "%06x", static_cast<unsigned>(s.background));
  // One byte more than the name field, so the copy always ends in a NUL.
  char face[33] = {};
  std::memcpy(face, s.description, 32);
  static thread_local std::string text;
  text = "scopes=" + std::to_string(s.scopes) + " grid=" + std::to_string(s.gridWidth) + "x" +
         std::to_string(s.gridHeight) + " scale=" + std::to_string(OvAdjustableProxy::ScreenScaleX()) + "," +
         std::to_string(OvAdjustableProxy::ScreenScaleY()) + " background=" + background + " font=" + face;
  return text.c_str();
}

int HostTestFullScreenDescription(uint8_t* description) {
  if (!description) return -1;
  FullScreenState& s = State();
  std::lock_guard l(s.lock);
  std::memcpy(description, s.description, sizeof s.description);
  return 0;
}

}  // namespace lodrik
