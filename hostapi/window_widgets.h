#pragma once
// The host's small widgets of the order window and the hall view: the
// clock button (the host clock's time on its face), the drawing-object
// watchdog (its display switched on by a tap on the clock) and the acrylic
// overlay a window puts over itself while a command's dialog runs. Host
// classes, linked from the host core library.
#include <string>

#include "hostapi/buttons.h"
#include "platform/canvas.h"

// The clock button: once started its face and text show the host clock's
// hours and minutes ("HH:MM"), read at every paint.
class HOST_CLASS_API OvZegarekButton : public OvCustomButton {
 public:
  explicit OvZegarekButton(int controlId);
  ~OvZegarekButton() override;

  void Start();
  bool Started() const { return started_; }
  // "\x01c\x01HH:MM" once started, nothing before.
  int GetText(char* out, int outSize, int width, int lines) override;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;

 private:
  bool started_ = false;
};

// The drawing-object watchdog: Init at the owner's construction, Activate
// with 1 switches its display on (0 off); answers the state before.
class HOST_CLASS_API GdiWatchDog {
 public:
  GdiWatchDog();
  ~GdiWatchDog();
  GdiWatchDog(const GdiWatchDog&) = delete;
  // Copies nothing.
  GdiWatchDog& operator=(const GdiWatchDog&);

  void Init();
  int Activate(int on);
  bool Initialised() const { return initialised_; }
  bool Active() const { return active_; }

 private:
  bool initialised_ = false;
  bool active_ = false;
};

// The acrylic overlay over a control of the running dialog (its id, the
// kind of veil, the blur radius, the opacity 0-255 and the colour, -2 the
// host's own) for the object's lifetime.
class HOST_CLASS_API ZaslonaAkrylowa {
 public:
  ZaslonaAkrylowa(int controlId, int kind, double blur, int opacity, int colour);
  ~ZaslonaAkrylowa();
  ZaslonaAkrylowa(const ZaslonaAkrylowa&) = delete;
  ZaslonaAkrylowa& operator=(const ZaslonaAkrylowa&) = delete;

  int ControlId() const { return controlId_; }

 private:
  int controlId_;
  int kind_;
  double blur_;
  int opacity_;
  int colour_;
};

// A caption button: a main text and a second text under it (a hint, the
// label of an amount), each in a font of its own, on a face of its colour
// (an opacity in the top byte). The texts are the control's caption in the
// running dialog, "main\nsecond" in the module code page, so a text given
// with HostSetControlText shows as well as one given to SetText; without a
// dialog the texts set last are shown. Font heights are in points at the
// screen's scale, made smaller when the texts do not fit the button.
class HOST_CLASS_API OvNapisButton : public OvCustomButton {
 public:
  // style: the host's button style word (0x80000004 a plain caption
  // button); text: the main text (null none).
  OvNapisButton(int controlId, const char* text, int style);
  ~OvNapisButton() override;

  // Both texts (second null or empty: none); the control's caption follows.
  void SetText(const char* text, const char* second);
  // What the button shows now (module code page).
  std::string MainText() const;
  std::string SecondText() const;
  // Font 0 of the main text, font 1 of the second.
  void SetFont(int which, const platform::FontDescription& font);
  const platform::FontDescription& Font(int which) const;
  // The face (kNoColour: the host's button face) and the texts' colour.
  void SetColours(uint32_t face, uint32_t ink);
  uint32_t FaceColour() const { return face_; }
  // DT_LEFT, DT_CENTER or DT_RIGHT for texts without an alignment code of
  // their own.
  void SetAlignment(unsigned alignment) { alignment_ = alignment; }
  unsigned Alignment() const { return alignment_; }

  // The caption as the control shows it, cut to the buffer.
  int GetText(char* out, int outSize, int width, int lines) override;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  using OvCustomStatic::Paint;

 protected:
  // The caption of the control in the running dialog ("main\nsecond"),
  // or the texts set last when no dialog shows this button.
  std::string Caption() const;

 private:
  std::string text_, second_;
  platform::FontDescription fonts_[2];
  uint32_t face_ = 0xFFFFFFFFu, ink_ = 0;
  unsigned alignment_ = DT_LEFT;
};

// A large text drawn on a background: the hall plan's hint, a caption
// under the order window's list. No face of its own: the colour given
// fills the control behind the text (kNoColour none), the text is drawn in
// its own colour (an opacity in the top byte) with the text format (DT_
// flags), wrapped at line feeds. The text is in the Windows code page, or
// UTF-8 behind a byte-order mark; a caption given to the control with
// HostSetControlText (module code page) replaces it as well.
class HOST_CLASS_API OvBackgroundText : public OvCustomStatic {
 public:
  OvBackgroundText(int controlId, const char* text, uint32_t colour);
  ~OvBackgroundText() override;

  void SetText(const char* text);
  // The text as drawn (UTF-8).
  std::string Text() const;
  void SetFont(const platform::FontDescription& font);
  const platform::FontDescription& Font() const { return font_; }
  void SetColour(uint32_t colour) { colour_ = colour; }
  uint32_t Colour() const { return colour_; }
  void SetTextColour(uint32_t colour) { ink_ = colour; }
  uint32_t TextColour() const { return ink_; }
  void SetTextFormat(unsigned format) { format_ = format; }
  unsigned TextFormat() const { return format_; }

  int GetText(char* out, int outSize, int width, int lines) override;
  void Paint(platform::Canvas& dc, int state, RECT* r) override;
  using OvCustomStatic::Paint;

 private:
  std::string text_;       // UTF-8
  std::string captionSet_; // the control's caption it wrote (module code page)
  platform::FontDescription font_;
  uint32_t colour_, ink_ = 0;
  unsigned format_ = DT_CENTER | DT_VCENTER;
};
