// The login path: the login screen of CKelner, the second person's login,
// the PIN pad and the quick-read screens of keyboard-like readers.
#include "module/login/login.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/texts/byte_texts.h"
#include "module/operators/operator_chooser.h"
#include "module/screen/choice_lists.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/login/login_reader.h"
#include "module/core/opcje.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kLoginHandlerSlot = 3;
constexpr int kLoginRowsSlot = 30;
// The card picture of the reader prompt.
constexpr int kCardPicture = 28010;
constexpr int64_t kLargestPin = 9999999999LL;

// The login screen's object: the host's handler slots of a CKelner.
class KelnerSlots : public WDialogBase {
 public:
  explicit KelnerSlots(CKelner& owner) : owner_(owner) {}
  intptr_t HandleSlot(int slot, short a, short b) override {
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
      if (slot == kLoginHandlerSlot) return owner_.HandleEvent3(a, b);
      if (slot == kLoginRowsSlot) return owner_.GetLoginRowText(a);
      return WDialogBase::HandleSlot(slot, a, b);
    });
  }

 private:
  CKelner& owner_;
};

// The second person's login on a fresh list, the first one's code kept.
int SecondPersonLogin(CKelner& operators, WaiterRecord* out) {
  const LogerIdentity saved = LogerSaveIdentity();
  WylogujOperatora();
  const int index = operators.ChooseOperatorLogin();
  LogerRestoreIdentity(saved);
  const WaiterRecord* chosen = index > 0 ? operators.GetOperator(index) : nullptr;
  if (chosen && out) *out = *chosen;
  return chosen ? 1 : 0;
}

}  // namespace

// The dialog's events do the work: HandleEvent3 leaves its answer in loginResult_, and an end as
// OK only means that such an answer exists. It is above 0 for an operator's index, 0 for nobody
// and -1 for a cancelled choice; any other end of the dialog also gives -1.
int CKelner::ChooseOperatorLogin() {
  MESORA_TRACE(-112504);
  COpcjeOgolne options;
  loginMode_ = options.GetLoginMode();
  loginSettings_ = std::make_shared<OptionsData>(options.Data());
  loginResult_ = 0;
  KelnerSlots slots(*this);
  HostThunk* handler = HostMakeThunk(&slots, kLoginHandlerSlot);
  struct Release {
    HostThunk* t;
    ~Release() { GuardedCallback([this] { HostReleaseThunk(t); }); }
  } release{handler};
  const int end = HostRunDialog(&slots, kLoginTemplate, nullptr, &handler, 1);
  if (end != dialogs::kOk) return -1;
  return loginResult_;
}

// Acts on two events only. At the start a code the reader already holds is looked up at once, else
// the login mode picks the way to ask; later ticks just poll the reader again.
int CKelner::HandleEvent3(short controlId, short eventCode) {
  MESORA_TRACE(-112505);
  (void)controlId;
  if (eventCode != dialogs::kStart && eventCode != dialogs::kTick) return dialogs::kDefault;
  char code[kIdentifierSize];
  auto lookUp = [&](const char* c) {
    loginResult_ = FindOperatorByCode(nullptr, c);
    return dialogs::kEndAsOk;
  };
  if (LogerGetInput(code)) return lookUp(code);
  if (eventCode != dialogs::kStart) return dialogs::kHandled;
  switch (loginMode_) {
    case 0: {
      KelnerSlots slots(*this);
      HostThunk* rows = HostMakeThunk(&slots, kLoginRowsSlot);
      int row;
      {
        // The inner block ends the chooser before the rows thunk it was given is released.
        OvSelectOperator chooser(rows, this);
        row = chooser.Select(0);
        ReleaseButtonListDialog(&chooser);
      }
      HostReleaseThunk(rows);
      loginResult_ = row == dialogs::kCancel ? -1 : row;
      if (loginResult_ > LoadedCount()) loginResult_ = 0;
      return dialogs::kEndAsOk;
    }
    case 1: {
      char pin[32];
      if (ReczneWpisaniePIN(nullptr, pin, sizeof pin) != 0) {
        loginResult_ = -1;
        return dialogs::kEndAsOk;
      }
      return lookUp(pin);
    }
    case 8:
    case 12:
      if (ReadCardCode(code, sizeof code, loginMode_, loginSettings_.get(), 0) != 0) return dialogs::kHandled;
      return lookUp(code);
    default:
      // The remaining modes wait here: the timer's tick each second comes back to LogerGetInput
      // above until the reader has a code.
      HostSetControlIcon(kLoginPrompt, kCardPicture, -1, 0, nullptr);
      HostSetDialogTimer(1000);
      return dialogs::kHandled;
  }
}

// A negative row asks for the count: three operators give 4, as row 0 is the command row and the
// operators are rows 1 to 3. The text lives in loginRow_ and lasts only until the next call.
intptr_t CKelner::GetLoginRowText(int row) {
  MESORA_TRACE(-112506);
  if (row < 0) return LoadedCount() + 1;
  if (row == 0) {
    // The literal is split because a hex escape takes in every hex digit after it, and c and 1 are
    // both hex digits.
    std::snprintf(loginRow_, sizeof loginRow_, "%s", loginCancelRow_ ? "\x01" "c1Anuluj" : "\x01" "c1Wyloguj się"_mz);
    return reinterpret_cast<intptr_t>(loginRow_);
  }
  const WaiterRecord* w = GetOperator(row);
  if (!w) return 0;
  std::snprintf(loginRow_, sizeof loginRow_, "%4d %.40s", w->number, w->name);
  return reinterpret_cast<intptr_t>(loginRow_);
}

int ChooseOperator(WaiterRecord* out) {
  MESORA_TRACE(-112501);
  CKelner operators;
  SecondPersonLogin(operators, out);
  return 0;
}

int ChooseOperatorOfTypes(int typeMask, WaiterRecord* out) {
  MESORA_TRACE(-112507);
  CKelner operators;
  if (operators.OtworzPlikTabeliKelner() == 0) {
    operators.WczytajKelnerow(typeMask);
    operators.ZamknijPlikTabeliKelner();
  }
  operators.SetLoginCancelRow(true);
  return SecondPersonLogin(operators, out);
}

// The pad answers with a number, negative for a cancel, so a typed 0042 leaves as "42". A missing
// or sizeless buffer ends like a cancel, logout included.
int ReczneWpisaniePIN(void*, char* out, int size) {
  MESORA_TRACE(-112508);
  if (out && size > 0) out[0] = 0;
  const int64_t pin = HostPinPad("Podaj pin operatora"_mz, kLargestPin);
  if (pin < 0 || !out || size <= 0) {
    ModuleLogF("Anulowano PIN");
    WylogujOperatora();
    return 1;
  }
  std::snprintf(out, static_cast<size_t>(size), "%lld", static_cast<long long>(pin));
  LogerSetInput(out);
  ModuleLogF("Wprowadzono PIN operatora");
  return 0;
}

// Walks the text with current as the open track, -1 between tracks, where characters other than a
// start sign are dropped. "%B12^JAN?;12=99?" gives "B12^JAN", "12=99", an empty third track and
// 0x3. A track without its "?" keeps its text but sets no bit.
int ParseMagneticTracks(const char* data, char* track1, char* track2, char* track3) {
  MESORA_TRACE(-112509);
  char* tracks[3] = {track1, track2, track3};
  int length[3] = {0, 0, 0};
  for (char* t : tracks)
    if (t) t[0] = 0;
  int bits = 0, current = -1;
  for (const char* p = data ? data : ""; *p; ++p) {
    const char c = *p;
    if (current < 0) {
      current = c == '%' ? 0 : c == ';' ? 1 : c == '+' ? 2 : -1;
      if (current >= 0) {
        length[current] = 0;
        if (tracks[current]) tracks[current][0] = 0;
      }
      continue;
    }
    if (c == '?') {
      bits |= 1 << current;
      current = -1;
      continue;
    }
    char* t = tracks[current];
    // A full or null track drops the character, but its "?" is still seen and sets the bit.
    if (t && length[current] < 255) {
      t[length[current]++] = c;
      t[length[current]] = 0;
    }
  }
  return bits;
}

// Appends, so out must already hold an ended string; Run starts from an empty one and joins the
// parts of the three tracks. For "A^B^C" split at "^", part 3 moves start past the first separator
// and takes "B"; part 5 runs out of separators and adds nothing.
void CardFieldToPin(int part, char* out, size_t outSize, const char* track, const char* separator) {
  MESORA_TRACE(-112510);
  if (!out || outSize == 0 || !track) return;
  std::string piece;
  if (part == 0) {
    piece = track;
  } else if (part >= 2 && part <= 5) {
    const std::string all = track;
    // Without a separator the search is for a zero byte, which the text of a C string never
    // contains, so field 1 is the whole track.
    const char sep = separator && *separator ? *separator : '\0';
    size_t start = 0;
    for (int field = 2; field < part && start != std::string::npos; ++field) {
      const size_t at = all.find(sep, start);
      start = at == std::string::npos ? std::string::npos : at + 1;
    }
    if (start != std::string::npos) piece = all.substr(start, all.find(sep, start) - start);
  }
  const size_t have = strnlen(out, outSize - 1);
  const size_t room = outSize - 1 - have;
  if (piece.size() > room) piece.resize(room);
  std::memcpy(out + have, piece.data(), piece.size());
  out[have + piece.size()] = 0;
}

// keyboardMagnetic holds the reader kind, the part to take from each of the three tracks, and the
// reading time. Without settings all stay 0, and part 0 takes whole tracks.
CSzybkieWczytanieDialog::CSzybkieWczytanieDialog(char* out, int size, int loginMode, const OptionsData* settings)
    : out_(out), size_(size), loginMode_(loginMode) {
  if (settings) {
    readerKind_ = settings->keyboardMagnetic[0];
    for (int i = 0; i < 3; ++i) parts_[i] = settings->keyboardMagnetic[1 + i];
    readTimeMs_ = settings->keyboardMagnetic[4];
  }
}

int CSzybkieWczytanieDialog::Run() {
  MESORA_TRACE(-112511);
  if (out_ && size_ > 0) out_[0] = 0;
  std::memset(&data_, 0, sizeof data_);
  trackBits_ = 0;
  timerRunning_ = false;
  const int templateId = loginMode_ == 12 ? kCardReadTemplate : kQuickReadTemplate;
  const int end = RunDialogWithSlots(this, templateId, &data_);
  if (end != dialogs::kOk) {
    WylogujOperatora();
    return 1;
  }
  char code[kIdentifierSize] = {};
  if (loginMode_ == 12) {
    static const char* const kSeparators[3] = {"^", "=", "="};
    // With parts 1, 2, 1 and a second track of "5901=2512" the code is "5901", as part 1 adds
    // nothing.
    for (int t = 0; t < 3; ++t) CardFieldToPin(parts_[t], code, sizeof code, data_.tracks[t], kSeparators[t]);
  } else {
    std::snprintf(code, sizeof code, "%s", data_.input);
  }
  if (out_ && size_ > 0) std::snprintf(out_, static_cast<size_t>(size_), "%s", code);
  LogerSetInput(out_ ? out_ : code);
  return 0;
}

int CSzybkieWczytanieDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] {
    // The reader types into the field from the start.
    if (eventCode == dialogs::kStart) return kQuickReadField;
    return loginMode_ == 12 ? HandleEvent2(controlId, eventCode) : HandleEvent1(controlId, eventCode);
  });
}

void CSzybkieWczytanieDialog::ReadField() {
  HostUpdateDialogData(&data_, dialogs::kControlsToData);
  data_.input[sizeof data_.input - 1] = 0;
  // A line end the reader typed is no part of the code.
  for (char* p = data_.input; *p; ++p)
    if (*p == '\r' || *p == '\n') *p = 0;
}

// The first key starts a one-second timer that later keys do not prolong, so a whole scan must
// arrive within it. Clearing timerRunning_ at the tick lets the next key start a new round.
int CSzybkieWczytanieDialog::HandleEvent1(short controlId, short eventCode) {
  MESORA_TRACE(-112512);
  (void)controlId;
  if (eventCode == dialogs::kTypedKey && !timerRunning_) {
    timerRunning_ = true;
    HostSetDialogTimer(1000);
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kTick) return dialogs::kDefault;
  HostSetDialogTimer(0);
  timerRunning_ = false;
  ReadField();
  CKelner operators;
  // The index is dropped: this only tests that the code has an owner, and HandleEvent3 of the
  // login looks it up again.
  if (operators.FindOperatorByCode(nullptr, data_.input) > 0) return dialogs::kEndAsOk;
  std::memset(data_.input, 0, sizeof data_.input);
  HostSetControlText(kQuickReadField, "");
  return dialogs::kHandled;
}

// Each Enter parses the whole field again, while trackBits_ gathers the ended tracks over all
// passes. A tick ends the screen as OK with whatever was read. The timer counts from the first
// Enter, and with a reading time of 0 none is started.
int CSzybkieWczytanieDialog::HandleEvent2(short controlId, short eventCode) {
  MESORA_TRACE(-112513);
  if (eventCode == dialogs::kTick) {
    HostSetDialogTimer(0);
    ReadField();
    std::snprintf(data_.raw, sizeof data_.raw, "%s", data_.input);
    trackBits_ |= ParseMagneticTracks(data_.raw, data_.tracks[0], data_.tracks[1], data_.tracks[2]);
    return dialogs::kEndAsOk;
  }
  const bool enter = (eventCode == dialogs::kTypedKey || eventCode == dialogs::kCommand) &&
                     (controlId == '\r' || controlId == '\n');
  if (!enter) return dialogs::kDefault;
  ReadField();
  std::snprintf(data_.raw, sizeof data_.raw, "%s", data_.input);
  if (!timerRunning_ && readTimeMs_ > 0) {
    timerRunning_ = true;
    HostSetDialogTimer(readTimeMs_);
  }
  trackBits_ |= ParseMagneticTracks(data_.raw, data_.tracks[0], data_.tracks[1], data_.tracks[2]);
  // Kind 1 needs track 2, kind 2 tracks 1 and 2, kind 3 all three. Kind 2 with only track 1 read
  // has 0x1 of 0x3 and waits on; for other kinds an Enter never ends the screen.
  const int wanted = readerKind_ == 1 ? 0x2 : readerKind_ == 2 ? 0x3 : readerKind_ == 3 ? 0x7 : 0;
  if (wanted && (trackBits_ & wanted) == wanted) return dialogs::kEndAsOk;
  HostPushKey(kEndKey);
  return dialogs::kHandled;
}

int ReadCardCode(char* out, int size, int loginMode, const OptionsData* settings, int showDecoded) {
  MESORA_TRACE(-112514);
  CSzybkieWczytanieDialog dialog(out, size, loginMode, settings);
  const int result = dialog.Run();
  if (result != 0 || !showDecoded) return result;
  // The reader test: what came and what was made of it, until closed.
  const QuickReadData& d = dialog.Data();
  const char* code = out && size > 0 ? out : "";
  const int length = static_cast<int>(std::strlen(code));
  std::string hex(static_cast<size_t>(length) * 3 + 1, '\0');
  BytesToHex(code, hex.data(), length, " ");
  const char* raw = loginMode == 12 ? d.raw : d.input;
  while (ShowMessageBoxF("uwaga",
                         "Wczytany ciąg danych z czytnika:[%s]\nZdekodowano:\nScieżka 1:[%s]\nScieżka 2:[%s]\n"
                         "Scieżka 3:[%s]\n\nZdekodowany PIN z karty:[%s]\nHex:[%s]"_mz,
                         9, raw, d.tracks[0], d.tracks[1], d.tracks[2], code, hex.c_str()) != dialogs::kCancel) {
  }
  return dialogs::kCancel;
}

}  // namespace mesora
