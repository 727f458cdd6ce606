// The order window's symbol button.
#include "module/order_window/symbol_button.h"

#include "hostapi/host_slots.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// The top bit does not fit a signed int, so the value is written unsigned and cast.
constexpr int kPlainCaptionStyle = static_cast<int>(0x80000004u);
constexpr int kEntryPoints = 26;
constexpr int kHintPoints = 10;

platform::FontDescription WindowFont(int points) {
  platform::FontDescription font;
  font.face = HostGetFont(3);
  font.height = points;
  font.weight = FW_NORMAL;
  return font;
}

}  // namespace

OvSymbolButton::OvSymbolButton(int controlId) : OvNapisButton(controlId, "", kPlainCaptionStyle) {
  MESORA_TRACE(-6818001);
  SetFont(0, WindowFont(kEntryPoints));
  SetFont(1, WindowFont(kHintPoints));
  SetColours(kSymbolButtonFace, RGB(0, 0, 0));
}

OvSymbolButton::~OvSymbolButton() = default;

void OvSymbolButton::SetTotalText(const char* text, const char* second) {
  MESORA_TRACE(-6818002);
  mode_ = 0;
  SetText(text, second);
  // The caption is read back from the button, so Mode() later compares like with like.
  total_ = Caption();
}

int OvSymbolButton::Mode() const {
  // Any text given since the total is the typed entry again.
  return mode_ == 0 && Caption() == total_ ? 0 : 1;
}

void OvSymbolButton::Paint(platform::Canvas& dc, int state, RECT* r) {
  GuardedCallback([&] {
    // Storing the result makes the return to typed entry last: once painted with another text, the
    // old total's caption no longer counts as a total until SetTotalText runs again. The alignment
    // must be set before the base class paints.
    mode_ = Mode();
    SetAlignment(mode_ == 0 ? DT_RIGHT : DT_LEFT);
    OvNapisButton::Paint(dc, state, r);
  });
}

OvSymbolButton* AttachSymbolButton(int controlId) {
  MESORA_TRACE(-6818003);
  auto* button = new OvSymbolButton(controlId);
  if (HostAttachControlObject(controlId, button) < 0) {
    // A refused attachment leaves the button without an owner, so it is freed here.
    delete button;
    return nullptr;
  }
  return button;
}

void ShowTotalOnSymbolButton(const char* text, const char* second) {
  MESORA_TRACE(-6818004);
  // The cast gives null for a missing object and for one of another class; in both cases only the
  // first text is shown and the second is dropped.
  if (auto* button = dynamic_cast<OvSymbolButton*>(HostControlObjectSlot(kSymbolButtonControl))) {
    button->SetTotalText(text, second);
  } else {
    HostSetControlText(kSymbolButtonControl, text);
  }
  HostRedrawControl(kSymbolButtonControl);
}

}  // namespace mesora
