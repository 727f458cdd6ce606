#pragma once
// The reader while the operator editor is open: a card, key or scanner
// types into the editor's focused field (the runner the start-up gives the
// operators' editor).
#include <functional>

namespace mesora {

// Runs the editor with the login's reader in keyboard emulation: the
// reader that runs, else the settings' reader started for the editor's
// time. A card given to the edited operator does not log him in: the
// login's code is the one from before the editor.
void RunWithEditorReader(const std::function<void()>& editor);

}  // namespace mesora
