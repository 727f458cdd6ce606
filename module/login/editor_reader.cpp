/*
 * Runs the operator editor with reader codes typed in as keystrokes, then puts back the reader's
 * emulation, running state and login identity, in that order.
 */
#include "module/login/editor_reader.h"

#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/opcje.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"
#include "module/login/login_reader.h"

namespace mesora {

void RunWithEditorReader(const std::function<void()>& editor) {
  MESORA_TRACE(-112230);
  const LogerIdentity loggedIn = LogerSaveIdentity();
  bool started = false;
  if (!Loger().active) {
    COpcjeOgolne settings;
    if (ReaderLoginMode(settings.GetLoginMode())) {
      LogerStartParams params = LogerParamsFromSettings(settings.Data());
      params.keyboardEmulation = 1;
      started = LogerStart(params) == 1;
      if (!started) ModuleLogF("%s", "Edycja operatora - czytnik nie uruchomiony"_mz);
    }
  }
  SetReaderKeyboardEmulation(1);
  struct Off {
    bool stop;
    const LogerIdentity& loggedIn;
    // Runs also when the editor throws. Only a reader started here is stopped, and the identity
    // goes back last, after whatever code the reader took while the editor was open.
    ~Off() {
      GuardedCallback([this] {
        SetReaderKeyboardEmulation(0);
        if (stop) LogerStop();
        LogerRestoreIdentity(loggedIn);
      });
    }
  } off{started, loggedIn};
  editor();
}

}  // namespace mesora
