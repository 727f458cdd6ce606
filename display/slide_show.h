#pragma once
// The slide show: slides of the slide file one after another, each for its
// time, a folder background shown picture by picture in a shuffled order,
// backgrounds rendered ahead into one of two slots of the window's size.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gdi_objects.h"
#include "platform/canvas.h"
#include "slide_record.h"

namespace display {

class ReceiptOverlay;

// Slot states.
constexpr int kSlotEmpty = 0, kSlotMaking = 25, kSlotFailed = 50, kSlotReady = 100, kSlotStale = 255;

// The picture order's generator: two 16-bit multiply-with-carry words.
class ShuffleGenerator {
 public:
  // Seeds through the run-time library's generator, as at load.
  void Seed(uint32_t seed);
  uint32_t Next();
  uint32_t high = 0, low = 0;
};
// Bob Jenkins' 96-bit mix (lookup2); its third word.
uint32_t JenkinsMix(uint32_t a, uint32_t b, uint32_t c);
// The seed taken at load: the mix of the tick count, the time and the pid.
uint32_t LoadTimeSeed();
void Shuffle(std::vector<std::string>& items, ShuffleGenerator& generator);

struct PictureList {
  std::string folder;  // with its separator
  std::vector<std::string> items;
  int index = -1;
};

struct BackgroundSlot {
  platform::Image bitmap;
  GdiObject bitmapObject;  // the bitmap as the host's monitor counts it
  int state = kSlotEmpty;
  int width = 0, height = 0;
  platform::Image picture;
  std::string source;
};

class SlideShow {
 public:
  SlideShow(std::string slideFile, size_t folderLength, ReceiptOverlay* overlay);

  void SetWindowSize(int width, int height);
  // 1 when a (new) slide is ready, 0 when the next picture of the folder is.
  int LoadSlideShow();
  // Command 4002: the displayed and general record cleared, the file read
  // again on the next start.
  void Stop();
  // The background of a source (null: both slots emptied and the list
  // released): 0 ready, -1 error (text in *error).
  int PrepareSlideBackground(const std::string* source, int width, int height, std::string* error);
  void FreeSlideResources();
  int SetWholePictures(int mode);
  void SetSkipFaulty(int flag) { skipFaulty_ = flag; }
  int skipFaulty() const { return skipFaulty_; }
  ShuffleGenerator& generator() { return generator_; }

  // Paints the background: the ready slot (prepared again for a new
  // size), else RGB(64, 0, 128).
  void PaintBackground(platform::Canvas& canvas, const RECT& window);

  const SlideRecord& displayed() const { return displayed_; }
  const SlideRecord& general() const { return general_; }
  int slideIndex() const { return index_; }
  int overlayTimeout() const { return overlayTimeout_; }
  const BackgroundSlot& currentSlot() const { return slots_[current_]; }
  const std::string& slideFile() const { return slideFile_; }
  std::string SlideFolder() const { return slideFile_.substr(0, folderLength_); }
  // Whether the last step only moved to the next picture (for the window).
  std::function<void()> onInvalidate;

 private:
  int Notice(const std::string& text, bool useGeneral);
  int FaultyNotice(const std::string& section, const std::string& picture);
  int PrepareSlot(BackgroundSlot& slot, const std::string& source, int width, int height, std::string* error);
  bool NextPicture(std::string* path, std::string* error);
  void ReleaseList() { list_.reset(); }

  std::string slideFile_;
  size_t folderLength_;
  ReceiptOverlay* overlay_;
  SlideRecord general_, working_, displayed_;
  int index_ = -1;
  int skipFaulty_ = 1;
  int wholePictures_ = 0;
  int overlayTimeout_ = 15000;
  int width_ = 800, height_ = 600;
  std::shared_ptr<PictureList> list_;
  BackgroundSlot slots_[2];
  int current_ = 0;
  ShuffleGenerator generator_;
};

}  // namespace display
