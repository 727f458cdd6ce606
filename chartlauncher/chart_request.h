#pragma once
// The chart request: the file the chart viewer reads, written aside and
// renamed into place, and the start of the viewer.

namespace wykres {

// Writes the request file of this workstation and starts the viewer with
// it: 0 when the viewer was started, -1 on any failure (a message for a
// missing viewer, a file that cannot be made and a viewer that does not
// start; none for a failed write, which leaves the earlier file as it was).
int ShowChart(const char* title, int count, const double* values, const char* const* labels);

}  // namespace wykres
