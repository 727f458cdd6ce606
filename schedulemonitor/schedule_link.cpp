// Names and events shared by the monitor and the schedule program.
#include "schedule_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>


namespace schedulemonitor {
namespace {

// Each byte is XORed in and the product wraps modulo 2^64, so byte order matters. Both programs
// must pass the same spelling of the folder: a trailing slash gives another hash and so other
// names.
std::string FolderHash(const std::string& folder) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : folder) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[40];
  // At most 10 digits of uid, a hyphen, 16 hex digits and the final zero: 28 of the 40 bytes.
  std::snprintf(text, sizeof text, "%u-%016llx", static_cast<unsigned>(::getuid()), static_cast<unsigned long long>(h));
  return text;
}

}  // namespace

std::string InstanceBlockName(const std::string& programFolder) {
  std::string name = programFolder;
  for (char& c : name)
    if (c == '/' || c == '\\') c = '*';
  return name + "*HARMONOGRAM";
}

std::string ScheduleEventName(const std::string& programFolder, ScheduleEvent which) {
  // Indexed by the enum's value, so the order must follow ScheduleEvent.
  static const char* const kWhich[] = {"zatrzymaj", "wstrzymaj", "wznow", "zamknij"};
  return "/ovharm-" + FolderHash(programFolder) + "-" + kWhich[static_cast<int>(which)];
}

sem_t* OpenScheduleEvent(const std::string& programFolder, ScheduleEvent which) {
  // Without O_EXCL either program may come first; the mode and the count 0 apply only on creation,
  // so a pending post survives a later open.
  return ::sem_open(ScheduleEventName(programFolder, which).c_str(), O_CREAT, 0600, 0);
}

void SetScheduleEvent(sem_t* event) {
  int value = 0;
  if (event != SEM_FAILED && ::sem_getvalue(event, &value) == 0 && value == 0) ::sem_post(event);
}

bool TakeScheduleEvent(sem_t* event) {
  if (event == SEM_FAILED || ::sem_trywait(event) != 0) return false;
  // Drains further posts, so one take clears the event.
  while (::sem_trywait(event) == 0) {
  }
  return true;
}

std::string ShutdownSocketName(const std::string& programFolder) { return "orvanta-harm-" + FolderHash(programFolder); }

socklen_t ShutdownSocketAddress(const std::string& programFolder, sockaddr_un* a) {
  *a = sockaddr_un{};
  a->sun_family = AF_UNIX;
  const std::string name = ShutdownSocketName(programFolder);
  std::memcpy(a->sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: abstract
  // The length ends at the name's last byte, since trailing zeros would count as part of an
  // abstract name.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

bool PeerIsOwnUser(int socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

}  // namespace schedulemonitor
