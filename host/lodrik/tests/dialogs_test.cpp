// The dialog runtime driven by scripts: the data record bound by position,
// the answers of event procedures, timers on a fixed clock, a dialog run
// from inside another, message boxes answered from the script, the control
// functions, and the painting of every control type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/lodrik/core/clock.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/templates.h"
#include "hostapi/control_object.h"
#include "hostapi/dialogs.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include <unistd.h>

extern "C" int lodrik_ord_52035(uint32_t mask, int on, ...);  // HostSetControlsFlag

namespace {

#pragma pack(push, 1)
struct Form {  // template 40100
  char name[21];
  int16_t quantity;
  int32_t price;  // two decimals
  uint16_t boxes;
  uint16_t payment;
  uint16_t row;
  uint16_t kind;
};
#pragma pack(pop)
static_assert(sizeof(Form) == 35);

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = ReadBytes(MESORA_DIALOGS_FIXTURE_BIN);
    ASSERT_FALSE(block_.empty());
    TemplateBlockTrailer trailer{{'D', 'L', 'G', '0'}, block_.data(), nullptr, 0, nullptr};
    ASSERT_EQ(lodrik::StoreTemplateBlock(&trailer), 0);
    lodrik::ResetDialogScript();
    lodrik::ClearBoxes();
    lodrik::Settings().echoBoxes = false;
    folder_ = std::filesystem::temp_directory_path() / ("mesora-dialogs-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    lodrik::SetPictureFolder(folder_.string());
  }
  void TearDown() override {
    lodrik::Settings().echoBoxes = true;
    lodrik::Clock::Release();
    std::filesystem::remove_all(folder_);
  }
  void Script(const std::string& text) {
    std::string error;
    auto steps = lodrik::ParseDialogScript(text, &error);
    ASSERT_TRUE(steps) << error;
    lodrik::AppendDialogScript(std::move(*steps));
  }
  std::string Failures() {
    std::string all;
    for (const std::string& f : lodrik::DialogScriptFailures()) all += f + "\n";
    return all;
  }
  platform::Image Picture(const std::string& name) { return platform::Image::LoadPng((folder_ / name).string()); }

  std::vector<uint8_t> block_;
  std::filesystem::path folder_;
};

// A dialog object with a list of rows and the procedures the tests need.
class FormDialog : public WDialogBase {
 public:
  std::vector<std::string> rows = {"1\rPierogi\r"_mz, "2\rBarszcz\r"_mz, "3\rŻurek\r"_mz};
  std::vector<int64_t> ticks;
  int nestedResult = 0;
  bool keepOnce = false;

  int HandleEvent(short control, short event) override {
    if (event == dialogs::kTick) {
      ticks.push_back(lodrik::Clock::NowMs());
      if (ticks.size() == 3) lodrik::HostSetDialogTimer(-1);
      return dialogs::kHandled;
    }
    if (event == dialogs::kClosing && control == dialogs::kCancel && keepOnce) {
      keepOnce = false;
      return dialogs::kHandled;
    }
    if (event != dialogs::kCommand) return dialogs::kDefault;
    switch (control) {
      case 16401: {  // "Zmień": a changed record shown again
        Form f{};
        lodrik::HostUpdateDialogData(&f, dialogs::kControlsToData);
        f.quantity = 99;
        lodrik::HostUpdateDialogData(&f, dialogs::kDataToControls);
        return dialogs::kShowData;
      }
      case 16402:  // "Koniec"
        return dialogs::kEndAsOk;
      case 16403:  // "Odśwież": new rows, the list redrawn
        rows.push_back("4\rBigos\r"_mz);
        return 16399;
      case 16404: {  // F3: a dialog inside this one
        char text[11] = "";
        EXPECT_NE(lodrik::HostCurrentDialog(0), nullptr);
        EXPECT_EQ(lodrik::HostCurrentDialog(1), nullptr);
        nestedResult = lodrik::HostRunDataDialog(40101, text, nullptr);
        lodrik::HostSetControlText(16392, text);
        return dialogs::kHandled;
      }
      default:
        return dialogs::kDefault;
    }
  }
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot != 22) return WDialogBase::HandleSlot(slot, a, b);
    if (a < 0) return static_cast<intptr_t>(rows.size());
    return a < static_cast<short>(rows.size()) ? reinterpret_cast<intptr_t>(rows[static_cast<std::size_t>(a)].c_str())
                                               : 0;
  }
};

int RunForm(FormDialog& dialog, Form& form, int templateId = 40100) {
  HostThunk* handlers[] = {lodrik::HostMakeThunk(&dialog, 1), lodrik::HostMakeThunk(&dialog, 22)};
  const int result = lodrik::HostRunDialog(&dialog, templateId, &form, handlers, 2);
  for (HostThunk* t : handlers) lodrik::HostReleaseThunk(t);
  return result;
}

Form SampleForm() {
  Form f{};
  std::strcpy(f.name, "Zupa");
  f.quantity = 3;
  f.price = 1250;
  f.boxes = 0x2;
  f.payment = 1;
  f.row = 0;
  f.kind = 1;
  return f;
}

// A step's number is all of its word and fits an int, or it is refused.
TEST(DialogScriptNumbers, WholeWordsThatFitOnly) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {{"0", true, 0},           {"0x5002", true, 0x5002}, {"-7", true, -7},
               {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
               {"4294999118", false, 0}, {"99999999999999999999", false, 0}, {"12junk", false, 0},
               {"", false, 0},           {" 5", false, 0},         {"0x", false, 0}};
  for (const Case& c : cases) {
    int v = 12345;
    EXPECT_EQ(lodrik::ScriptNumber(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 12345) << c.text;
  }
  // Texts in messages are cut, never inside a character.
  EXPECT_EQ(lodrik::ScriptTextForMessage(std::string(79, 'a') + "żżż"), std::string(79, 'a') + "...");
  EXPECT_EQ(lodrik::ScriptTextForMessage("krótki"), "krótki");
}

TEST_F(DialogsTest, RecordIsShownInTheControlsAndWrittenBackOnOk) {
  Script(R"(
expect-text 0 "Dane zamówienia"
expect-text 16392 "Zupa"
expect-text 16393 "3"
expect-text 16394 "12.50"
expect-value 16395 0
expect-value 16396 1
expect-text 16398 "Karta"
expect-text 16400 "Kwotowy"
expect-text 16399 "1\rPierogi\r"
focus 16392
type " łód"
key z
type "ka"
set 16393 "12"
set 16394 "7,5"
click 16395
choose 16398 2
choose 16399 2
choose 16400 0
expect-text 16399 "3\rŻurek\r"
click 20481
)");
  FormDialog dialog;
  Form form = SampleForm();
  EXPECT_EQ(RunForm(dialog, form), dialogs::kOk);
  EXPECT_EQ(Failures(), "");
  EXPECT_STREQ(form.name, "Zupa łódzka"_mz);
  EXPECT_EQ(+form.quantity, 12);
  EXPECT_EQ(+form.price, 750);
  EXPECT_EQ(+form.boxes, 0x3);
  EXPECT_EQ(+form.payment, 2);
  EXPECT_EQ(+form.row, 2);
  EXPECT_EQ(+form.kind, 0);
  EXPECT_EQ(lodrik::LastDialogResult(), dialogs::kOk);
  EXPECT_EQ(lodrik::LastDialogRecord().size(), sizeof(Form));
  // Each typed character is offered first, then the field reports a change;
  // a list's and a drop-down's new row come as event 4; the end as event 2.
  const std::string journal = lodrik::DialogJournal(true);
  EXPECT_NE(journal.find("40100 -2 0 -> 0;"), std::string::npos) << journal;
  EXPECT_NE(journal.find("40100 -1 32 -> 0;40100 0 16392 -> 0;"), std::string::npos) << journal;
  EXPECT_NE(journal.find("40100 4 16399 -> 0;"), std::string::npos) << journal;
  EXPECT_NE(journal.find("40100 4 16400 -> 0;"), std::string::npos) << journal;
  EXPECT_NE(journal.find("40100 1 20481 -> 0;40100 2 20481 -> 0;"), std::string::npos) << journal;
}

TEST_F(DialogsTest, CancelEscAndAnEndedScriptLeaveTheRecordAlone) {
  for (const char* ending : {"click 20482", "key Esc", ""}) {
    SCOPED_TRACE(ending);
    Script(std::string("set 16393 \"77\"\n") + ending);
    FormDialog dialog;
    Form form = SampleForm();
    EXPECT_EQ(RunForm(dialog, form), dialogs::kCancel);
    EXPECT_EQ(+form.quantity, 3);
    EXPECT_EQ(Failures(), "");
  }
  // A number out of the field's limits is refused and reported.
  Script("set 16393 \"10000\"\nend 0x5002");
  FormDialog dialog;
  Form form = SampleForm();
  RunForm(dialog, form);
  EXPECT_NE(Failures().find("line 1: set: control 16393 takes no \"10000\""), std::string::npos) << Failures();
}

TEST_F(DialogsTest, AnswersOfTheEventProcedure) {
  Script(R"(
click 16401
expect-text 16393 "99"
click 16403
choose 16399 3
expect-text 16399 "4\rBigos\r"
end 0x5002
expect-text 0 "Dane zamówienia"
click 16402
)");
  FormDialog dialog;
  dialog.keepOnce = true;  // the first Cancel is refused at event 2
  Form form = SampleForm();
  EXPECT_EQ(RunForm(dialog, form), dialogs::kOk);  // 4115 ends as after OK
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(+form.quantity, 99);
  EXPECT_EQ(+form.row, 3);
  const std::string journal = lodrik::DialogJournal(true);
  EXPECT_NE(journal.find("40100 1 16401 -> 4098;"), std::string::npos) << journal;
  EXPECT_NE(journal.find("40100 1 16403 -> 16399;"), std::string::npos) << journal;
  EXPECT_NE(journal.find("40100 2 20482 -> -2;"), std::string::npos) << journal;
  EXPECT_NE(journal.find("40100 1 16402 -> 4115;40100 2 20481 -> 0;"), std::string::npos) << journal;
}

TEST_F(DialogsTest, AButtonNotHandledEndsTheDialogWithItsId) {
  Script("key D\nexpect-value 16395 1\nclick 16396\nkey F3\n");  // hot keys: 'D' a box, F3 a button
  Form form = SampleForm();
  EXPECT_EQ(lodrik::HostRunDataDialog(40100, &form, nullptr), 16404);
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(+form.boxes, 0x1);  // the record is written for any end but Cancel
}

TEST_F(DialogsTest, TimerTicksOnTheHostClock) {
  lodrik::Clock::Fix(1'800'000'000);
  const int64_t start = lodrik::Clock::NowMs();
  struct Timed : FormDialog {
    int HandleEvent(short control, short event) override {
      if (event == dialogs::kStart) lodrik::HostSetDialogTimer(1000);
      return FormDialog::HandleEvent(control, event);
    }
  } dialog;
  Script("tick 999\ntick 1501\ntick 5000\nend 0x5002\n");
  Form form = SampleForm();
  RunForm(dialog, form);
  EXPECT_EQ(dialog.ticks, (std::vector<int64_t>{start + 1000, start + 2000, start + 3000}));
  EXPECT_EQ(lodrik::Clock::NowMs(), start + 7500);

  // A signal from another thread wakes the dialog with a tick before its
  // next step, without the clock moving.
  struct Signalled : FormDialog {
    int HandleEvent(short control, short event) override {
      if (event == dialogs::kStart) std::thread([] { lodrik::HostSignalDialog(0); }).join();
      return FormDialog::HandleEvent(control, event);
    }
  } signalled;
  Script("end 0x5002\n");
  RunForm(signalled, form);
  EXPECT_EQ(signalled.ticks, (std::vector<int64_t>{start + 7500}));
  EXPECT_NE(lodrik::DialogJournal(true).find("40100 10 0 -> -2;40100 2 20482"), std::string::npos);
}

TEST_F(DialogsTest, AutoCloseDialogEndsWhenLeftAlone) {
  lodrik::Clock::Fix(1'800'000'000);
  const int64_t start = lodrik::Clock::NowMs();
  struct Kiosk : WAutoCloseDialog {
    bool refuse = false;
    int64_t closedAt = 0;
    int HandleEvent(short control, short event) override {
      const int base = WAutoCloseDialog::HandleEvent(control, event);
      if (event == dialogs::kStart) ArmAutoClose(3 * 1000 + 9, 0);
      if (event == dialogs::kClosing && control == dialogs::kAutoClosed) {
        closedAt = lodrik::Clock::NowMs();
        return refuse || base != 0 || KeepOpen() ? dialogs::kHandled : dialogs::kDefault;
      }
      return event == dialogs::kCommand ? dialogs::kHandled : base;
    }
  };
  // Input starts the count-down again; left alone the dialog ends with 20486.
  Kiosk kiosk;
  Script("tick 2000\nclick 16395\ntick 3000\ntick 100\nexpect-text 0 \"never\"\n");
  HostThunk* handler = lodrik::HostMakeThunk(&kiosk, 1);
  Form form = SampleForm();
  EXPECT_EQ(lodrik::HostRunDialog(&kiosk, 40100, &form, &handler, 1), dialogs::kAutoClosed);
  EXPECT_EQ(kiosk.closedAt, start + 2000 + 3009);
  EXPECT_EQ(Failures(), "");
  lodrik::ResetDialogScript();  // the step the ended dialog left
  // A refused end keeps the dialog until it is ended otherwise.
  Kiosk stays;
  stays.refuse = true;
  Script("tick 10000\nexpect-text 0 \"Dane zamówienia\"\nend 0x5002\n");
  lodrik::HostReleaseThunk(handler);
  handler = lodrik::HostMakeThunk(&stays, 1);
  EXPECT_EQ(lodrik::HostRunDialog(&stays, 40100, &form, &handler, 1), dialogs::kCancel);
  EXPECT_EQ(Failures(), "");
  lodrik::HostReleaseThunk(handler);
}

TEST_F(DialogsTest, ADialogRunFromInsideAnother) {
  Script(R"(
key F3
expect-text 0 "Podrzędne"
focus 16500
type "Kotlet"
click 20481
expect-text 16392 "Kotlet"
click 20481
)");
  FormDialog dialog;
  Form form = SampleForm();
  EXPECT_EQ(RunForm(dialog, form), dialogs::kOk);
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(dialog.nestedResult, dialogs::kOk);
  EXPECT_STREQ(form.name, "Kotlet");
  EXPECT_EQ(lodrik::HostCurrentDialog(0), nullptr);
}

TEST_F(DialogsTest, MessageBoxInsideADialogTakesTheScriptsAnswer) {
  struct Asking : FormDialog {
    int HandleEvent(short control, short event) override {
      if (event == dialogs::kCommand && control == 16401) {
        if (lodrik::HostMessageBox("Uwaga", "Usunąć pozycję?"_mz, 0x9) == 0x5009)
          lodrik::HostSetControlText(0, "Usunięto"_mz);
        return dialogs::kHandled;
      }
      return FormDialog::HandleEvent(control, event);
    }
  } dialog;
  Script("answer 0x5009\nclick 16401\nexpect-text 0 \"Usunięto\"\nclick 16401\nend 0x5002\n");
  Form form = SampleForm();
  RunForm(dialog, form);
  EXPECT_EQ(Failures(), "");
  const auto boxes = lodrik::ShownBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Usunąć pozycję?");
  EXPECT_EQ(boxes[0].answer, 0x5009);
  EXPECT_EQ(boxes[1].answer, dialogs::kCancel);  // no answer left: a question's default
}

// An answer given with a text waits for the box that asks it: a box of
// another text passes it by and takes the plain queue (else its default).
TEST_F(DialogsTest, AnAnswerForATextWaitsForItsBox) {
  struct Asking : FormDialog {
    int HandleEvent(short control, short event) override {
      if (event == dialogs::kCommand && control == 16401) {
        lodrik::HostMessageBox("Uwaga", "Zapisać zmiany?"_mz, 0x9);
        lodrik::HostMessageBox("Uwaga", "Usunąć pozycję?"_mz, 0x9);
        return dialogs::kHandled;
      }
      return FormDialog::HandleEvent(control, event);
    }
  } dialog;
  const struct {
    const char* script;
    int first, second;
    size_t unasked;
  } cases[] = {
      {"answer 0x5009 \"pozycję\"\nclick 16401\n", dialogs::kCancel, 0x5009, 0},
      {"answer 0x5009 \"pozycję\"\nanswer 0x5007\nclick 16401\n", 0x5007, 0x5009, 0},
      {"answer 0x5009 \"Zamknąć\"\nclick 16401\n", dialogs::kCancel, dialogs::kCancel, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    lodrik::ClearBoxes();
    Script(std::string(c.script) + "end 0x5002\n");
    Form form = SampleForm();
    RunForm(dialog, form);
    EXPECT_EQ(Failures(), "");
    const auto boxes = lodrik::ShownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].answer, c.first);
    EXPECT_EQ(boxes[1].answer, c.second);
    EXPECT_EQ(lodrik::UnaskedAnswers().size(), c.unasked);
  }
  lodrik::ClearBoxes();
}

TEST_F(DialogsTest, ControlFunctionsOfTheRunningDialog) {
  EXPECT_EQ(lodrik::HostSetControlFlag(16392, dialogs::kDisabled, 1), -1);  // no dialog runs
  struct Controls : FormDialog {
    int HandleEvent(short control, short event) override {
      if (event != dialogs::kStart) return FormDialog::HandleEvent(control, event);
      EXPECT_EQ(lodrik::HostSetControlFlag(16401, dialogs::kDisabled, 1), 0);
      EXPECT_EQ(lodrik::HostSetControlFlag(16401, dialogs::kHidden, 1), static_cast<int>(dialogs::kDisabled));
      EXPECT_EQ(lodrik::HostSetControlFlag(16401, dialogs::kHidden, 0),
                static_cast<int>(dialogs::kDisabled | dialogs::kHidden));
      EXPECT_EQ(lodrik::HostSetControlFlag(12345, dialogs::kDisabled, 1), -1);
      EXPECT_EQ(lodrik::HostSetControlFlag(0, dialogs::kRepaint, 1), 0);
      EXPECT_EQ(lodrik_ord_52035(dialogs::kDisabled, 1, 16402, 12345, 16403, -1), 2);
      EXPECT_EQ(lodrik_ord_52035(dialogs::kDisabled, 0, 16403, -1), 1);
      HostPlacement p{};
      EXPECT_EQ(lodrik::HostGetControlPlacement(16392, &p), 0);
      EXPECT_EQ(p.x, 12);
      EXPECT_EQ(p.width, 20);
      p.width = 10;
      EXPECT_EQ(lodrik::HostSetControlPlacement(16392, &p), 0);
      RECT outer, inner;
      EXPECT_EQ(lodrik::HostGetControlArea(16392, &outer, &inner), 0);
      EXPECT_EQ(outer.left, 12 * lodrik::kCellWidth);
      EXPECT_EQ(RectWidth(outer), 10 * lodrik::kCellWidth);
      EXPECT_LT(RectWidth(inner), RectWidth(outer));
      EXPECT_EQ(lodrik::HostGetControlSelection(16398), 1);
      EXPECT_EQ(lodrik::HostSetControlValue(16398, 2), 0);
      EXPECT_EQ(lodrik::HostSetControlValue(16396, 0), 0);
      EXPECT_EQ(lodrik::HostGetControlSelection(16401), -1);  // a button carries no data
      void* quantity = lodrik::HostControlData(16393);  // the field's bytes, as packed in the record
      EXPECT_NE(quantity, nullptr);
      const int16_t v = 42;
      if (quantity) std::memcpy(quantity, &v, sizeof v);
      EXPECT_EQ(lodrik::HostControlData(16401), nullptr);
      EXPECT_EQ(lodrik::HostSetControlText(16392, "Żurek"_mz), 0);
      EXPECT_EQ(lodrik::HostSetControlColor(16402, RGB(255, 0, 0)), 0);
      return dialogs::kDefault;
    }
  } dialog;
  Script(R"(
click 16402
click 16401
expect-state 16401 2 1
expect-state 16403 2 0
expect-text 16393 "42"
expect-text 16398 "Przelew"
expect-text 16392 "Żurek"
click 20481
)");
  Form form = SampleForm();
  EXPECT_EQ(RunForm(dialog, form), dialogs::kOk);
  EXPECT_EQ(Failures(),
            "line 2: click: control 16402 is disabled\n"
            "line 3: click: control 16401 is disabled\n");
  EXPECT_EQ(+form.payment, 2);
  EXPECT_EQ(+form.boxes, 0x0);
  EXPECT_EQ(+form.quantity, 42);
}

TEST_F(DialogsTest, ScriptsThatCannotBeRead) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"click 1\nclack 2\n", "line 2: unknown step \"clack\""},
      {"# comment\n\nchoose 16398\n", "line 3: choose needs 2 argument(s)"},
      {"expect-text 1 \"open\n", "line 1: a quoted text is not closed"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(lodrik::ParseDialogScript(c.script, &error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
  // Expectations that do not hold, steps that cannot be done, pictures
  // outside their folder: the dialog goes on, the failures are listed.
  Script(R"(
expect-text 16392 "Kotlet"
expect-value 16398 0
click 999
png ../outside.png
template 40101
end 0x5002
)");
  Form form = SampleForm();
  lodrik::HostRunDataDialog(40100, &form, nullptr);
  EXPECT_EQ(Failures(),
            "line 2: expect-text 16392: \"Zupa\" shown, \"Kotlet\" expected\n"
            "line 3: expect-value 16398: 1, 0 expected\n"
            "line 4: click: template 40100 has no control 999\n"
            "line 5: png: a file name inside the picture folder is needed\n"
            "line 6: template: dialog 40100 is still running\n");
  EXPECT_EQ(lodrik::HostRunDataDialog(40999, &form, nullptr), -1);
}

// --- painting --------------------------------------------------------------

// Counts the pixels of a rectangle darker than mid-grey (the ink of texts).
int Ink(const platform::Image& p, RECT r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const COLORREF c = p.Pixel(x, y);
      if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110) ++n;
    }
  return n;
}

RECT Cells(int x, int y, int w, int h) {
  return RECT{x * lodrik::kCellWidth, lodrik::kTitleHeight + y * lodrik::kCellHeight,
              (x + w) * lodrik::kCellWidth, lodrik::kTitleHeight + (y + h) * lodrik::kCellHeight};
}

// A control object that paints itself red and takes the clicks.
struct RedObject : HostControlObject {
  static inline int alive = 0;
  static inline int clicks = 0;
  RedObject() { ++alive; }
  ~RedObject() override { --alive; }
  void Paint(platform::Canvas& canvas, const RECT& area) override { canvas.FillRect(area, RGB(255, 0, 0)); }
  int Event(int code) override {
    if (code == 1) ++clicks;
    return dialogs::kHandled;
  }
};

TEST_F(DialogsTest, EveryControlTypeIsPainted) {
  // One picture per type, each with its data: the radio's second option,
  // the box ticked, a field's text, the drop-down's first choice.
  const uint16_t two = 1, one = 1, zero = 0;
  const char text[21] = "Kasza";
  struct Row : WDialogBase {
    std::string row = "Gołąbki"_mz;
    intptr_t HandleSlot(int slot, short a, short) override {
      if (slot != 22) return 0;
      return a < 0 ? 1 : reinterpret_cast<intptr_t>(row.c_str());
    }
  } rows;
  const struct {
    int id;
    const void* data;
  } types[] = {{40120, nullptr}, {40121, &two}, {40122, &one}, {40123, nullptr},
               {40124, &zero},   {40125, text}, {40126, &zero}, {40127, nullptr}};
  for (const auto& t : types) {
    Script("png type-" + std::to_string(t.id) + ".png\nend 0x5002\n");
    std::vector<uint8_t> data(32, 0);
    if (t.data) std::memcpy(data.data(), t.data, t.id == 40125 ? sizeof text : 2);
    HostThunk* handlers[] = {lodrik::HostMakeThunk(&rows, 1), lodrik::HostMakeThunk(&rows, 22)};
    lodrik::HostRunDialog(&rows, t.id, data.data(), handlers, 2);
    for (HostThunk* h : handlers) lodrik::HostReleaseThunk(h);
  }
  ASSERT_EQ(Failures(), "");
  const COLORREF white = RGB(255, 255, 255);

  // 0 push button: raised frame from its face, the caption's ink inside.
  {
    const platform::Image p = Picture("type-40120.png");
    ASSERT_FALSE(p.Empty());
    const RECT r = Cells(2, 1, 16, 2);
    const platform::Bevel b = platform::BevelFromFace(RGB(222, 226, 232));
    EXPECT_EQ(p.Pixel(r.left + 5, r.top), b.outerLight);
    EXPECT_EQ(p.Pixel(r.left + 5, r.bottom - 1), b.outerDark);
    EXPECT_GT(Ink(p, r), 40);
    EXPECT_EQ(p.Pixel(2, 2), RGB(44, 82, 130));  // the title bar
    EXPECT_GT(Ink(p, RECT{0, 0, 120, lodrik::kTitleHeight}), 0) << "the title's letters are white on it";
  }
  // 1 choice among several: the chosen option's dot, the others empty.
  {
    const platform::Image p = Picture("type-40121.png");
    const RECT r = Cells(2, 0, 16, 3);
    const int row = lodrik::kCellHeight;
    EXPECT_EQ(p.Pixel(r.left + 8, r.top + row / 2), white);
    EXPECT_EQ(p.Pixel(r.left + 8, r.top + row + row / 2), RGB(20, 20, 20));
    EXPECT_EQ(p.Pixel(r.left + 8, r.top + 2 * row + row / 2), white);
    EXPECT_GT(Ink(p, RECT{r.left + 18, r.top, r.right, r.top + row}), 20);  // "Tak"
  }
  // 2 check box: the frame of the box, the tick inside it, the caption.
  {
    const platform::Image p = Picture("type-40122.png");
    const RECT r = Cells(2, 1, 16, 1);
    const int cy = r.top + lodrik::kCellHeight / 2;
    EXPECT_EQ(p.Pixel(r.left + 2, cy), RGB(110, 110, 110));
    EXPECT_GT(Ink(p, RECT{r.left + 4, cy - 5, r.left + 15, cy + 6}), 8);
    EXPECT_GT(Ink(p, RECT{r.left + 20, r.top, r.right, r.bottom}), 30);
  }
  // 3 label: the Polish caption's ink on the background.
  {
    const platform::Image p = Picture("type-40123.png");
    const RECT r = Cells(2, 1, 16, 1);
    EXPECT_GT(Ink(p, r), 40);
    EXPECT_EQ(p.Pixel(r.right - 2, r.top + 2), RGB(242, 241, 237));
  }
  // 4 area as a list: the header, the current row in the list's colour with
  // its text in white.
  {
    const platform::Image p = Picture("type-40124.png");
    const RECT r = Cells(1, 0, 18, 4);
    EXPECT_EQ(p.Pixel(r.right - 4, r.top + 4), RGB(208, 214, 222));
    EXPECT_EQ(p.Pixel(r.right - 4, r.top + lodrik::kCellHeight + 4), RGB(44, 82, 130));
    EXPECT_EQ(p.Pixel(r.right - 4, r.top + 2 * lodrik::kCellHeight + 4), white);
    EXPECT_EQ(p.Pixel(r.left, r.bottom - 1), RGB(110, 110, 110));
  }
  // 5 input field: white inside its frame, the text's ink.
  {
    const platform::Image p = Picture("type-40125.png");
    const RECT r = Cells(2, 1, 16, 1);
    EXPECT_EQ(p.Pixel(r.left, r.top + 5), RGB(110, 110, 110));
    EXPECT_EQ(p.Pixel(r.right - 3, r.top + 5), white);
    EXPECT_GT(Ink(p, r), 40);
  }
  // 6 drop-down: the arrow and the chosen option's text.
  {
    const platform::Image p = Picture("type-40126.png");
    const RECT r = Cells(2, 1, 16, 1);
    EXPECT_EQ(p.Pixel(r.right - 9, r.top + 9), RGB(20, 20, 20));
    EXPECT_GT(Ink(p, RECT{r.left, r.top, r.right - 20, r.bottom}), 40);
  }
  // 7 frame: its line and its caption over the line.
  {
    const platform::Image p = Picture("type-40127.png");
    const RECT r = Cells(1, 0, 18, 4);
    EXPECT_EQ(p.Pixel(r.left + 2, r.top + 40), RGB(150, 150, 150));
    EXPECT_EQ(p.Pixel(r.right - 3, r.bottom - 3), RGB(150, 150, 150));
    EXPECT_GT(Ink(p, RECT{r.left + 10, r.top, r.left + 100, r.top + lodrik::kCellHeight}), 30);
  }
}

TEST_F(DialogsTest, HotLetterIsUnderlinedAndPolishLettersDrawn) {
  // The same button with "~Z~ażółć", "Zażółć" and "Zazolc": the first two
  // differ by the underline alone (a line under the Z), the last two by the
  // diacritics.
  std::vector<platform::Image> pictures;
  for (const char* caption : {"~Z~ażółć", "Zażółć", "Zazolc"}) {
    const std::string mz = lodrik::ConvertText(trubek::kUtf8, trubek::kMazovia, caption);
    struct Captioned : WDialogBase {
      std::string text;
      int HandleEvent(short, short event) override {
        if (event == dialogs::kStart) lodrik::HostSetControlText(16600, text.c_str());
        return 0;
      }
    } dialog;
    dialog.text = mz;
    Script("png hot.png\nend 0x5002\n");
    lodrik::HostRunDialog(&dialog, 40120, nullptr, nullptr, 0);
    pictures.push_back(Picture("hot.png"));
  }
  ASSERT_EQ(Failures(), "");
  int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
  for (int y = 0; y < pictures[0].Height(); ++y)
    for (int x = 0; x < pictures[0].Width(); ++x)
      if (pictures[0].Pixel(x, y) != pictures[1].Pixel(x, y)) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0) << "no underline";
  EXPECT_LE(maxY - minY, 1);
  EXPECT_GE(maxX - minX, 4);
  EXPECT_LE(maxX - minX, 12);  // the width of a Z
  int differ = 0;
  for (int y = 0; y < pictures[1].Height(); ++y)
    for (int x = 0; x < pictures[1].Width(); ++x) differ += pictures[1].Pixel(x, y) != pictures[2].Pixel(x, y);
  EXPECT_GT(differ, 10);
}

// A column heading wider than its column shows its start whatever the
// column's alignment: the right-aligned heading is painted exactly as the
// same heading left-aligned in a column of the same width; a short one
// stays at the right.
TEST_F(DialogsTest, AWideRightAlignedHeadingKeepsItsStart) {
  WDialogBase dialog;
  Script("png heading.png\nend 0x5002\n");
  lodrik::HostRunDialog(&dialog, 40128, nullptr, nullptr, 0);
  ASSERT_EQ(Failures(), "");
  const platform::Image p = Picture("heading.png");
  ASSERT_FALSE(p.Empty());
  const RECT right = Cells(1, 1, 6, 1), left = Cells(7, 1, 6, 1);
  EXPECT_GT(Ink(p, right), 40);
  int differ = 0;
  for (int y = right.top; y < right.bottom; ++y)
    for (int x = 0; x < right.right - right.left; ++x)
      differ += p.Pixel(right.left + x, y) != p.Pixel(left.left + x, y);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(Ink(p, Cells(13, 1, 6, 1)), 0);
  EXPECT_GT(Ink(p, Cells(19, 1, 6, 1)), 10);
}

// A text marked as UTF-8 by its byte-order mark is painted with the same
// letters as that text in the module's code page: on a button, every line
// of it; in a list without rows; and the titles of a list header whose
// first column carries the kiosk's flag letters.
TEST_F(DialogsTest, MarkedUtf8TextsArePaintedAsTheirLetters) {
  auto paint = [&](int templateId, int control, const std::string& text) {
    struct Captioned : WDialogBase {
      int control = 0;
      std::string text;
      int HandleEvent(short, short event) override {
        if (event == dialogs::kStart) lodrik::HostSetControlText(control, text.c_str());
        return 0;
      }
    } dialog;
    dialog.control = control;
    dialog.text = text;
    Script("png marked.png\nend 0x5002\n");
    lodrik::HostRunDialog(&dialog, templateId, nullptr, nullptr, 0);
    return Picture("marked.png");
  };
  auto differing = [](const platform::Image& a, const platform::Image& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
  };
  const std::string bom = "\xEF\xBB\xBF";
  auto mz = [](const char* utf8) { return lodrik::ConvertText(trubek::kUtf8, trubek::kMazovia, utf8); };
  struct Case {
    const char* what;
    int templateId, control;
    std::string marked, mazovia, other;  // other: a text painted differently
  } cases[] = {
      {"button lines", 40120, 16600, bom + "Zażółć\ngęślą", mz("Zażółć\ngęślą"), mz("Zazolc\ngesla")},
      {"hot letter", 40120, 16600, bom + "~Ż~ółw", mz("~Ż~ółw"), mz("Żółw")},
      {"empty list", 40124, 16604, bom + "Witamy!\nZamów tutaj", mz("Witamy!\nZamów tutaj"), ""},
      {"list header", 40124, 16604, "fdxp6" + bom + "Ilość\rl-1" + bom + "Produkt\r", "p6" + mz("Ilość") + "\rl-1Produkt\r",
       "p6Ilosc\rl-1Produkt\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::Image marked = paint(c.templateId, c.control, c.marked);
    EXPECT_EQ(differing(marked, paint(c.templateId, c.control, c.mazovia)), 0);
    EXPECT_GT(differing(marked, paint(c.templateId, c.control, c.other)), 3);
  }
  EXPECT_EQ(Failures(), "");
}

TEST_F(DialogsTest, AttachedObjectPaintsTheControlAndTakesItsClicks) {
  RedObject::clicks = 0;
  struct Owner : WDialogBase {
    int commands = 0;
    int HandleEvent(short control, short event) override {
      if (event == dialogs::kStart) {
        EXPECT_EQ(lodrik::HostAttachControlObject(16600, new RedObject), 0);
        EXPECT_EQ(lodrik::HostAttachControlObject(16600, new RedObject), 0);  // the first is deleted
        RedObject stray;
        EXPECT_EQ(lodrik::HostAttachStaticObject(999, &stray), -1);
      }
      if (event == dialogs::kCommand && control == 16600) ++commands;
      return 0;
    }
  } dialog;
  Script("png object.png\nclick 16600\nexpect-text 0 \"Przycisk\"\nend 0x5002\n");
  lodrik::HostRunDialog(&dialog, 40120, nullptr, nullptr, 0);
  EXPECT_EQ(Failures(), "");
  const platform::Image p = Picture("object.png");
  const RECT r = Cells(2, 1, 16, 2);
  EXPECT_EQ(p.Pixel(r.left + 1, r.top + 1), RGB(255, 0, 0));
  EXPECT_EQ(p.Pixel(r.right - 1, r.bottom - 1), RGB(255, 0, 0));
  EXPECT_EQ(RedObject::clicks, 1);
  EXPECT_EQ(dialog.commands, 0);  // the object answered the click
  EXPECT_EQ(RedObject::alive, 0);  // the dialog deleted its objects
}

}  // namespace

namespace {

// A dialog that runs another over itself; the inner one links to the
// owner it is given at its start and keeps the answer.
struct InnerDialog : WDialogBase {
  WDialogBase* owner = nullptr;
  int linked = 1;
  int HandleEvent(short, short event) override {
    if (event == dialogs::kStart) linked = lodrik::HostLinkOwnerWindow(0x7F7F, owner);
    return 0;
  }
};

struct OuterDialog : WDialogBase {
  InnerDialog* inner = nullptr;
  int HandleEvent(short, short event) override {
    if (event == dialogs::kStart) lodrik::HostRunDialog(inner, 40120, nullptr, nullptr, 0);
    return 0;
  }
};

}  // namespace

TEST_F(DialogsTest, ADialogLinksToTheOwnerThatRunsUnderItOnly) {
  struct Case {
    const char* name;
    bool ownerIsOuter;  // else an object that runs no dialog
    int linked;
  } cases[] = {{"the dialog under it", true, 0}, {"an object running none", false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InnerDialog inner;
    OuterDialog outer;
    InnerDialog idle;
    outer.inner = &inner;
    inner.owner = c.ownerIsOuter ? static_cast<WDialogBase*>(&outer) : &idle;
    Script("end 0x5002\nend 0x5002\n");
    lodrik::HostRunDialog(&outer, 40120, nullptr, nullptr, 0);
    EXPECT_EQ(inner.linked, c.linked);
  }
  EXPECT_EQ(lodrik::HostLinkOwnerWindow(0x7F7F, nullptr), -1);
}
