/*
 * Each call of LoadSlideShow makes one step: it moves to the next picture of the current list, or
 * picks the next slide whose section parses and whose background loads. A slide is built in
 * working_, completed from general_, and copied to displayed_ once its background is ready.
 * PrepareSlideBackground turns a colour, file or folder into a picture list, NextPicture walks it,
 * and PrepareSlot renders into the slot not in use, after which current_ flips. A
 * general_.slideCount of 0 means the general sections are still to be read. PaintBackground draws
 * the current slot, or a plain fill when that slot is not ready.
 */
#include "slide_show.h"

#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>

#include "display_paint.h"
#include "display_text.h"
#include "platform/ini_sections.h"
#include "receipt_overlay.h"

namespace display {
namespace {

constexpr size_t kGeneralSectionBytes = 4096;
constexpr size_t kSlideSectionBytes = 32768;

// Ignores letter case. The sizes are compared first, so a text that is just the beginning of the
// other does not match.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Three integers 0..255 separated by commas and nothing else.
bool ColourSource(const std::string& s, COLORREF* colour) {
  int part[3];
  const char* p = s.c_str();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (*p != ',') return false;
      ++p;
    }
    // Each part needs at least one digit, so "1,,2" and an empty text fail here.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      v = v * 10 + (*p - '0');
      // Tested after every digit, which keeps v small however long the number is: "256" fails at
      // 25 * 10 + 6, while "007" passes as 7.
      if (v > 255) return false;
      ++p;
    }
    part[i] = static_cast<int>(v);
  }
  // Anything left over, even a blank, makes the text a file name instead of a colour. The output
  // is written after this test, so a refused text leaves it untouched.
  if (*p) return false;
  *colour = RGB(part[0], part[1], part[2]);
  return true;
}

// A missing section and an empty one become the same empty text, so the caller needs one test for
// both.
std::string SectionText(const std::optional<std::string>& s) { return s.value_or(std::string()); }

// Parses a slide's lines into one record by ParseSlideSection's rules, as
// far as its first faulty line (each line would end with a zero byte in the
// section text, so a zero byte within a line ends a line as well).
class SlideLinesParser {
 public:
  SlideLinesParser(SlideRecord* record, bool zeroBytes) : record_(record), zeroBytes_(zeroBytes) {}
  // The record cleared, then 0, or the code of the first faulty line.
  int Parse(platform::IniSections::Lines& lines);

 private:
  int ParseLine(std::string_view line);

  SlideRecord* record_;
  // False lets ParseLine pass each line straight on without searching it for zero bytes.
  bool zeroBytes_;
};

int SlideLinesParser::ParseLine(std::string_view line) {
  if (!zeroBytes_) return ParseSlideLine(record_, line.data(), line.size());
  for (;;) {
    // With zero bytes present, "a\0b" is parsed as "a" and then "b"; the piece after the last zero
    // is parsed too, even when empty.
    const void* zero = std::memchr(line.data(), 0, line.size());
    const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - line.data()) : line.size();
    if (int e = ParseSlideLine(record_, line.data(), n)) return e;
    if (!zero) return 0;
    // A zero was found inside the line, so n is below its size and n + 1 stays within the view.
    line.remove_prefix(n + 1);
  }
}

// Clearing first keeps values of the slide tried before out of this one. After an error the record
// still holds what the lines before the faulty one set.
int SlideLinesParser::Parse(platform::IniSections::Lines& lines) {
  ClearSlide(record_);
  std::string_view line;
  while (lines.Next(&line))
    if (int e = ParseLine(line)) return e;
  return 0;
}

// "Slajd%d" of the slide numbers tried in turn: the next number's digits
// made from the last one's where it is one more.
class SlideSectionName {
 public:
  // The returned view points into name_, so the next call changes its text; Text() gives a copy
  // that lasts.
  std::string_view Of(int number) {
    if (number == number_ + 1 && number_ > 0) {
      // Trailing nines turn to zeros from the right, then the digit before them goes up:
      // "Slajd199" becomes "Slajd100" and then "Slajd200". With 99 no digit is left to raise, so
      // the digits become 1, 0 and an added 0.
      size_t i = length_;
      while (i > 5 && name_[i - 1] == '9') name_[--i] = '0';
      if (i > 5) {
        ++name_[i - 1];
      } else {  // all nines: one digit more
        name_[5] = '1';
        name_[length_++] = '0';
        name_[length_] = 0;
      }
    } else {
      // Taken for the first number and for a jump, such as the wrap from the last slide back to 1.
      // The end limit keeps one byte free for the zero.
      length_ = static_cast<size_t>(std::to_chars(name_ + 5, name_ + sizeof name_ - 1, number).ptr - name_);
      name_[length_] = 0;
    }
    number_ = number;
    return std::string_view(name_, length_);
  }
  std::string Text() const { return std::string(name_, length_); }

 private:
  char name_[24] = "Slajd";
  size_t length_ = 0;
  // 0 means that no name has been built yet, which sends the first call to the full conversion.
  int number_ = 0;
};

}  // namespace

// The steps depend on each other's results and rely on unsigned wrap-around, so neither their
// order nor the 32-bit type may change.
uint32_t JenkinsMix(uint32_t a, uint32_t b, uint32_t c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
  return c;
}

uint32_t LoadTimeSeed() {
  timespec mono{}, real{};
  clock_gettime(CLOCK_MONOTONIC, &mono);
  clock_gettime(CLOCK_REALTIME, &real);
  // Milliseconds cut to 32 bits wrap after about 49.7 days, which does no harm because the value
  // only feeds the mix.
  const uint32_t ticks = static_cast<uint32_t>(mono.tv_sec * 1000 + mono.tv_nsec / 1000000);
  // The time as a file time (100 ns since 1601): its low XOR high word.
  const uint64_t fileTime =
      (static_cast<uint64_t>(real.tv_sec) + 11644473600ULL) * 10000000ULL + static_cast<uint64_t>(real.tv_nsec) / 100;
  return JenkinsMix(ticks, static_cast<uint32_t>(fileTime) ^ static_cast<uint32_t>(fileTime >> 32),
                    static_cast<uint32_t>(::getpid()));
}

void ShuffleGenerator::Seed(uint32_t seed) {
  // The state is local, so seeding leaves the sequence of the process-wide rand() alone. The low
  // word takes the first number drawn; swapping the two calls would change the picture order for a
  // given seed.
  unsigned state = seed;
  low = static_cast<uint32_t>(rand_r(&state));
  high = static_cast<uint32_t>(rand_r(&state));
}

uint32_t ShuffleGenerator::Next() {
  // The lower 16 bits are multiplied and the upper 16 are the carry added back. From high = 1 and
  // low = 1 the words become 36969 and 18000, and the result is 36969 * 65536 + 18000. A word that
  // is 0 stays 0.
  high = 36969u * (high & 0xFFFF) + (high >> 16);
  low = 18000u * (low & 0xFFFF) + (low >> 16);
  return (high << 16) + low;
}

void Shuffle(std::vector<std::string>& items, ShuffleGenerator& g) {
  // Without this test an empty list would make size() - 1 wrap to a huge index.
  if (items.size() < 2) return;
  for (size_t i = items.size() - 1; i >= 1; --i) {
    const uint32_t r = g.Next();
    // r % i lies in 0..i-1, so an item is swapped with one before it and not with itself; a list
    // of two therefore changes its order on every shuffle.
    std::swap(items[i], items[r % i]);
  }
}

SlideShow::SlideShow(std::string slideFile, size_t folderLength, ReceiptOverlay* overlay)
    : slideFile_(std::move(slideFile)), folderLength_(folderLength), overlay_(overlay) {
  // A zeroed general_ has slideCount 0, which makes the first LoadSlideShow read the general
  // sections.
  std::memset(&general_, 0, sizeof general_);
  std::memset(&working_, 0, sizeof working_);
  std::memset(&displayed_, 0, sizeof displayed_);
  generator_.Seed(LoadTimeSeed());
}

void SlideShow::SetWindowSize(int width, int height) {
  // At least one pixel each way, so a window reported as 0 by 0 still gives the slots a drawable
  // size.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
}

// Shows a message in place of a slide when the general section is unusable. The slide count of 1
// makes later steps skip the general sections and try "Slajd1", until Stop sets the count back to
// 0.
int SlideShow::Notice(const std::string& text, bool useGeneral) {
  CopyCut(working_.text, sizeof working_.text, text);
  if (useGeneral) ApplySlideDefaults(&working_, &general_);
  ApplySlideDefaults(&working_, nullptr);
  general_.slideCount = 1;
  index_ = 0;
  if (overlay_) {
    overlay_->graphic.background[0] = 0;
    overlay_->graphic.colour = Rgb(255, 255, 255);
  }
  displayed_ = working_;
  return 1;
}

// Working_ may hold a half-parsed slide here, so the layout fields are overwritten with fixed
// values to keep the message readable. index_ is left alone, and the next step goes on with the
// slide after the faulty one.
int SlideShow::FaultyNotice(const std::string& section, const std::string& picture) {
  ApplySlideDefaults(&working_, &general_);
  working_.time = 30000;
  working_.anchor = 0;
  working_.angle = 0;
  working_.colour = Rgb(255, 255, 255);
  // In the record's thousandths, x and y are 1 per-mille, the width is 990 per-mille (792 pixels
  // of 800) and the font size 48 per-mille (28.8 pixels of 600).
  working_.x = 1000;
  working_.y = 1000;
  working_.width = 990000;
  working_.lines = 20000;
  CopyCut(working_.fontName, sizeof working_.fontName, "Arial");
  working_.fontSize = 48000;
  working_.charWidth = 0;
  working_.style = 0;
  std::string text = section + " NIE DZIAŁA!\nŹRÓDŁO:\"" + slideFile_ + "\"\n\n";
  if (!picture.empty()) text += "\nOBRAZEK:\"" + picture + "\"";
  CopyCut(working_.text, sizeof working_.text, text);
  displayed_ = working_;
  return 1;
}

int SlideShow::LoadSlideShow() {
  std::string error;
  // 1. The next picture of the folder.
  if (list_ && list_->index + 1 < static_cast<int>(list_->items.size())) {
    std::string path;
    // When the path is too long or the picture does not load, control falls through and the same
    // call goes on to choose a slide.
    if (NextPicture(&path, &error)) {
      BackgroundSlot& next = slots_[1 - current_];
      PrepareSlot(next, path, width_, height_, &error);
      current_ = 1 - current_;
      if (next.state == kSlotReady) {
        if (onInvalidate) onInvalidate();
        return 0;
      }
    }
  }
  // The file is read once for this step, however many slides are tried.
  auto file = platform::IniSections::Load(OpenablePath(slideFile_));
  // A file that could not be loaded reads as if every section were missing, which ends in the
  // notice about missing slide information.
  auto readSection = [&file](const std::string& name, size_t bytes) {
    return file ? file->Section(name, bytes) : std::nullopt;
  };
  // 2. The general sections.
  if (general_.slideCount == 0) {
    ClearSlide(&general_);
    ClearSlide(&working_);
    const std::string general = SectionText(readSection("Ogolne", kGeneralSectionBytes));
    if (general.empty()) return Notice("Brak informacji o slajdach (plik \"" + slideFile_ + "\")", false);
    const int parsed = ParseSlideSection(&general_, general.data(), general.size());
    ApplySlideDefaults(&general_, nullptr);
    // The count is tested after the defaults are applied, so it may come from them as well as from
    // the section.
    if (parsed != 0 || general_.slideCount < 1 || general_.slideCount > 1000)
      return Notice("Informacja o slajdzie \"Ogolne\"\njest niepoprawna\n(plik \"" + slideFile_ + "\")", true);
    const auto osd = readSection("OSD", kSlideSectionBytes);
    ApplySlideDefaults(&working_, &general_);
    ApplySlideDefaults(&working_, nullptr);
    // Unset again so that slide defaults do not pass for overlay settings: with no OSD section the
    // timeout becomes 15000 ms and the colour white.
    working_.time = kUnset;
    working_.colour = kUnset;
    if (osd) ParseSlideSection(&working_, osd->data(), osd->size());
    overlayTimeout_ = working_.time <= 0 ? 15000 : working_.time;
    if (overlay_) {
      std::memcpy(overlay_->graphic.background, working_.background, sizeof working_.background);
      overlay_->graphic.colour = working_.colour == kUnset ? Rgb(255, 255, 255) : working_.colour;
    }
  }
  // 3. The slides, each parsed from the file's text as far as its first
  // faulty line.
  std::string resolvedPicture;
  SlideSectionName section;
  SlideLinesParser parser(&working_, file && file->HoldsZeroBytes());
  for (int tries = 0;; ) {
    // With skipFaulty_ at 0 one slide is tried and a failure goes straight to the notice;
    // otherwise each slide gets at most one try per call.
    if (tries > 0 && skipFaulty_ == 0) break;
    if (tries >= general_.slideCount) break;
    // From -1, the value at the start and after Stop, this gives 0 and so "Slajd1". With three
    // slides, index 2 wraps to 0.
    index_ = index_ + 1 >= general_.slideCount ? 0 : index_ + 1;
    const std::string_view name = section.Of(index_ + 1);
    ++tries;
    resolvedPicture.clear();
    auto lines = file ? file->LinesOf(name, kSlideSectionBytes) : std::nullopt;
    if (!lines || parser.Parse(*lines) != 0) continue;
    // Order sets the priority: the slide's own values, then the general section, then the call
    // with null defaults.
    ApplySlideDefaults(&working_, &general_);
    ApplySlideDefaults(&working_, nullptr);
    // strnlen stops at the end of the array should the name fill it without a zero.
    std::string source(working_.background, strnlen(working_.background, sizeof working_.background));
    COLORREF colour;
    if (!ColourSource(source, &colour)) {
      char resolved[261];
      if (!ResolveSlidePath(resolved, sizeof resolved, source.c_str(), nullptr, SlideFolder())) continue;
      source = resolved;
      // Kept for the faulty-slide notice; it is cleared on each try, so the notice names the
      // picture of the last slide tried.
      resolvedPicture = source;
    }
    if (PrepareSlideBackground(&source, width_, height_, &error) != 0) continue;
    // Copied only now, so a slide whose background fails does not replace the displayed text.
    displayed_ = working_;
    return 1;
  }
  // 4. The faulty-slide notice.
  return FaultyNotice(section.Text(), resolvedPicture);
}

void SlideShow::Stop() {
  std::memset(&displayed_, 0, sizeof displayed_);
  std::memset(&general_, 0, sizeof general_);
  index_ = -1;
}

bool SlideShow::NextPicture(std::string* path, std::string* error) {
  if (!list_) {
    *error = "nastepnyObrazekZListy: nie przekazano listy!\n";
    return false;
  }
  // The index starts at -1, so the first call takes item 0. It moves on even when the path is
  // refused, so a later call gets the following item.
  ++list_->index;
  if (list_->index >= static_cast<int>(list_->items.size())) return false;
  const std::string& name = list_->items[static_cast<size_t>(list_->index)];
  *path = list_->folder + name;
  if (path->size() >= 260) {
    *error = "nastepnyObrazekZListy::element[" + std::to_string(list_->index) +
             "] wyjściowa ścieżka pliku jest za długa!\n";
    return false;
  }
  return true;
}

// Renders a source into the slot, reusing what it holds: with size and source unchanged, a ready
// or stale slot is returned without drawing. With a changed size alone, the picture already loaded
// is drawn into a new bitmap.
int SlideShow::PrepareSlot(BackgroundSlot& slot, const std::string& source, int width, int height,
                           std::string* error) {
  if (width != slot.width || height != slot.height) {
    slot.bitmap = platform::Image(width, height);
    slot.bitmapObject = MakeScreenBitmap(width, height);
    slot.width = width;
    slot.height = height;
    slot.state = kSlotMaking;
  }
  if (!SameText(source, slot.source)) {
    COLORREF colour;
    std::string why;
    if (ColourSource(source, &colour)) {
      slot.picture = platform::Image::FromColour(colour);
    } else {
      slot.picture = LoadPicture(OpenablePath(source), width, height, &why);
      if (slot.picture.Empty()) *error = "uwtorzTlo(\"" + source + "\") zwróciło NULL\n";
    }
    slot.state = kSlotMaking;
  } else if (slot.state == kSlotReady || slot.state == kSlotStale) {
    slot.state = kSlotReady;
    return slot.state;
  }
  platform::Canvas canvas(slot.bitmap);
  // The fill for a missing picture is the colour PaintBackground uses without a ready slot; black
  // lies behind a loaded picture where it leaves an area uncovered.
  const COLORREF fill = slot.picture.Empty() ? RGB(64, 0, 128) : RGB(0, 0, 0);
  const GdiObject brush = MakeBrush(fill);
  canvas.FillRect(RECT{0, 0, width, height}, fill);
  if (!slot.picture.Empty()) DrawPicture(slot.picture, canvas, RECT{0, 0, width, height}, wholePictures_);
  canvas.Flush();
  slot.state = slot.picture.Empty() ? kSlotFailed : kSlotReady;
  slot.source = source;
  return slot.state;
}

int SlideShow::PrepareSlideBackground(const std::string* source, int width, int height, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  if (!source) {
    slots_[0].state = slots_[1].state = kSlotEmpty;
    ReleaseList();
    return 0;
  }
  if (source->empty()) {
    // A stale slot keeps its bitmap, but PaintBackground shows the plain fill in its place.
    if (slots_[current_].state == kSlotReady) slots_[current_].state = kSlotStale;
    *error = "Nazwa pliku tła jest pusta!";
    return -1;
  }
  // A slot's source is the full path of one picture, so a folder does not match here and gets a
  // newly shuffled list.
  if (SameText(slots_[current_].source, *source) && slots_[current_].state >= kSlotFailed) return 0;
  // Built aside and stored in list_ once complete, so a source that cannot be read leaves the
  // former list in place.
  auto list = std::make_shared<PictureList>();
  COLORREF colour;
  if (ColourSource(*source, &colour)) {
    // A colour becomes a list of one with no folder, so the steps below treat it like a picture
    // name.
    list->items.push_back(*source);
  } else {
    namespace fs = std::filesystem;
    const std::string path = OpenablePath(*source);
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
      *error = "Błąd " + std::to_string(ec ? ec.value() : ENOENT) + " pobrania informacji o źródle:\n\"" + *source +
               "\"\n";
      return -1;
    }
    std::string pattern = "*";
    fs::path folder = path;
    if (!fs::is_directory(st)) {
      // A single file is found by listing its folder with its name as the pattern; letter case is
      // ignored, so names differing only in case join the list.
      pattern = fs::path(path).filename().string();
      folder = fs::path(path).parent_path();
    }
    // Cut from the source as written, separators included: "C:\slajdy\a.jpg" gives "C:\slajdy\".
    // Without a separator, npos + 1 is 0 and the folder is empty.
    list->folder = source->substr(0, fs::is_directory(st) ? source->size() : source->find_last_of("\\/") + 1);
    if (!list->folder.empty() && list->folder.back() != '\\' && list->folder.back() != '/') list->folder += '/';
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      std::error_code e2;
      if (entry.is_directory(e2)) continue;
      const std::string name = entry.path().filename().string();
      if (name.size() > 65535 || !IsSupportedPicture(name)) continue;
      if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
      list->items.push_back(name);
    }
    // Directory order is unspecified; sorting first makes the shuffled order depend only on the
    // names and the generator.
    std::sort(list->items.begin(), list->items.end());
    if (list->items.empty()) {
      *error = "Nie znaleziono obsługiwanych plików w źródle:\n\"" + *source + "\"\n";
      return -1;
    }
    Shuffle(list->items, generator_);
  }
  list_ = list;
  std::string first;
  if (!NextPicture(&first, error)) return -1;
  BackgroundSlot& other = slots_[1 - current_];
  const int state = PrepareSlot(other, first, width, height, error);
  // Flips even after a failure; the failed slot then paints as the plain fill.
  current_ = 1 - current_;
  return state == kSlotReady ? 0 : -1;
}

void SlideShow::FreeSlideResources() {
  for (BackgroundSlot& s : slots_) s = BackgroundSlot{};
  list_.reset();
}

int SlideShow::SetWholePictures(int mode) {
  const int previous = wholePictures_;
  wholePictures_ = mode;
  if (mode != previous) {
    // Both bitmaps were drawn in the old mode. Clearing the sources as well forces the pictures to
    // be loaded again, and releasing the list makes the next step choose a slide.
    slots_[0].state = slots_[1].state = kSlotEmpty;
    slots_[0].source.clear();
    slots_[1].source.clear();
    ReleaseList();
  }
  return previous;
}

void SlideShow::PaintBackground(platform::Canvas& canvas, const RECT& window) {
  const int w = window.right - window.left, h = window.bottom - window.top;
  BackgroundSlot& slot = slots_[current_];
  if (slot.state == kSlotReady && (slot.width != w || slot.height != h)) {
    std::string error;
    // A copy, because PrepareSlot takes the source by reference and the next line empties the
    // slot's own. The emptied source makes PrepareSlot load the picture again for the new size.
    const std::string source = slot.source;
    slot.source.clear();
    PrepareSlot(slot, source, w, h, &error);
  }
  // A ready slot's bitmap is opaque: its fill first, the picture over it.
  if (slot.state == kSlotReady && !slot.bitmap.Empty())
    canvas.DrawOpaqueImage(slot.bitmap, window.left, window.top);
  else
    canvas.FillRect(window, RGB(64, 0, 128));
}

}  // namespace display
