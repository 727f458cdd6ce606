#pragma once
// What the monitor and the schedule program share, named after the
// program folder and the user so that another installation or another
// user can neither stop nor be stopped by this one: the instance block
// (which also carries the pid a starting program hands its work to), the
// four events (named semaphores, each at most one pending post), and the
// schedule program's socket that answers the end-of-work request 1151.
#include <semaphore.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace schedulemonitor {

// The confirmation the schedule program gives to 1151.
inline constexpr uint32_t kShutdownConfirmation = 0x4F56484Du;

struct InstanceData {
  int32_t handoffPid;  // set by a started program that hands the schedule to another process
  int32_t reserved;
};

std::string InstanceBlockName(const std::string& programFolder);

enum class ScheduleEvent { Stop, Pause, Resume, Close };
// "/ovharm-<uid>-<hash>-<which>"
std::string ScheduleEventName(const std::string& programFolder, ScheduleEvent which);
// Opens (creating, mode 0600) the event; SEM_FAILED on failure.
sem_t* OpenScheduleEvent(const std::string& programFolder, ScheduleEvent which);
// Sets the event unless it is set already.
void SetScheduleEvent(sem_t* event);
// True when it was set; it is clear afterwards.
bool TakeScheduleEvent(sem_t* event);

// The schedule program's socket for 1151: a name in the abstract socket
// space (no file to go stale, no length limit of a folder). Any local user
// can reach such a name, so the listener takes requests only from its own
// user (SO_PEERCRED).
std::string ShutdownSocketName(const std::string& programFolder);
// Fills the address; its length for bind/connect.
socklen_t ShutdownSocketAddress(const std::string& programFolder, struct sockaddr_un* address);
// True when the connected peer runs as this process's user.
bool PeerIsOwnUser(int socket);

}  // namespace schedulemonitor
