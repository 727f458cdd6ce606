#pragma once
// The picture chooser (WyborObrazka): a paged grid of picture buttons over
// the picture files of one folder of the data folder; a tap chooses the
// picture and the chooser answers its file name.
#include <memory>
#include <string>
#include <vector>

#include "hostapi/button_list.h"
#include "hostapi/dialogs.h"

namespace mesora {

class OvGrupaObrazekButton;

class WyborObrazka : public WDialogBase {
 public:
  WyborObrazka(int columns, int rows, int templateId);
  ~WyborObrazka() override;

  // The folder (joined with each mask and each name: "GRUPY\\"), the masks
  // in the order their names are listed, the title argument and format
  // ("%s" stands for the argument; null: no title).
  void SetSource(const char* folder, std::vector<std::string> masks, const char* titleArgument,
                 const char* titleFormat);
  // Cells and names exist: 1.
  int Prepare();
  // The chosen picture's index, its name in nameBuffer (bufferSize bytes,
  // cleared first); -1 when left without a choice (the buffer untouched).
  int Run(int reserved, char* nameBuffer, int bufferSize);
  // The names listed by the last start (tests).
  const std::vector<std::string>& Names() const { return names_; }
  // Names longer than this are left out (0: any length).
  void SetNameLimit(std::size_t bytes) { nameLimit_ = bytes; }

  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;

 private:
  class Cells;
  void Build();
  int Event(short controlId, short eventCode);

  int columns_, rows_, templateId_;
  std::string folder_, titleArgument_, titleFormat_;
  std::vector<std::string> masks_;
  std::vector<std::string> names_;
  std::size_t nameLimit_ = 0;
  std::unique_ptr<Cells> list_;
  int built_ = 0;
  int prepared_ = -1;
  int16_t current_ = 0;
};

}  // namespace mesora
