#pragma once
// The station's call sink and the day's call log.
//
// Every caller-identification device hands each call it identified to
// HandleIncomingCall on its own thread. The sink drops repeats of a call,
// appends the call as one line to the day's log file and keeps the call as
// the last one. The log file is all the screens see of the devices: the
// delivery form takes the newest logged call, the configuration dialog
// lists the day's calls.
//
// A log line is "date\ttime\tnumber\textra\ttext\t"; tabs, carriage returns
// and line feeds inside a field are written as blanks, so a line never
// splits.
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "module/inc/call_record.h"

namespace mesora {

// Makes an element made without a value uninitialised (the call log's
// load writes every byte of each entry it adds itself, so the list need
// not clear them first); any other construction is as usual.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    std::construct_at(at, std::forward<Args>(args)...);
  }
};

// The calls of the day's log in file order, and the reload mark the
// dialogs' lists read (1 just after a reload by the dialog). Entries added
// without a value (emplace_back(), resize) are uninitialised.
struct CallLogEntryList {
  std::vector<CallRecord, UninitialisedAllocator<CallRecord>> entries;
  int reloaded = 0;
  // The fewest entries one growth of the list adds (a growth adds half
  // the entries again when that is more).
  static constexpr size_t kGrowth = 1000;
};

// The sink: a number "Ring" is never logged; the same number as the last
// call within 19 seconds (by the time fields) is not logged again. The
// call becomes the last call in every case.
void HandleIncomingCall(const CallRecord* call);

// A copy of the last call handed to the sink (empty until the first).
CallRecord LastCallRecord();
// Forgets the last call (tests; the module never does).
void ClearLastCallRecord();

// The day's log file: "LOGS/TELEFONY/YYYY-MM-DD.LOG" in the host's working
// folder, its folder made when missing. Written into path (size bytes,
// module code page); its length, 0 when it does not fit.
int CallLogFileName(char* path, int size);
std::string CallLogFileName();

// Reads the day's log into the list; 1 when the file was read, 0 when it
// could not be opened (the list stays as it was). Lines without a tab and
// the pieces of a line longer than 255 characters are skipped; a line of
// fewer than five fields leaves the missing fields empty. When the list
// cannot grow, the entries read so far stay.
int LoadCallLog(CallLogEntryList& list);

// The one log line of a call (no line end).
std::string CallLogLine(const CallRecord& call);

// The newest call of the day's log into out: 1, or 0 when the log is empty
// or missing (out untouched).
int LastLoggedCall(CallRecord* out);

// Stamps a call with the host's current date (display form) and time.
void StampCallRecord(CallRecord* call);

}  // namespace mesora
