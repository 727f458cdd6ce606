// "chart.exe", the host installation's chart viewer as the stand-in has it:
// it reads the request file it is given and records what it read, so tests
// see exactly what the launcher handed over. It draws nothing.
//
//   chart.exe <request file>
//
// The record goes to the file named by ORVANTA_CHART_RECORD (appended under
// a lock, one entry a start: "== <file> <bytes>\n", the bytes, "\n"); with no
// such setting the viewer only says what it read.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "chart.exe: one request file, please\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "chart.exe: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream content;
  content << in.rdbuf();
  const std::string bytes = content.str();
  const char* record = std::getenv("ORVANTA_CHART_RECORD");
  if (!record || !*record) {
    std::printf("chart.exe: %s, %zu bytes\n", argv[1], bytes.size());
    return 0;
  }
  const int fd = ::open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
    std::fprintf(stderr, "chart.exe: cannot record into %s\n", record);
    return 1;
  }
  const std::string entry = "== " + std::string(argv[1]) + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
  const bool written = ::write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
  ::close(fd);
  return written ? 0 : 1;
}
