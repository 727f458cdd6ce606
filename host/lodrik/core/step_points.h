#pragma once
// Step points of the host's file code: every write, rename, sync,
// truncation and removal that a store makes on the way to a change passes
// one, in a fixed order. A test numbers them (1, 2, ...) and has the
// process die at point N (SIGKILL, as a kill from outside would), either
// before the I/O or, for a write, after half of its bytes; re-opening the
// data afterwards shows what a kill at that instant leaves behind.
//
// Adding a point: call Point (or Pwrite for a write) just before the I/O,
// with a short name ("rejestr: nagłówek", "ini: rename"); keep the names
// stable, the kill harness prints them when an invariant fails.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace lodrik {
namespace steps __attribute__((visibility("default"))) {

// kCall: a call that changes a peer outside the data folder (a database
// statement or commit of the module's, through HostStepPoint).
enum Kind { kWrite = 1, kRename = 2, kSync = 3, kTruncate = 4, kRemove = 5, kCall = 6 };

// What the process does at its kill point.
enum Mode { kKillBefore = 0, kTearWrite = 1 };

// Passes one point: counts it, and at the kill point dies (kKillBefore)
// or, for a write in kTearWrite mode, answers true so that the caller
// writes half and calls Die.
bool Point(Kind kind, const char* name);
[[noreturn]] void Die();

// pwrite of the whole buffer through one write point (EINTR and short
// writes retried): false on failure. Tears the write at the kill point.
bool Pwrite(int fd, const void* buf, size_t size, off_t at, const char* name);

// The knobs: points are counted from the call on; killAt 0 only counts.
void Arm(int killAt, int mode);
int Passed();
// The name of point n (1-based) of this process since Arm, "" when none,
// after the kind's letter and a blank ("W rejestr: nagłówek", "C chart:
// commit").
std::string NameOf(int n);

}  // namespace steps
}  // namespace lodrik
