#pragma once
// The kill harness: runs a store operation in a child process and kills
// it at each step point of the host's file code in turn (before the I/O,
// and for writes also half-way through one), then checks what the data
// folder holds. Also the order-store invariants the checks share, and
// stations as processes for the tests of several stations.
//
// Adding an operation: write it as a function that runs in the child
// (answers 0 when it completed), a check of the folder afterwards (the
// shared invariants plus "as before or after"), and call KillAtEveryPoint.
// Adding step points to new file code: see host/lodrik/core/step_points.h.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace killharness {

using Problems = std::vector<std::string>;

// A data folder of its own for the calling process (temporary), set as the
// host's data folder; removed with the object. Given a folder, that one
// is used (and left in place).
class DataFolder {
 public:
  explicit DataFolder(const std::string& existing = "");
  ~DataFolder();
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
  const std::string& Path() const { return path_; }
  // Keeps the folder's files as they are now, and puts them back.
  void Snapshot();
  void Restore();

 private:
  std::string path_;
  std::string snapshot_;
  bool owned_ = true;
};

// Runs op in a forked child (unattended, the clock fixed so waits do not
// wait, boxes not echoed) with the kill point armed (0: no kill). The
// child's exit: its answer, or -1 when it was killed.
struct ChildRun {
  bool killed = false;
  int answer = 0;
  int steps = 0;                    // points passed (when it completed)
  std::vector<std::string> names;   // their names (when it completed)
};
ChildRun RunInChild(const std::function<int()>& op, int killAt = 0, int mode = 0);

// For every step point of op, both ways of dying: restores the snapshot of
// the folder, runs op killed there, then runs check (in a fresh child,
// as a program started after the kill) and gathers its problems, each
// prefixed with the point's number and name. The folder must hold the
// snapshot to start from. Answers the number of points op passes.
int KillAtEveryPoint(DataFolder& folder, const std::function<int()>& op, const std::function<Problems()>& check,
                     Problems& problems);

// The invariants of the order store, as a program started now sees them:
// every header of the open bills once (by Ident_dok), each order's file
// readable with its lines, the header's totals those of its lines (after
// the order was read once, which mends a header left behind), the sums of
// every register those of its records, no journal left, no lock on a
// record that is not the one it was taken on.
Problems CheckOrderStore();
// The Ident_dok values of the open bills in file order.
std::vector<int> OpenOrders();
// The line names of an order as stored ("" entries for unreadable).
std::vector<std::string> OrderLines(int identDok);

// A station as a process: a child with its own computer name, running
// body until it returns; killed with Kill. Waits for it with Wait.
class Station {
 public:
  Station(const std::string& computer, const std::function<void()>& body);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;
  void Kill();
  // Its exit status (waitpid form), waiting for the end.
  int Wait();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  int status_ = 0;
};

// Sets up this process as a station of the order store after a fork: its
// computer name, unattended, the clock fixed, boxes silent.
void BecomeStation(const std::string& computer);

}  // namespace killharness
