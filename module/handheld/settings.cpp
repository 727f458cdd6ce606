// The handheld exchange's settings and their dialogs.
#include "module/handheld/settings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/screen/screen_state_guard.h"
#include "module/core/settings_store.h"
#include "module/core/shared_files.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr char kSection[] = "Mobilizator";
constexpr int kIgnore = 0x5006;
constexpr int kYes = 0x5009;

// Looks at the low 16 bits only, so a status such as 0x10000 still counts as success.
bool Ok(int status) { return (status & 0xFFFF) == 0; }

// Takes the array by reference, so its size is fixed at 101: at most 100 bytes are copied, and the
// cleared rest holds the zero.
void CopyText(char (&out)[101], const std::string& text) {
  std::memset(out, 0, sizeof out);
  std::memcpy(out, text.data(), std::min(text.size(), sizeof out - 1));
}

// Writes a whole small file aside in its folder and puts it in place in one
// step: a failed write leaves the old file (or none), never half a file.
bool WriteWholeFile(const std::string& path, const char* text) {
  const std::u16string final = WideText(path);
  const std::u16string temp = WideText(path + ".tmp");
  SAFEFILE f = OpenSharedFileW(temp.c_str(), "wt", kShareDenyNone);
  if (!f.IsOpen()) return false;
  const size_t n = std::strlen(text);
  // Flushed here so that an error in writing the buffered text is seen before the old file is
  // replaced.
  const bool written = std::fwrite(text, 1, n, f.Get()) == n && std::fflush(f.Get()) == 0;
  // Closed before the replacement, so the finished file is moved without an open handle.
  f.Close();
  if (!written || HostReplaceFileWide(temp.c_str(), final.c_str()) != 0) {
    HostDeleteFileWide(temp.c_str());
    return false;
  }
  return true;
}

// The download address of the pads' application (a deployment setting).
std::string DownloadAddress() {
  char text[256] = "";
  // The star in the format takes its width from the next argument, so the buffer's size has to
  // stand before the buffer.
  if (!Ok(IniFileCall(8, kSection, "AdresPobierania", "%*s", static_cast<int>(sizeof text), text))) return {};
  return text;
}

}  // namespace

std::u16string WideText(const std::string& text) {
  if (text.empty()) return {};
  std::u16string out(text.size() + 1, u'\0');
  const int n = HostConvertCodePage(1, 5, text.data(), static_cast<int>(text.size()), out.data(),
                                    static_cast<int>(out.size() * sizeof(char16_t)));
  // The conversion reports bytes, the string counts 16-bit units: a result of 6 leaves 3
  // characters. A failure gives an empty string, which callers treat as no path.
  out.resize(n < 0 ? 0 : static_cast<size_t>(n) / sizeof(char16_t));
  return out;
}

std::string NarrowText(const char16_t* text) {
  if (!text) return {};
  size_t n = 0;
  while (text[n]) ++n;
  std::string out(n * 2 + 1, '\0');
  const int r = HostConvertCodePage(5, 1, text, static_cast<int>(n * sizeof(char16_t)), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(r < 0 ? 0 : static_cast<size_t>(r));
  return out;
}

// Turns the folder as set into a local path in the module's code page, ending in '/', so that
// callers can append a name directly. An empty result means there is no usable folder, and each
// caller has to check for it.
std::string ExchangeFolderText(const char* directory) {
  MESORA_TRACE(-830108);
  if (!directory || !*directory) return {};
  // The host's path rule: "C:\inetpub\ftproot" lies in the host's folder
  // of drive C, a relative folder in the data folder.
  char local[1024];
  if (HostLocalPath(local, sizeof local, directory) < 0) return {};
  const int size = static_cast<int>(std::strlen(local));
  std::string folder(static_cast<size_t>(size) * 2 + 1, '\0');
  const int n = HostConvertCodePage(6, 1, local, size, folder.data(), static_cast<int>(folder.size()));
  folder.resize(n > 0 ? static_cast<size_t>(n) : 0);
  // A folder the module's code page cannot name is not used.
  std::string back(folder.size() * 3 + 1, '\0');
  const int m = HostConvertCodePage(1, 6, folder.data(), static_cast<int>(folder.size()), back.data(),
                                    static_cast<int>(back.size()));
  back.resize(m > 0 ? static_cast<size_t>(m) : 0);
  // The name is converted there and back. If a character was lost on the way, the result would
  // name a different folder, so any difference refuses it.
  if (folder.empty() || back != local) return {};
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string ExchangePath(const char* directory, const char* name) {
  const std::string folder = ExchangeFolderText(directory);
  // No usable folder: no path (never a name in the current folder).
  if (folder.empty()) return {};
  return folder + (name ? name : "");
}

// The result of create_directories is not used, since it is also false when the folder already
// exists. What counts is whether a folder is there afterwards.
bool EnsureExchangeFolder(const std::string& folder) {
  MESORA_TRACE(-830101);
  // No usable folder (none set, or refused by the path rule).
  if (folder.empty()) return false;
  const std::string native = NativePath(WideText(folder).c_str());
  std::error_code ec;
  std::filesystem::create_directories(native, ec);
  return std::filesystem::is_directory(native, ec);
}

CMobile::CMobile() { std::memset(&settings, 0, sizeof settings); }

// Each setting falls back to its own default, so a missing timeout does not discard a directory
// that was read. The timeout is read into a long because the format is "%ld", then narrowed to the
// field's 32 bits.
void CMobile::LoadSettings() {
  MESORA_TRACE(-830102);
  char text[101] = "";
  if (Ok(IniFileCall(8, kSection, "Param", "%*s", static_cast<int>(sizeof text), text)))
    CopyText(settings.directory, text);
  else
    CopyText(settings.directory, kDefaultExchangeDirectory);
  long timeout = 0;
  settings.timeout = Ok(IniFileCall(8, kSection, "Timeout", "%ld", &timeout)) ? static_cast<int32_t>(timeout)
                                                                             : kDefaultExchangeTimeout;
}

void CMobile::SaveSettings() const {
  MESORA_TRACE(-830103);
  IniFileCall(9, kSection, "Param", "%s", settings.directory);
  IniFileCall(9, kSection, "Timeout", "%ld", static_cast<long>(settings.timeout));
}

int CMobile::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] {
    MESORA_TRACE(-830104);
    // Widened without the sign: an identifier above 32767 arrives as a negative short, and 0x8001
    // must compare as 32769, not as -32767.
    const int id = static_cast<uint16_t>(controlId);
    if (eventCode == dialogs::kStart) {
      HostSetControlUrl(kDownloadLink, DownloadAddress().c_str());
      HostSetControlIcon(kFirewallButton, 28206, 28207, 0, nullptr);
      if (HostTerminalModeFlag() == 1) HostSetControlFlag(kFirewallButton, dialogs::kDisabled, 1);
      return dialogs::kDefault;
    }
    if (eventCode != dialogs::kCommand) return dialogs::kDefault;
    switch (id) {
      case kAdvancedButton:
        // The dialog gets the settings of this object, the same block that SaveSettings writes out
        // later.
        HostRunDataDialog(kHandheldAdvancedTemplate, &settings, nullptr);
        return dialogs::kHandled;
      case kFolderToolKey:
        HostFolderTool(settings.directory);
        return dialogs::kHandled;
      case kForcedExportKey:
      case kForcedExportCtrlKey:
      case 16:
        // The file is written on a yes alone; any other answer leaves the folder as it is, and the
        // key counts as handled either way.
        if (HostMessageBox("uwaga", "Czy wygenerować plik wymuszający eksport dla Pondrel?"_mz, 0x10006) == kYes)
          WriteWholeFile(ExchangePath(settings.directory, kForcedExportFile), kForcedExportText);
        return dialogs::kHandled;
      case kFirewallButton:
        HostResetFirewall(0, 0, 2);
        HostRedrawControls(kFirewallButton, -1);
        return dialogs::kHandled;
      default:
        return dialogs::kDefault;
    }
  });
}

int RunHandheldSettingsDialog(CMobile* mobile) {
  MESORA_TRACE(-830105);
  return RunDialogWithSlots(mobile, kHandheldSettingsTemplate, nullptr);
}

// Tests the folder by opening the test file for writing, which creates it or empties an old one.
// The result is 1 when that works or the user chooses to ignore the message, and 0 otherwise.
int WriteHandheldConfigFile(const char* directory) {
  MESORA_TRACE(-830106);
  // The folder is taken as written: Linux names are case-sensitive.
  const std::string folder = ExchangeFolderText(directory);
  EnsureExchangeFolder(folder);
  // No usable folder: nothing is written (never into the current folder).
  const std::u16string path = folder.empty() ? std::u16string() : WideText(folder + kHandheldTestFile);
  SAFEFILE f = path.empty() ? SAFEFILE() : OpenSharedFileW(path.c_str(), "wt", kShareDenyNone);
  if (f.IsOpen()) return 1;
  return ShowMessageF("Uwaga",
                      "W katalogu wymiany nie można otworzyć pliku.\nSprawdź uprawnienia do zapisu w katalogu:\n%s"_mz,
                      0x41, directory ? directory : "") == kIgnore
             ? 1
             : 0;
}

int MenuHandheldSettings(int) {
  MESORA_TRACE(-830107);
  ScreenStateGuard guard;
  CMobile mobile;
  mobile.LoadSettings();
  // Taken before the dialog runs, since the user may change the directory there and the old
  // folder's test file could then no longer be found.
  const std::string oldTest = ExchangePath(mobile.settings.directory, kHandheldTestFile).substr(0, 255);
  if (RunHandheldSettingsDialog(&mobile) != dialogs::kOk) return 0;
  mobile.SaveSettings();
  // The old test file goes before the new one is made. In the other order an unchanged folder
  // would lose the file just written.
  HostDeleteFileWide(WideText(oldTest).c_str());
  // The meaning turns round here: 1 reports that the folder test failed, while 0 stands for
  // success and for a cancelled dialog.
  return WriteHandheldConfigFile(mobile.settings.directory) == 0 ? 1 : 0;
}

}  // namespace mesora
