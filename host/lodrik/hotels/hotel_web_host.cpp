// The host's side of the hotel web services: text cleaning, a file's code
// page, the curl program, running a program and waiting for it, the text
// viewer (recorded; headless there is nothing to show) and one HTTP
// request on libcurl.
//
// Settings (environment of the host program):
//   ORVANTA_CURL   the curl program (default /usr/bin/curl; "" none)
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/lodrik_exports.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "platform/process.h"

namespace lodrik {
namespace {

// Guards the four strings below, which the calls and the test hooks share.
std::mutex g_mutex;
// No value means no override, while an empty string is an override that leaves the host without a
// curl program.
std::optional<std::string> g_curlOverride;
std::string g_curlPath;
std::string g_runs;
std::string g_shownFiles;

// Cuts the text to size - 1 bytes and ends it with a zero; the caller gets no sign of a cut.
void PutAnswer(char* answer, int size, const std::string& text) {
  if (!answer || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(answer, text.data(), n);
  answer[n] = 0;
}

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
  auto* out = static_cast<std::string*>(user);
  // The answer is kept up to a bound: a runaway server cannot fill memory.
  constexpr size_t kMostKept = 16u << 20;
  // The full count is returned even when bytes are dropped, because libcurl takes a smaller one as
  // a write error and aborts the transfer.
  const size_t n = size * count;
  if (out->size() < kMostKept) out->append(data, std::min(n, kMostKept - out->size()));
  return n;
}

// Set up once during static initialisation, so that requests on several threads do not race to
// initialise libcurl through curl_easy_init.
const bool kCurlReady = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();

}  // namespace

// Cleans in place and returns the new length: " a\t\tb " becomes "a b", 3. A byte read gives at
// most one byte written, so the result fits where the text was.
int HostCleanText(char* text) {
  if (!text) return 0;
  std::string out;
  bool blank = true;  // at the start: leading blanks go
  for (const char* p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Bytes from 0x80 up pass unchanged, so accented letters survive.
    if (c < 0x20 || c == 0x7F) c = ' ';
    if (c == ' ') {
      if (!blank) out += ' ';
      blank = true;
      continue;
    }
    out += static_cast<char>(c);
    blank = false;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  std::memcpy(text, out.c_str(), out.size() + 1);
  return static_cast<int>(out.size());
}

int HostConvertFileCodePage(const char* path, int fromCodePage, int toCodePage) {
  if (!path || !*path) return -1;
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return -1;
  in.close();
  const std::string converted = fromCodePage == toCodePage ? bytes : ConvertText(fromCodePage, toCodePage, bytes);
  // Written aside, then renamed over the file.
  const std::string aside = std::string(path) + ".cp~";
  // The rename puts a new file under the old name, so the old permission bits are read here and
  // given to the new one, less what the umask removes.
  struct stat st{};
  const mode_t mode = ::stat(path, &st) == 0 ? (st.st_mode & 07777) : 0600;
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < converted.size()) {
    const ssize_t w = ::write(fd, converted.data() + done, converted.size() - done);
    // A short write goes round again with the rest; an error or zero leaves done below the size,
    // which fails the check after the loop.
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  // Flushed before the rename, so a crash should not leave the name on a file whose data never
  // reached the disk.
  const bool ok = done == converted.size() && ::fsync(fd) == 0;
  // close stands first so that it runs whatever ok says; rename is reached only after all else
  // succeeded. On failure the original file is still in place.
  if (::close(fd) != 0 || !ok || ::rename(aside.c_str(), path) != 0) {
    ::unlink(aside.c_str());
    return -1;
  }
  return 0;
}

// The test override beats the environment, which beats the default. The pointer refers to
// g_curlPath, which the next call assigns anew, so copy the text to keep it.
const char* HostCurlProgramPath() {
  std::lock_guard lock(g_mutex);
  if (g_curlOverride) {
    g_curlPath = *g_curlOverride;
  } else if (const char* v = std::getenv("ORVANTA_CURL")) {
    g_curlPath = v;
  } else {
    g_curlPath = "/usr/bin/curl";
  }
  if (g_curlPath.empty() || ::access(g_curlPath.c_str(), X_OK) != 0) return nullptr;
  return g_curlPath.c_str();
}

// arguments ends with a null pointer and may itself be null. The call blocks until the program
// ends.
int HostRunProgram(const char* program, const char* const* arguments) {
  if (!program || !*program) return -1;
  std::vector<std::string> list;
  std::string line;
  for (const char* const* a = arguments; a && *a; ++a) {
    list.emplace_back(*a);
    if (!line.empty()) line += ' ';
    line += *a;
  }
  // StartProcess gets at least one entry: without arguments, the program's own path.
  if (list.empty()) list.emplace_back(program);
  {
    std::lock_guard lock(g_mutex);
    // Logged before the start, so a program that fails to start is in the log too. The line holds
    // the arguments, not the program path.
    g_runs += line + "\n";
  }
  platform::ProcessOptions options;
  options.wait = true;
  const int rc = platform::StartProcess(program, list, options);
  return rc < 0 ? -1 : rc;
}

// The text viewer in a window (dialogs/text_file_window.cpp).
bool ShowTextFileInWindow(const char* path, const char* columns, const char* titleMazovia, int codePage);

int HostShowTextFile(const char* path, const char* columns, const char* title, int codePage) {
  if (!path || ::access(path, R_OK) != 0) return -1;
  {
    std::lock_guard lock(g_mutex);
    // Recorded before any window opens, so the entry stays even when the window fails and -1 is
    // returned.
    g_shownFiles += std::string(title ? title : "") + "|" + (columns ? columns : "") + "|" + std::to_string(codePage) +
                    "|" + path + "\n";
  }
  // In a window (no script step waiting) the person reads it.
  if (DialogWindows() && !DialogScriptPending() && !ShowTextFileInWindow(path, columns, title, codePage)) return -1;
  return 0;
}

// Returns 0 whenever a response came back, a 404 included, so callers must look at status as well.
// On -1 status is 0 and answer holds the reason instead of a body.
int HostHttpRequest(const char* method, const char* url, const char* headers, const char* body, int bodyBytes,
                    const char* caFile, int timeoutSeconds, int* status, char* answer, int answerSize) {
  if (status) *status = 0;
  if (!kCurlReady || !url || !*url) {
    PutAnswer(answer, answerSize, "no HTTP client");
    return -1;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    PutAnswer(answer, answerSize, "no HTTP client");
    return -1;
  }
  curl_slist* list = nullptr;
  if (headers) {
    std::istringstream lines(headers);
    std::string h;
    while (std::getline(lines, h)) {
      if (!h.empty() && h.back() == '\r') h.pop_back();
      // libcurl copies the string, so h can be reused. "A: 1\r\nB: 2" gives two entries, and blank
      // lines give none.
      if (!h.empty()) list = curl_slist_append(list, h.c_str());
    }
  }
  std::string received;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url);
  // Sets the verb by name; a body below would otherwise turn the request into a POST.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method && *method ? method : "GET");
  if (body && bodyBytes > 0) {
    // libcurl keeps this pointer without copying, so body must stay valid until curl_easy_perform
    // returns. The explicit size lets it contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyBytes));
  }
  if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  if (caFile && *caFile) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which do not suit a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds > 0 ? timeoutSeconds : 30));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeoutSeconds > 0 ? timeoutSeconds : 30));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  const CURLcode rc = curl_easy_perform(curl);
  long code = 0;
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  // The handle refers to the header list during the transfer, so the list is freed only after it.
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    // libcurl may leave the error buffer empty, and then the general text for the code is used.
    PutAnswer(answer, answerSize, error[0] ? error : curl_easy_strerror(rc));
    return -1;
  }
  if (status) *status = static_cast<int>(code);
  PutAnswer(answer, answerSize, received);
  return 0;
}

void HostTestSetCurlProgram(const char* path) {
  std::lock_guard lock(g_mutex);
  if (path)
    g_curlOverride = path;
  else
    g_curlOverride.reset();
}

// Returns a copy held per thread, so the pointer survives clearing the log and other threads'
// runs; the same thread's next call replaces it.
const char* HostTestProgramRunLog(int clear) {
  static thread_local std::string keep;
  std::lock_guard lock(g_mutex);
  keep = g_runs;
  if (clear) g_runs.clear();
  return keep.c_str();
}

// One line per file shown, as title|columns|code page|path, with the same lifetime as the run
// log's text.
const char* HostTestShownTextFiles(int clear) {
  static thread_local std::string keep;
  std::lock_guard lock(g_mutex);
  keep = g_shownFiles;
  if (clear) g_shownFiles.clear();
  return keep.c_str();
}

}  // namespace lodrik
