// Dialog scripts: any text is read or refused with a reason, and the steps
// read run against a window of the module's template block (the host's
// default procedure) without a fault. Pictures go into a temporary folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_data_folder.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/templates.h"
#include "module/templates/templates.h"

namespace {

// Steps that would only make a run slow: long ticks, waits for another
// station or a reader (bounded, but by seconds), and pictures.
bool Slow(const lodrik::ScriptStep& s) {
  if (s.verb == "png" || s.verb == "wait" || s.verb == "wait-text" || s.verb == "wait-signal") return true;
  int ms = 0;
  return s.verb == "tick" && !s.args.empty() && lodrik::ScriptNumber(s.args[0], &ms) && ms > 60000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    static const std::string pictures = FuzzTempFolder("dialog_script");
    lodrik::SetPictureFolder(pictures);
    lodrik::Settings().echoBoxes = false;
    return lodrik::StoreTemplateBlock(mesora::GetDialogTemplateBlock()) == 0;
  }();
  if (!ready) std::abort();
  std::string error;
  auto steps = lodrik::ParseDialogScript(std::string(reinterpret_cast<const char*>(data), size), &error);
  if (!steps) {
    if (error.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  std::vector<lodrik::ScriptStep> kept;
  for (auto& s : *steps)
    if (!Slow(s)) kept.push_back(std::move(s));
  lodrik::ResetDialogScript();
  lodrik::ClearBoxes();
  lodrik::AppendDialogScript(std::move(kept));
  std::vector<uint8_t> record(64 * 1024, 0);
  for (int id : {31822, 31866}) lodrik::RunTemplate(id, record.data(), nullptr);
  while (lodrik::TakeDialogScriptStep()) {
  }
  // One failure at most for every step.
  if (lodrik::DialogScriptFailures().size() > steps->size() + 1) std::abort();
  lodrik::ResetDialogScript();
  return 0;
}
