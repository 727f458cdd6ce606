#pragma once
// Message windows of the module (texts in the module's code page).
namespace mesora {

int ShowMessageBox(const char* caption, const char* text, int style);
int ShowMessageBoxF(const char* caption, const char* format, int style, ...);
int ShowTimedMessageF(int timeoutMs, const char* caption, const char* format, int style, ...);
// The same window under the name the order screens use.
inline constexpr int (&ShowMessageF)(const char* caption, const char* format, int style, ...) = ShowMessageBoxF;
// The buttons' captions follow the style, ending with a null; the answer
// of each is dialogs::OwnButtonAnswer(style, its place), Esc Cancel.
int ShowButtonsMessage(const char* caption, const char* text, int style, ...);

}  // namespace mesora
