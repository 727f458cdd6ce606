#pragma once
// The kiosk configuration's category chooser and style editor as windows a
// person uses (kiosk_chooser_windows.cpp), where no queued answer waits.

namespace lodrik {

// The categories of the item set (the bitmap of bit category + 32768) in
// the flag chooser, started at the stored set: 1 with the set chosen
// stored, 0 when it was cancelled or could not be stored.
int ChooseCategoriesInWindow(int item);
// The style text (module code page, "face,<size><style>,<scale>%,#RRGGBB"
// with ",&RRGGBB" for the background) in a form: 1 with the text typed in
// style, 0 when it was cancelled.
int EditStyleInWindow(char* style, int size);

}  // namespace lodrik
