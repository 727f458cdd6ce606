#pragma once
// The dictionary of ready phrases waiters add to texts for the kitchen:
// five groups kept in "WYRAZY.INI" (Windows 1250 on disk), each phrase
// held with a state character in front (' ' unchanged, '*' changed and to
// be written back), the phrase buttons of a message screen over it, and
// the message screens built on them.
#include <mutex>
#include <string>
#include <vector>

#include "hostapi/button_list.h"
#include "hostapi/dialogs.h"

namespace mesora {

inline constexpr int kDictionaryGroups = 5;
inline constexpr int kPhrasesPerPage = 14;
inline constexpr int kMaxStoredPhrases = 84;
inline constexpr size_t kMaxPhrase = 1000;
inline constexpr size_t kMaxGroupName = 30;

struct GrupaSlownika {
  std::string name;                  // state character, then the name
  std::vector<std::string> phrases;  // state character, then the phrase
};

class SlownikNapisow {
 public:
  // Null: "WYRAZY.INI", "Grupa%d", "Wyraz%d". Loads the five groups.
  explicit SlownikNapisow(const char* file = nullptr, const char* sectionFormat = nullptr,
                          const char* keyFormat = nullptr);
  // The phrases held by the group after loading it (padded to whole pages).
  int Load(int group);
  // Writes what changed in the group: 0, or the INI store's error code.
  int Save(int group);
  // All five, stopping at the first error.
  int SaveAll();

  GrupaSlownika& Group(int group) { return groups_[static_cast<size_t>(group)]; }
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  std::mutex& Lock() { return lock_; }
  // The phrase without its state character.
  std::string Phrase(int group, int index);
  // Sets a phrase (cut to kMaxPhrase) and marks it changed.
  void SetPhrase(int group, int index, const std::string& text);
  void SetGroupName(int group, const std::string& name);

  int current = 0;
  bool changed = false;

 private:
  std::string file_, sectionFormat_, keyFormat_;
  std::vector<GrupaSlownika> groups_;
  std::vector<int> storedCount_;  // "Ilosc" as stored, -1 when it was not a number
  std::mutex lock_;
};

// The phrase buttons of a message screen: 14 a page over the current
// group, the five group buttons, page buttons and the mode button (pick:
// a phrase goes into the message; delete: it is cleared).
class ListaSlownika : public ListaPrzyciskowa {
 public:
  // The controls of the dictionary on every message screen.
  static constexpr int kFirstPhrase = 17920;
  static constexpr int kFirstGroup = 17940;
  static constexpr int kPageBack = 17945;
  static constexpr int kPageForward = 17946;
  static constexpr int kModeButton = 17947;

  // The controls of a screen with the dictionary: the first of the 14
  // phrase buttons, the first of the five group buttons, the page buttons
  // and the mode button.
  struct Controls {
    int firstPhrase = kFirstPhrase;
    int firstGroup = kFirstGroup;
    int pageBack = kPageBack;
    int pageForward = kPageForward;
    int modeButton = kModeButton;
  };

  // message: the screen's text (maxLength + 1 bytes) inside its data
  // record (data), shown in editControl.
  ListaSlownika(WDialogBase* owner, int rowSlot, SlownikNapisow* dictionary, void* data, char* message,
                int maxLength, int editControl);
  ListaSlownika(WDialogBase* owner, int rowSlot, SlownikNapisow* dictionary, void* data, char* message,
                int maxLength, int editControl, const Controls& controls);
  // The list's share of the screen's events, offered first: handled sets
  // *handled.
  int HandleEvent(short controlId, short eventCode, int* handled) override;
  // Rows of the current group (slot of the owner): -1 the count.
  const char* Row(int row);
  bool DeleteMode() const { return deleteMode_; }

 private:
  void ShowGroups();
  int PhrasePressed(int row);

  SlownikNapisow* dictionary_;
  Controls controls_;
  void* data_;
  char* message_;
  int maxLength_;
  int editControl_;
  bool deleteMode_ = false;
  std::string row_;
};

// The message screen: the dictionary, its phrase list and the text. The
// dictionary's changes are written back when the object goes.
class Wiadomosc : public WDialogBase {
 public:
  static constexpr int kClearButton = 0x455A;

  explicit Wiadomosc(const char* file = nullptr, const char* sectionFormat = nullptr, const char* keyFormat = nullptr);
  ~Wiadomosc() override;
  // Runs the template over data, whose first field is the text (maxLength
  // + 1 bytes) shown in editControl: the screen's answer (20481 OK).
  int RunDialog(int templateId, void* data, int maxLength, int editControl);
  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;
  SlownikNapisow& Dictionary() { return dictionary_; }
  // Rows of the list of the dictionary's group names (slot 30): row -1 the
  // number of groups, row n the name of group n + 1 without its state
  // character.
  intptr_t HandleEvent30(short row, short eventCode);
  static constexpr int kGroupNamesSlot = 30;

 protected:
  virtual int Event(short controlId, short eventCode);
  void* data_ = nullptr;

 private:
  SlownikNapisow dictionary_;
  ListaSlownika* list_ = nullptr;
  int maxLength_ = 0, editControl_ = 0;
  std::string groupName_;  // the last group name given to the list
};

// The message to the kitchen (mode 0, template 31846) or the kitchen
// printers' choice alone (mode 1, template 31849): the twelve printers'
// check boxes (one option cluster) and a button per printer with its name
// that ticks its box. Printers outside the allowed mask are greyed.
class WiadomoscDoKuchni : public Wiadomosc {
 public:
  static constexpr int kFirstCheck = 16641;
  static constexpr int kFirstPrinterButton = 16657;

  WiadomoscDoKuchni(int mode, const std::vector<std::string>& names, int allowedMask, int presetMask);
  // Mode 0: the text (at most 400 characters) and the mask chosen, -1 when
  // cancelled. Mode 1: the mask chosen, -1 cancelled.
  int Run(std::string* text);

 protected:
  int Event(short controlId, short eventCode) override;

 private:
  void* Data();  // the record the running screen binds
  void ColourButtons();

  int mode_;
  std::vector<std::string> names_;
  int allowed_, preset_;
#pragma pack(push, 1)
  struct MessageRecord {
    char text[401];
    uint16_t printers;
  };
#pragma pack(pop)
  static_assert(sizeof(MessageRecord) == 403);
  MessageRecord record_{};
};

// The message dialog (31846) over the printers with the message role:
// the mask chosen and the text, -1 when cancelled.
int AskKitchenMessage(std::string* text);

// The dictionary screen of the keypad's "X" (32187): a text of at most
// `maxLength` characters written with phrases; empty when cancelled.
std::string WriteWithDictionary(const std::string& start, int maxLength);
// A text of at most 40 characters written with the phrases of the
// dictionary "wyrazy.ini" on its screen (32187), in the module's code
// page; "" when cancelled or left empty.
std::string ChooseDictionaryPhrase();

}  // namespace mesora
