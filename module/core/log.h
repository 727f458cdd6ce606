#pragma once
// The module log and its small shared services.
namespace mesora {

// Frees the two log path cells; registered to run when the process ends.
void ReleaseLogPaths();

}  // namespace mesora
