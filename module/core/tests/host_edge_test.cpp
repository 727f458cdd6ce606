// The host edge: an exception thrown in a callback the host runs (a hook in
// one of its cells, the list command handler, a link of the register
// context chain, a dialog's event procedure or row slot) never reaches the
// host. The host's own call sees the callback's failure answer, carries on
// with its default, the exception is in the host's exception log, and the
// process goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/ovrpcctx.h"
#include "module/core/register_catalogue.h"
#include "module/core/migration.h"
#include "module/core/tests/log_fixture.h"
#include "module/inc/host_edge.h"
#include "module/templates/templates.h"

namespace mesora {
namespace {

// Callbacks that fail; the texts name them in the exception log.
int ThrowingTypeHook(int, RegisterDescriptor**, char*, int) { throw std::runtime_error("hak typu rejestru"); }
int ThrowingRightsHook(int, int, int, int*) { throw std::runtime_error("hak uprawnień"); }
int ThrowingMenuHook(int, int, int, int*) { throw std::runtime_error("hak menu"); }
int ThrowingListCommand(int) { throw std::runtime_error("polecenie listy"); }
int ThrowingMigration(void*, const void*, int, int, int, int) { throw std::runtime_error("migracja rekordu"); }

// A link of the host's context chain below the module's that fails.
class ThrowingContext : public OvRpcCtx {
 public:
  int RequestCopiesA(RegisterDescriptor*, int) override { throw std::runtime_error("kontekst A"); }
  int ForwardA(RegisterDescriptor*, int) override { throw std::runtime_error("kontekst przekazanie"); }
};

class HostEdgeTest : public test::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    HostTestSetDialogScript(nullptr);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    DataFolderTest::TearDown();
  }
  std::string ExceptionLog() const { return Read(LogFile("ORVANTA.EXC")); }
};

TEST_F(HostEdgeTest, HostCallsOfFailingCallbacksGetTheFailureAnswerAndGoOn) {
  struct Case {
    const char* kind;
    const char* what;              // the exception's text, found in the host's log
    std::function<void()> install;  // puts the callback where the host finds it
    std::function<int()> hostCall;  // the host's own use of it
    int answer;                     // what the host's call gives
    std::function<void()> remove;
  };
  HostRegisterTypeHookFn typeCell = HostRegisterTypeHookCell();
  HostRightsHookFn rightsCell = HostRightsHookCell();
  HostMenuHookFn menuCell = HostMenuHookCell();
  HostRecordMigrationFn migrationCell = HostRecordMigrationHookCell();
  char name[260] = {};
  RegisterDescriptor* descriptor = nullptr;
  const Case cases[] = {
      // A hook wrapped where it is put into the host's cell.
      {"rights hook", "hak uprawnień", [] { HostRightsHookCell() = HostEdge<&ThrowingRightsHook>; },
       [] { return HostTestAskHooks(46, 0); }, 0, [&] { HostRightsHookCell() = rightsCell; }},
      {"menu hook", "hak menu", [] { HostMenuHookCell() = HostEdge<&ThrowingMenuHook>; },
       [] { return HostTestAskHooks(46, 1); }, 0, [&] { HostMenuHookCell() = menuCell; }},
      {"list command handler", "polecenie listy",
       [] { HostSetListCommandHandler(HostEdge<&ThrowingListCommand, -1>); },
       [] { return HostTestRunListCommandHandler(5); }, -1, [] { HostSetListCommandHandler(nullptr); }},
      // The module's own hooks, with a failing link of another plug-in
      // below them: the host opens a register of its own by default.
      {"register-type hook", "hak typu rejestru",
       [] {
         HostRegisterTypeHookCell() = &ThrowingTypeHook;
         InstallRegisterTypeHook();
       },
       [&] { return HostOpenRegister(47, &descriptor, name, 0); }, 1,
       [&] {
         RemoveCatalogueHooks();
         HostRegisterTypeHookCell() = typeCell;
       }},
      {"record migration hook", "migracja rekordu",
       [] {
         HostRecordMigrationHookCell() = &ThrowingMigration;
         InstallRecordMigration();
       },
       [] { return HostRecordMigrationHookCell()(nullptr, nullptr, 1, 0, 0, 0); }, 0,
       [&] {
         RemoveRecordMigration();
         HostRecordMigrationHookCell() = migrationCell;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    c.install();
    EXPECT_EQ(c.hostCall(), c.answer);
    c.remove();
    EXPECT_NE(ExceptionLog().find(c.what), std::string::npos) << ExceptionLog();
  }
  // The host went on with its default for its own register.
  EXPECT_NE(std::strstr(name, "MMMu47.UNR"), nullptr) << name;
}

TEST_F(HostEdgeTest, ContextChainLinkStopsAFailureOfTheLinksBelow) {
  ThrowingContext below;
  OvRpcCtx* before = HostContextChainHead();
  {
    OvRpcCtxWtyka context(nullptr, 0);
    ASSERT_EQ(HostContextChainHead(), &context);
    OvRpcCtx* saved = context.next;
    context.next = &below;
    OvRpcCtx* head = HostContextChainHead();
    EXPECT_EQ(head->RequestCopiesA(nullptr, 0x80), 0);
    EXPECT_EQ(head->ForwardA(nullptr, 0), 0);
    context.next = saved;
  }
  EXPECT_EQ(HostContextChainHead(), before);
  EXPECT_NE(ExceptionLog().find("kontekst A"), std::string::npos);
  EXPECT_NE(ExceptionLog().find("kontekst przekazanie"), std::string::npos);
}

// A dialog whose event procedure and list rows fail at every call.
class FailingDialog : public WDialogBase {
 public:
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
      events.push_back(eventCode == dialogs::kClosing ? controlId : eventCode);
      throw std::runtime_error("procedura okna");
    });
  }
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot == 1) return WDialogBase::HandleSlot(slot, a, b);
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
      ++rowCalls;
      throw std::runtime_error("wiersz listy");
    });
  }
  std::vector<int> events;
  int rowCalls = 0;
};

TEST_F(HostEdgeTest, FailingDialogDropsItsEventsShowsNoRowsAndStillEndsWithCancel) {
  ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
  FailingDialog dialog;
  // The lists show no rows; the click is dropped; the end with OK is
  // refused (its check failed); the script's end cancels, and a failing
  // procedure does not hold a Cancel: the dialog ends, and its record is
  // not written back.
  ASSERT_EQ(HostTestSetDialogScript("expect-text 16700 \"\"\nexpect-text 16701 \"\"\nclick 16700\nend 0x5001\n"), 0);
  std::vector<uint8_t> record(4096, 0x5A);
  HostThunk* handlers[3] = {HostMakeThunk(&dialog, dialogs::kEventSlot), HostMakeThunk(&dialog, 2),
                            HostMakeThunk(&dialog, 3)};
  const int answer = HostRunDialog(&dialog, 31839, record.data(), handlers, 3);
  for (HostThunk* h : handlers) HostReleaseThunk(h);
  EXPECT_EQ(answer, dialogs::kCancel);
  EXPECT_STREQ(HostTestDialogFailures(0), "");
  EXPECT_EQ(dialog.events, (std::vector<int>{dialogs::kStart, dialogs::kCommand, dialogs::kOk, dialogs::kCancel}));
  EXPECT_GT(dialog.rowCalls, 0);
  EXPECT_EQ(record, std::vector<uint8_t>(4096, 0x5A));
  EXPECT_NE(ExceptionLog().find("procedura okna"), std::string::npos);
  EXPECT_NE(ExceptionLog().find("wiersz listy"), std::string::npos);
}

}  // namespace
}  // namespace mesora
