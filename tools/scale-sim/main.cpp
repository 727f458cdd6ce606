// scale-sim: a computing scale on a pty (see README.md). Prints the pty's
// device path (or links it at --link), then serves until SIGTERM or SIGINT.
//   scale-sim [--weight KG] [--link PATH] [--state FILE] [--silent] [--garbage]
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The handler only sets this flag; the loop in main sees it and does the clean-up.
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Pan {
  double gross = 0, zero = 0, tare = 0;
  int requests = 0;
  // A gross of 1.5 with zero 0.2 and tare 0.3 gives 1.0.
  double Net() const { return gross - zero - tare; }
};

// The state file, replaced whole.
void WriteState(const std::string& path, const Pan& pan) {
  if (path.empty()) return;
  // Written aside and renamed only after a good close, so a reader finds the old state or the new
  // one, never half of one.
  const std::string aside = path + ".new";
  FILE* f = std::fopen(aside.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "gross %.3f\nzero %.3f\ntare %.3f\nrequests %d\n", pan.gross, pan.zero, pan.tare, pan.requests);
  if (std::fclose(f) == 0) std::rename(aside.c_str(), path.c_str());
}

void Answer(int fd, const std::string& text) {
  size_t done = 0;
  // A write may take only part of the text, so the rest is sent in further turns; an error drops
  // it.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string link, state;
  bool silent = false, garbage = false;
  Pan pan;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--weight" && more) pan.gross = std::atof(argv[++i]);
    else if (a == "--link" && more) link = argv[++i];
    else if (a == "--state" && more) state = argv[++i];
    else if (a == "--silent") silent = true;
    else if (a == "--garbage") garbage = true;
    else {
      std::fprintf(stderr, "scale-sim: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  // The slave end stays open here too, so the master doesn't report a hang-up when a client closes
  // its side.
  int master = -1, slave = -1;
  char name[128] = {};
  termios raw{};
  // Raw mode keeps the terminal layer from echoing answers or changing control bytes and line
  // ends.
  cfmakeraw(&raw);
  cfsetispeed(&raw, B9600);
  cfsetospeed(&raw, B9600);
  if (::openpty(&master, &slave, name, &raw, nullptr) != 0) {
    std::perror("scale-sim: openpty");
    return 1;
  }
  if (!link.empty()) {
    ::unlink(link.c_str());
    if (::symlink(name, link.c_str()) != 0) {
      std::perror("scale-sim: symlink");
      return 1;
    }
  } else {
    std::printf("%s\n", name);
    std::fflush(stdout);
  }
  WriteState(state, pan);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  std::string pending;
  while (!g_stop) {
    pollfd p{master, POLLIN, 0};
    // The timeout bounds how long a stop signal can go unnoticed.
    if (::poll(&p, 1, 50) <= 0) continue;
    char b[256];
    const ssize_t n = ::read(master, b, sizeof b);
    if (n <= 0) continue;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = b[i];
      std::string answer;
      // This byte is answered at once, without a line end, and leaves a half-received command in
      // place. A net of 1.25 goes out as two spaces and 1.250kg.
      if (c == 0x05) {
        ++pan.requests;
        char frame[40];
        std::snprintf(frame, sizeof frame, "%7.3fkg\r\n", pan.Net());
        answer = frame;
      } else if (c == '\r' || c == '\n') {
        // Skips the second half of a CR LF pair, so T with both counts as one request.
        if (pending.empty()) continue;
        ++pan.requests;
        if (pending == "T") {
          // Makes the net weight 0 while keeping the zero point; Z below moves the zero point and
          // drops the tare.
          pan.tare = pan.gross - pan.zero;
          answer = "\x06";
        } else if (pending == "Z") {
          pan.zero = pan.gross;
          pan.tare = 0;
          answer = "\x06";
        } else {
          answer = "\x15";
        }
        pending.clear();
      } else {
        // Bytes past 64 are dropped, and the line is still answered at its end.
        if (pending.size() < 64) pending += c;
        continue;
      }
      // A broken or silent scale keeps its pan as it was.
      if (silent) continue;
      // Garbage, like silence, leaves before WriteState, so under either option the file keeps
      // what was written at the start.
      if (garbage) {
        Answer(master, "??\r\n");
        continue;
      }
      Answer(master, answer);
      WriteState(state, pan);
    }
  }
  if (!link.empty()) ::unlink(link.c_str());
  ::close(slave);
  ::close(master);
  return 0;
}
