// FTP upload and download on libcurl: one easy handle for the whole job,
// so the control connection is logged in once and kept.
#include "ftp_transfer.h"

#include <curl/curl.h>
#include <glob.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "report_names.h"
#include "transfer_paths.h"

namespace reportsender {
namespace {

using Clock = std::chrono::steady_clock;

// Guards curl_global_init, which must run once for the process however many transfers are started,
// also from several threads.
std::once_flag g_curlInit;

// Type 0 goes with failures, 1 with a stop or a failed deletion, and 2 with ordinary steps. The
// events stay in the order they happened.
void Event(FtpResult* r, int type, const std::string& text) {
  TransferEvent e{type, text};
  e.time = std::time(nullptr);
  r->events.push_back(e);
}

// The progress line: at once the first time, then at most once a second,
// and only when its text changed.
class StatusLine {
 public:
  explicit StatusLine(const FtpJob& job) : job_(job) {}
  void Show(const std::string& text, bool force = false) {
    // `last_` is the text last shown, not the last offered, so a text held back by the time limit
    // can still appear later.
    if (!job_.status || text == last_) return;
    const auto now = Clock::now();
    // `force` passes the one-second limit but not the test for an unchanged text.
    if (!force && shown_ && now - at_ < std::chrono::milliseconds(1000)) return;
    job_.status(text);
    last_ = text;
    at_ = now;
    shown_ = true;
  }

 private:
  const FtpJob& job_;
  std::string last_;
  Clock::time_point at_{};
  bool shown_ = false;
};

// The state shared by the transfer steps and libcurl's callbacks, which receive it as their user
// pointer. RunFtpTransfer creates and frees the handle; the upload and download loops open and
// close `local` for each file.
struct Session {
  const FtpJob* job = nullptr;
  FtpResult* result = nullptr;
  CURL* curl = nullptr;
  StatusLine* status = nullptr;
  // What the data callbacks met.
  FILE* local = nullptr;
  // libcurl reports a callback's failure with a general code, so this flag tells a local disk
  // error from a stop or a server fault.
  bool localFailed = false;
  std::string listing;
  bool listingTooLong = false;
  std::string statusPrefix;  // "Wys." or "Odb."
  // `statusBase` holds the bytes of the files already received, so the progress runs over the
  // whole job.
  int64_t statusTotal = 0, statusBase = 0;
};

// Escapes each path part on its own, so that the slashes still separate folders while blanks, '#'
// or '?' in a name do not break the URL. "/a b/c" becomes "%2Fa%20b/c" after the host and port.
std::string Url(const Session& s, const std::string& path) {
  std::string url = "ftp://" + s.job->host + ":" + std::to_string(s.job->port) + "/";
  std::size_t at = 0;
  if (!path.empty() && path[0] == '/') {
    url += "%2F";  // from the server's root, not the login folder
    at = 1;
  }
  // With `<=` an empty last part is visited too and adds nothing; the slash before it stays, which
  // tells libcurl that the path is a folder.
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    char* escaped = curl_easy_escape(s.curl, part.c_str(), static_cast<int>(part.size()));
    url += escaped ? escaped : "";
    curl_free(escaped);
    if (end < path.size()) url += '/';
    at = end + 1;
  }
  return url;
}

int OnProgress(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) {
  auto* s = static_cast<Session*>(user);
  // Tested before the prefix, so a login or a listing can be stopped as well. A nonzero return
  // ends curl_easy_perform with CURLE_ABORTED_BY_CALLBACK.
  if (s->job->stop && s->job->stop->load()) return 1;
  if (!s->statusPrefix.empty()) {
    // With a base of 100 and 20 bytes of the current file received, 120 is reported.
    const int64_t done = s->statusBase + (s->statusPrefix == "Wys." ? upNow : downNow);
    s->status->Show(s->statusPrefix + "[" + FormatSizeText(s->statusTotal, done) + "]");
    if (s->job->progress) s->job->progress(s->statusTotal, done);
  }
  return 0;
}

size_t OnListing(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<Session*>(user);
  const size_t n = size * count;
  // The listing may take 64 MiB (67,108,864 bytes). Returning fewer bytes than were offered makes
  // libcurl end the transfer, and the flag tells ListRemote why.
  if (s->listing.size() + n > (64u << 20)) {
    s->listingTooLong = true;
    return 0;
  }
  s->listing.append(data, n);
  return n;
}

size_t OnDownload(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<Session*>(user);
  const size_t n = size * count;
  // A short write, such as on a full disk, returns 0 so that libcurl gives up the transfer.
  if (std::fwrite(data, 1, n, s->local) != n) {
    s->localFailed = true;
    return 0;
  }
  return n;
}

size_t OnUpload(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<Session*>(user);
  const size_t n = std::fread(data, 1, size * count, s->local);
  // Zero bytes also mark the normal end of the file; ferror tells the two apart. The abort code
  // gives the same CURLcode as a user's stop, so FtpUpload looks at `localFailed` first.
  if (n == 0 && std::ferror(s->local)) {
    s->localFailed = true;
    return CURL_READFUNC_ABORT;
  }
  return n;
}

// Back to the options every request shares.
void Reset(Session& s) {
  // The reset drops the options but keeps the open connection, so the login is used again. Without
  // it a request would inherit NOBODY, QUOTE or UPLOAD from the one before. Options for a single
  // request must therefore be set after this call.
  curl_easy_reset(s.curl);
  const FtpJob& job = *s.job;
  curl_easy_setopt(s.curl, CURLOPT_USERAGENT, "Brellik");
  curl_easy_setopt(s.curl, CURLOPT_PROTOCOLS_STR, "ftp");
  // Keeps libcurl from using signals for its timeouts, as the transfer may run on a worker thread.
  curl_easy_setopt(s.curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(s.curl, CURLOPT_CONNECTTIMEOUT_MS, job.sendLimitMs);
  // libcurl wants whole seconds here: 30500 ms becomes 30, and 800 ms becomes 1 instead of 0.
  curl_easy_setopt(s.curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, job.stallLimitMs / 1000));
  // Together with the next option this ends a transfer that stays below one byte a second for the
  // stall limit, with CURLE_OPERATION_TIMEDOUT.
  curl_easy_setopt(s.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(s.curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, job.stallLimitMs / 1000));
  // Without a user name libcurl logs in as anonymous.
  if (!job.user.empty()) {
    curl_easy_setopt(s.curl, CURLOPT_USERNAME, job.user.c_str());
    curl_easy_setopt(s.curl, CURLOPT_PASSWORD, job.password.c_str());
  }
  // Passive mode is libcurl's default, so just active mode needs an option; "-" lets it pick the
  // local address itself.
  if (!(job.flags & kFtpPassive)) curl_easy_setopt(s.curl, CURLOPT_FTPPORT, "-");
  // The progress callback, and with it the user's stop, works only when NOPROGRESS is off.
  curl_easy_setopt(s.curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(s.curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(s.curl, CURLOPT_XFERINFODATA, &s);
  // Silences the progress line for logins, listings and deletions. A transfer has to set its
  // prefix after the reset.
  s.statusPrefix.clear();
}

// Separates a server that could not be reached or refused the login (-4 in ConnectFtp) from a
// folder that could not be entered (-21).
bool ConnectionFailure(CURLcode c) {
  return c == CURLE_COULDNT_CONNECT || c == CURLE_COULDNT_RESOLVE_HOST || c == CURLE_LOGIN_DENIED ||
         c == CURLE_OPERATION_TIMEDOUT || c == CURLE_FTP_WEIRD_SERVER_REPLY || c == CURLE_URL_MALFORMAT ||
         c == CURLE_RECV_ERROR || c == CURLE_GOT_NOTHING;
}

std::string Folder(const std::string& text) {
  const auto at = LastPathSeparator(text);
  return at ? text.substr(0, *at + 1) : std::string();
}

int Stopped(FtpResult* r) {
  // Callers return this -50 upward, and RunFtpTransfer recognises it to add the closing message.
  Event(r, 1, "Przerwano!");
  return -50;
}

// Logs in and makes and enters the job's remote folder.
int ConnectFtp(Session& s) {
  Event(s.result, 2, "Tworzenie połączenia \"" + s.job->host + "\"");
  Reset(s);
  std::string folder = s.job->remoteFolder;
  curl_slist* quote = nullptr;
  if (!folder.empty()) {
    std::string made = folder;
    while (made.size() > 1 && made.back() == '/') made.pop_back();
    // '*': the folder may well be there already.
    quote = curl_slist_append(quote, ("*MKD " + made).c_str());
    // The final slash makes libcurl treat the last part as a folder to enter, not as a file.
    if (folder.back() != '/') folder += '/';
  }
  curl_easy_setopt(s.curl, CURLOPT_URL, Url(s, folder).c_str());
  // No body: the request logs in and changes folder without transferring anything.
  curl_easy_setopt(s.curl, CURLOPT_NOBODY, 1L);
  // libcurl sends these commands before it changes folder, so a new folder exists by the time it
  // is entered.
  if (quote) curl_easy_setopt(s.curl, CURLOPT_QUOTE, quote);
  const CURLcode done = curl_easy_perform(s.curl);
  // libcurl does not copy the list, so it must live until the request is done. A null list is
  // accepted.
  curl_slist_free_all(quote);
  if (done == CURLE_OK) return 0;
  if (done == CURLE_ABORTED_BY_CALLBACK) return Stopped(s.result);
  if (ConnectionFailure(done)) {
    Event(s.result, 0, "NIEUDANE tworzenie połączenia z \"" + s.job->host + "\"!");
    Event(s.result, 0, curl_easy_strerror(done));
    return -4;
  }
  Event(s.result, 0, "Wybór zdalnego katalogu... NIEUDANY!");
  Event(s.result, 0, curl_easy_strerror(done));
  return -21;
}

// The files of the text's folder whose names match its last part. MLSD
// gives names and sizes in one standard form; a server without it is
// asked for bare names.
int ListRemote(Session& s, const std::string& text, std::vector<RemoteFile>* files) {
  files->clear();
  // The wildcard is matched here; the server is just asked for the folder.
  const std::string pattern = LastPathPart(text);
  for (int attempt = 0; attempt < 2; ++attempt) {
    Reset(s);
    // Drops what a failed first attempt may have left, so the two formats do not mix.
    s.listing.clear();
    curl_easy_setopt(s.curl, CURLOPT_URL, Url(s, Folder(text)).c_str());
    if (attempt == 0)
      curl_easy_setopt(s.curl, CURLOPT_CUSTOMREQUEST, "MLSD");
    else
      curl_easy_setopt(s.curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(s.curl, CURLOPT_WRITEFUNCTION, &OnListing);
    curl_easy_setopt(s.curl, CURLOPT_WRITEDATA, &s);
    const CURLcode done = curl_easy_perform(s.curl);
    if (done == CURLE_ABORTED_BY_CALLBACK && !s.listingTooLong) return Stopped(s.result);
    // Tested before the general error, so an overlong listing gets its own code, -52.
    if (s.listingTooLong) {
      Event(s.result, 0, "Brak pamięci na listę plików!");
      return -52;
    }
    if (done != CURLE_OK) {
      // The bare-name attempt follows only when the server turned the command down. A timeout or a
      // lost connection is final.
      if (attempt == 0 && (done == CURLE_FTP_COULDNT_RETR_FILE || done == CURLE_QUOTE_ERROR)) continue;
      Event(s.result, 0, "Błąd przeglądania plików");
      Event(s.result, 0, curl_easy_strerror(done));
      return -22;
    }
    std::size_t at = 0;
    while (at < s.listing.size()) {
      std::size_t end = s.listing.find('\n', at);
      if (end == std::string::npos) end = s.listing.size();
      std::string line = s.listing.substr(at, end - at);
      at = end + 1;
      // FTP listings end their lines with CR LF; a CR left in place would become part of the name.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      RemoteFile file;
      if (attempt == 0) {
        // The first blank ends the facts, so names may hold blanks: "type=file;size=12; a b.txt"
        // gives size 12 and the name "a b.txt".
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        // The added ';' lets the test for "type=file;" match a last fact that lacks its own.
        const std::string facts = line.substr(0, blank) + ";";
        std::string lower;
        for (char c : facts) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Fact names may come in any case, so the lowered copy is searched. This skips folders,
        // including the entries for the folder itself and its parent.
        if (lower.find("type=file;") == std::string::npos) continue;
        const std::size_t size = lower.find("size=");
        // Lowering changes no lengths, so a position found in `lower` is also right in `facts`; 5
        // is the length of "size=". The number ends at the ';'.
        if (size != std::string::npos) file.size = static_cast<uint32_t>(std::strtoull(facts.c_str() + size + 5, nullptr, 10));
        file.name = line.substr(blank + 1);
      } else {
        // Some servers answer with whole paths; the matching needs the bare name.
        file.name = LastPathPart(line);
      }
      if (!file.name.empty() && MatchWildcard(pattern, file.name)) files->push_back(file);
    }
    // A folder without matches is a success with an empty list.
    return 0;
  }
  return -22;
}

std::vector<std::string> LocalMatches(const std::string& pattern) {
  std::vector<std::string> names;
  glob_t found{};
  // A name without wildcards works as a pattern too. No match gives an empty list, so an upload of
  // a missing file sends nothing and still succeeds.
  if (::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      struct stat st {};
      // stat follows links, so a link to a regular file counts while folders are left out.
      if (::stat(found.gl_pathv[i], &st) == 0 && S_ISREG(st.st_mode)) names.push_back(LastPathPart(found.gl_pathv[i]));
    }
  }
  ::globfree(&found);
  return names;
}

std::string CutAfterSeparator(const std::string& text) {
  const auto at = LastPathSeparator(text);
  return at ? text.substr(0, *at + 1) : std::string();
}

// Sends the local matches one after another and stops at the first failure, leaving the later
// files unsent. Files sent before it stay on the server.
int FtpUpload(Session& s) {
  const FtpJob& job = *s.job;
  FtpResult* r = s.result;
  std::string target = JoinRemotePath(job.remoteName, job.remoteFolder);
  // The listing fills the result's `found`, which also helps below to tell a file name in the
  // target from a folder.
  if (!(job.flags & kFtpNoListing)) {
    Event(r, 2, "Przeglądanie ZDALNEGO katalogu \"" + target + "\"");
    if (const int code = ListRemote(s, target, &r->found)) return code;
    r->remoteCount = static_cast<int>(r->found.size());
  }
  // The local files found are named inside the local name's folder,
  // whatever the remote side holds.
  const std::string folder = CutAfterSeparator(job.localFile);
  // A target that is the file's whole name stays so, also when the server
  // already holds it (sending again replaces it).
  if (!(job.flags & kFtpRemoteIsFile) && !HasWildcard(LastPathPart(job.localFile))) {
    std::string reference;
    if (r->found.size() == 1)
      reference = r->found[0].name;
    else if (LastPathSeparator(job.localFile))
      reference = LastPathPart(job.localFile);
    // Cuts a file name off the target, because the loop appends one: for the local "log/err.txt"
    // the target "in/err.txt" becomes "in/", and the name is not doubled.
    if (!reference.empty() && LastPathPart(target) == reference) target = CutAfterSeparator(target);
  }
  for (const std::string& name : LocalMatches(job.localFile)) {
    const std::string localPath = JoinPathSlash(folder, name);
    const std::string remote = (job.flags & kFtpRemoteIsFile) ? target : JoinPathSlash(target, name);
    s.local = std::fopen(localPath.c_str(), "rb");
    if (!s.local) {
      Event(r, 0, "Błąd otwarcia pliku LOKALNEGO \"" + localPath + "\"!");
      return -6;
    }
    struct stat st {};
    ::fstat(fileno(s.local), &st);
    r->total = st.st_size;
    r->transferred = 0;
    // The reset clears the status prefix, so it must come before the status fields are set.
    Reset(s);
    s.localFailed = false;
    s.statusPrefix = "Wys.";
    s.statusTotal = r->total;
    s.statusBase = 0;
    curl_easy_setopt(s.curl, CURLOPT_URL, Url(s, remote).c_str());
    curl_easy_setopt(s.curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(s.curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(s.curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(r->total));
    curl_easy_setopt(s.curl, CURLOPT_READFUNCTION, &OnUpload);
    curl_easy_setopt(s.curl, CURLOPT_READDATA, &s);
    const CURLcode done = curl_easy_perform(s.curl);
    curl_off_t sent = 0;
    curl_easy_getinfo(s.curl, CURLINFO_SIZE_UPLOAD_T, &sent);
    r->transferred = sent;
    std::fclose(s.local);
    s.local = nullptr;
    // Forced, since the time limit may have held back the last progress line.
    s.status->Show("Wys.[" + FormatSizeText(r->total, r->transferred) + "]", true);
    // Must come before the stop test: a failed read also ends in CURLE_ABORTED_BY_CALLBACK.
    if (s.localFailed) {
      Event(r, 0, "Błąd odczytu pliku LOKALNEGO \"" + localPath + "\"!");
      return -8;
    }
    if (done == CURLE_ABORTED_BY_CALLBACK) return Stopped(r);
    // The server refused to take the file (-23). The tests below tell a broken or stalled transfer
    // (-24) from the remaining errors (-26).
    if (done == CURLE_UPLOAD_FAILED || done == CURLE_REMOTE_ACCESS_DENIED || done == CURLE_REMOTE_DISK_FULL) {
      Event(r, 0, "Błąd " + std::to_string(done) + " otwarcia pliku ZDALNEGO \"" + remote + "\"!");
      Event(r, 0, curl_easy_strerror(done));
      return -23;
    }
    if (done == CURLE_SEND_ERROR || done == CURLE_OPERATION_TIMEDOUT) {
      Event(r, 0, "Błąd zapisu pliku ZDALNEGO \"" + remote + "\"!");
      return -24;
    }
    if (done != CURLE_OK) {
      Event(r, 0, "Błąd zamknięcia pliku ZDALNEGO \"" + remote + "\"");
      Event(r, 0, curl_easy_strerror(done));
      return -26;
    }
    Event(r, 2, "Pomyślnie wysłano plik \"" + localPath + "\"");
    // Reached only after a successful send. A failed deletion leaves a warning event and does not
    // change the result.
    if ((job.flags & kFtpDeleteSource) && std::remove(localPath.c_str()) != 0)
      Event(r, 1, "NIEUDANE kasowanie pliku LOKALNEGO \"" + localPath + "\"");
  }
  return 0;
}

// Fetches each match through a temporary file. A failure to open either side or a stop ends the
// run, while other failures are remembered and the next file is tried.
int FtpDownload(Session& s) {
  const FtpJob& job = *s.job;
  FtpResult* r = s.result;
  std::string remoteText = JoinRemotePath(job.remoteName, job.remoteFolder);
  Event(r, 2, "Przeglądanie ZDALNEGO katalogu \"" + remoteText + "\"");
  if (const int code = ListRemote(s, remoteText, &r->found)) return code;
  r->remoteCount = static_cast<int>(r->found.size());
  // Nothing to fetch counts as success.
  if (r->found.empty()) return 0;
  std::string localText = job.localFile;
  if (HasWildcard(LastPathPart(remoteText))) {
    remoteText = CutAfterSeparator(remoteText);
  } else {
    const std::string& first = r->found[0].name;
    // Both texts lose the name when they end in the found file's, since the loop joins it again:
    // "in/msg.txt" and "tmp/msg.txt" become "in/" and "tmp/".
    if (LastPathPart(remoteText) == first) remoteText = CutAfterSeparator(remoteText);
    if (LastPathPart(localText) == first) localText = CutAfterSeparator(localText);
  }
  Event(r, 2, "Znaleziono " + std::to_string(r->remoteCount) + " plików w katalogu \"" + remoteText + "\"");
  if (job.flags & kFtpListOnly) return 0;
  int64_t all = 0;
  for (const RemoteFile& f : r->found) all += f.size;
  int failure = 0;
  r->transferred = 0;
  for (const RemoteFile& file : r->found) {
    Event(r, 2, "Pobieranie pliku \"" + file.name + "\"");
    const std::string remote = JoinRemotePath(file.name, remoteText);
    const std::string localPath = JoinRemotePath(file.name, localText);
    // The data goes beside the target first, so a broken transfer does not touch an existing file
    // of the final name.
    const std::string temporary = localPath + ".$$$";
    r->total = file.size;
    s.local = std::fopen(temporary.c_str(), "wb");
    if (!s.local) {
      Event(r, 0, "NIEUDANE otwarcie pliku LOKALNEGO \"" + localPath + "\"");
      return -6;
    }
    // Shown as long as no bytes have arrived, so usually just before the first file.
    if (r->transferred == 0) s.status->Show("Odbiór danych...", true);
    Reset(s);
    s.localFailed = false;
    s.statusPrefix = "Odb.";
    s.statusTotal = all;
    // For files of 100 and 50 bytes the second one starts its progress at 100 of 150.
    s.statusBase = r->transferred;
    curl_easy_setopt(s.curl, CURLOPT_URL, Url(s, remote).c_str());
    curl_easy_setopt(s.curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(s.curl, CURLOPT_WRITEFUNCTION, &OnDownload);
    curl_easy_setopt(s.curl, CURLOPT_WRITEDATA, &s);
    const CURLcode done = curl_easy_perform(s.curl);
    curl_off_t got = 0;
    curl_easy_getinfo(s.curl, CURLINFO_SIZE_DOWNLOAD_T, &got);
    // Added for failed files too, so the count is of bytes received, not of files completed.
    r->transferred += got;
    // fclose writes out what is still buffered, so a full disk may show up only here. The result
    // is checked before the rename.
    const bool closeFailed = std::fclose(s.local) != 0;
    s.local = nullptr;
    s.status->Show("Odb.[" + FormatSizeText(all, r->transferred) + "]", true);
    int code = 0;
    if (done == CURLE_REMOTE_FILE_NOT_FOUND || done == CURLE_FTP_COULDNT_RETR_FILE ||
        done == CURLE_REMOTE_ACCESS_DENIED) {
      std::remove(temporary.c_str());
      Event(r, 0, "NIEUDANE otwarcie pliku ZDALNEGO \"" + remote + "\"");
      return -23;
    }
    // A failed local write is left to the next test, which gives it -7 instead of -50.
    if (done == CURLE_ABORTED_BY_CALLBACK && !s.localFailed) {
      std::remove(temporary.c_str());
      // The code is returned separately below because one more event has to follow this one.
      Stopped(r);
      Event(r, 0, "PRZERWANO odbiór pliku ZDALNEGO \"" + remote + "\"");
      return -50;
    }
    if (s.localFailed) {
      Event(r, 0, "NIEUDANY zapis pliku LOKALNEGO \"" + localPath + "\"");
      code = -7;
    } else if (done != CURLE_OK) {
      Event(r, 0, "NIEUDANY odczyt pliku ZDALNEGO \"" + remote + "\"");
      code = -25;
    } else if (closeFailed) {
      code = -9;
    } else if (std::rename(temporary.c_str(), localPath.c_str()) != 0) {
      // rename replaces an existing file in one step; when it fails, the old file stands and the
      // temporary one is removed below.
      Event(r, 0, "NIEUDANE przemianowanie tymczasowego pliku lokalnego!");
      code = -11;
    }
    if (code != 0) {
      // The file that was there stays as it was.
      std::remove(temporary.c_str());
      // A later failure replaces an earlier code, but a later success does not clear it.
      failure = code;
      continue;
    }
    // Once a file has failed, the files after it are fetched but no longer deleted from the
    // server.
    if (failure == 0 && (job.flags & kFtpDeleteSource)) {
      Event(r, 2, "Kasowanie pliku ZDALNEGO \"" + remote + "\"");
      Reset(s);
      curl_slist* quote = curl_slist_append(nullptr, ("DELE " + remote).c_str());
      // The empty path and NOBODY make a request that transfers nothing and serves to carry the
      // DELE command.
      curl_easy_setopt(s.curl, CURLOPT_URL, Url(s, "").c_str());
      curl_easy_setopt(s.curl, CURLOPT_NOBODY, 1L);
      curl_easy_setopt(s.curl, CURLOPT_QUOTE, quote);
      const CURLcode deleted = curl_easy_perform(s.curl);
      curl_slist_free_all(quote);
      // The file has already arrived, so a failed deletion is a warning and the result code stays.
      if (deleted != CURLE_OK) Event(r, 1, "NIEUDANE kasowanie pliku ZDALNEGO \"" + remote + "\"");
    }
  }
  return failure;
}

}  // namespace

FtpResult RunFtpTransfer(const FtpJob& job) {
  FtpResult result;
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  Session s;
  s.job = &job;
  s.result = &result;
  StatusLine status(job);
  s.status = &status;
  // One handle serves the whole job; a new one for each file would log in again.
  s.curl = curl_easy_init();
  if (!s.curl) {
    Event(&result, 0, "Otwarcie internetu... NIEUDANE!");
    result.code = -12;
    return result;
  }
  Event(&result, 2, "Otwarcie internetu");
  int code = ConnectFtp(s);
  // Runs only after the login and the remote folder succeeded; otherwise the code from ConnectFtp
  // is the result.
  if (code == 0) code = (job.flags & kFtpUpload) ? FtpUpload(s) : FtpDownload(s);
  // Closes the kept connection as well, so no request may follow.
  curl_easy_cleanup(s.curl);
  // Forced, so the outcome appears even right after another status text.
  status.Show(code == 0 ? "Sukces" : "Błąd!", true);
  if (code == -50) Event(&result, 0, "Operacja przerwana przez użytkownika!");
  result.code = code;
  return result;
}

}  // namespace reportsender
