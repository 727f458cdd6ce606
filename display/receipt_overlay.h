#pragma once
// The receipt overlay's state: what the sales program reported over the
// receipt feed (the current item, the receipt lines, sum, payment and
// change), the overlay's text elements and rows, and the clock texts.
// One ReceiptOverlay is shared by the feed and the painter under its lock.
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "slide_record.h"

namespace display {

constexpr uint32_t kLineName = 0x01, kLinePrice = 0x02, kLineValue = 0x04, kLineQuantity = 0x08;
constexpr uint32_t kStateSum = 0x10, kStatePayment = 0x20, kStateChange = 0x40, kStateGraphic = 0x80;
constexpr uint32_t kStateEnd = 0x80000000u;

constexpr int kModeItem = 1, kModeList = 2, kModeGraphic = 3;

struct ReceiptLine {
  int source = 0;
  uint32_t flags = 0;
  char name[121] = {};
  double price = 0, quantity = 0, value = 0;
};

struct ReceiptState : ReceiptLine {
  char sum[101] = {};
  char payment[101] = {};
  char change[101] = {};
  char graphic[265] = {};
};

struct OverlayRow {
  SlideRecord left, right;
};

// The clock's texts and glyph for a moment.
struct ClockFace {
  std::string time, date;
  int glyphIndex = 0;     // 0..11, the face of 12 o'clock first
  int32_t angle = 0;      // thousandths of a degree
};
ClockFace ClockFor(const std::tm& local);
// The glyph characters of the twelve faces (UTF-8).
std::string ClockGlyphText(int index);
int ClockGlyphIndexOf(const std::string& text);

class ReceiptOverlay {
 public:
  explicit ReceiptOverlay(int positions = 12);

  // Parses one datagram (zero-terminated, at most `length` bytes read):
  // 1 to show, 0 values collected, -1 the feed ends.
  int ParseReceiptFeedMessage(const char* datagram, size_t length);

  void SetReceiptPositions(int n);
  void SetReceiptLeftEdge(int a);
  void LayoutReceiptRow(int i);
  // Fills the rows from the line store: the number of receipt lines that
  // gave text (the totals below them are not counted, so an item with its
  // running sum keeps the item view).
  int FillReceiptRows();
  // Whether anything is to be shown.
  bool HasContent() const;
  // The time-out: clears the texts and the lines; false when there was
  // nothing to clear.
  bool ClearOverlay();
  // Brings the clock elements up to date.
  void UpdateClock(const std::tm& local);

  // Builds the row texts of a line: whether any text resulted.
  static bool FormatReceiptLine(OverlayRow* row, ReceiptLine line);

  std::mutex& Lock() { return lock_; }

  int positions() const { return positions_; }
  int rowHeight() const { return rowHeight_; }
  int leftEdge() const { return leftEdge_; }
  int rightEdge() const { return rightEdge_; }
  int mode() const { return mode_; }
  int pendingMode() const { return pendingMode_; }
  int lineCount() const { return lineCount_; }
  const ReceiptState& state() const { return state_; }
  const ReceiptLine& line(int i) const { return lines_[static_cast<size_t>(i)]; }
  const OverlayRow& row(int i) const { return rows_[static_cast<size_t>(i)]; }

  SlideRecord clockGlyph, time, date, sum, graphic;
  OverlayRow item, caption;
  // DBG: the skip-faulty flag of the show.
  std::function<void(int)> onSkipFaulty;

 private:
  void BuildOverlayElements();
  void ClearSpecialRows();

  std::mutex lock_;
  int positions_ = 12, rowHeight_ = 66, leftEdge_ = 10, rightEdge_ = 990, receiptWidth_ = 940, columnWidth_ = 846;
  int mode_ = kModeList, pendingMode_ = kModeList;
  int lineCount_ = 0;
  ReceiptState state_;
  std::vector<ReceiptLine> lines_;  // positions + 3: lines, then sum, payment, change
  std::vector<OverlayRow> rows_;
};

}  // namespace display
