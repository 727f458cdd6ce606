// One HTTP GET on libcurl with the sender's codes per phase.
#include "http_get.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "report_names.h"

namespace reportsender {
namespace {

// Downloads one URL through libcurl into a temporary file and renames that file into place only
// after the checks have passed. HttpGet fills one Transfer and hands its address to libcurl, which
// calls OnHeader, OnBody and OnProgress from inside curl_easy_perform. A callback can stop the
// transfer only through its return value, so the header and body callbacks leave the reason as a
// flag in the Transfer. Afterwards HttpGet turns those flags, libcurl's own result and the last
// status into one code, then renames the temporary file or removes it.
struct Transfer {
  const HttpGetJob* job = nullptr;
  HttpGetResult* result = nullptr;
  std::string headers;
  bool headersTooLong = false;
  std::string dispositionName;
  FILE* body = nullptr;
  std::string bodyPath;
  bool writeFailed = false;
  bool openFailed = false;
  long status = 0;
};

void Event(HttpGetResult* r, int type, const std::string& text) { r->events.push_back({type, text}); }

// The status of the answer being read (a 401 before the credentials is
// one answer, the retry another).
long StatusOfLine(const std::string& line) {
  // A line that is no status line gives -1 and a status line without a blank gives 0, so OnHeader
  // can take a result of 0 or more as the start of a new answer. "HTTP/1.1 200 OK" gives 200.
  if (line.rfind("HTTP/", 0) != 0) return -1;
  const std::size_t blank = line.find(' ');
  return blank == std::string::npos ? 0 : std::strtol(line.c_str() + blank + 1, nullptr, 10);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  const long status = StatusOfLine(line);
  // A new status line drops what the previous answer left, so a file name sent with a 401 cannot
  // name the body of the retry, and the length limit counts each answer by itself.
  if (status >= 0) {
    t->status = status;
    t->headers.clear();
    t->dispositionName.clear();
  }
  t->headers += line;
  if (!t->job->netIoFile.empty()) {
    if (FILE* dump = std::fopen(t->job->netIoFile.c_str(), "ab")) {
      std::fwrite(data, 1, n, dump);
      std::fclose(dump);
    }
  }
  // Checked after appending: a block of exactly 4046 bytes passes, one of 4047 stops the transfer.
  // The flag is needed because libcurl reports the 0 returned here only as a write error.
  if (t->headers.size() > kMaxHeaderBytes) {
    t->headersTooLong = true;
    return 0;
  }
  const std::string key = "content-disposition:";
  if (line.size() > key.size()) {
    std::string start = line.substr(0, key.size());
    // Header names may come in any case, so only the name part is lowered; the value keeps its
    // case for the file name.
    for (char& c : start) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (start == key) {
      // The line still ends in CR LF here; left on an unquoted name, these control characters
      // would make ContentDispositionFileName refuse it.
      std::string value = line.substr(key.size());
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
      t->dispositionName = ContentDispositionFileName(value);
    }
  }
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Only a successful answer's body is kept; any other is read and dropped.
  if (t->status < 200 || t->status > 299) return n;
  // Opened at the first kept bytes, so an answer outside 200 to 299 creates no file here. An
  // answer without a body leaves this null, and HttpGet makes the empty file itself.
  if (!t->body) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(t->bodyPath).parent_path(), ec);
    t->body = std::fopen(t->bodyPath.c_str(), "wb");
    if (!t->body) {
      t->openFailed = true;
      return 0;
    }
  }
  if (std::fwrite(data, 1, n, t->body) != n) {
    t->writeFailed = true;
    return 0;
  }
  return n;
}

// A non-zero return makes curl_easy_perform end with CURLE_ABORTED_BY_CALLBACK, which HttpGet
// turns into -50.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->job->stop && t->job->stop->load() ? 1 : 0;
}

std::once_flag g_curlInit;

}  // namespace

std::string ErrorText(int code) {
  switch (code) {
    case -3: return "Nie można uruchomić wątku komunikacji z internetem!";
    case -4: return "Połączenie z internetem nie jest możliwe. Proszę sprawdzić ustawienia zapory i programu antywirusowego.";
    case -5: return "Komunikacja jest niemożliwa!\n\nNależy zainstalować Internet Explorer w wersji 4.0 lub nowszej.";
    case -6: return "Nie można otworzyć pliku na komputerze lokalnym!";
    case -7: return "Błąd zapisu pliku lokalnego.";
    case -8: return "Błąd odczytu pliku lokalnego.";
    case -9: return "Błąd zamknięcia pliku lokalnego.";
    case -10: return "Błąd skasowania pliku lokalnego.";
    case -11: return "Błąd przemianowania tymczasowego pliku lokalnego.";
    case -12: return "Nie można otworzyć Internetu";
    case -13: return "Błąd \"OpenRequest\" podczas ustanawiania połączenia z Internetem.";
    case -14: return "Błąd \"HttpSendRequest\" podczas ustanawiania połączenia z Internetem.";
    case -15: return "Błąd \"CloseRequest\" na zakończenie pobierania.";
    case -16: return "Błąd \"HttpQueryInfo\" podczas ustanawiania połączenia z Internetem.";
    case -17: return "Błąd ustawiania użytkownika.";
    case -18: return "Błąd ustawiania hasła.";
    case -19:
      return "Błąd \"InternetReadFile\" podczas pobierania danych z Internetu - prawdopodobnie serwer zbyt długo nie "
             "odpowiadał.";
    case -20: return "Błąd dodawania nagłówków do żądania";
    case -21: return "Błąd zmiany bieżącej ścieżki na serwerze ftp.";
    case -22: return "Błąd przeglądania folderu na serwerze ftp.";
    case -23: return "Błąd otwarcia pliku na serwerze ftp.";
    case -24: return "Błąd zapisu pliku na serwerze ftp.";
    case -25: return "Błąd odczytu pliku z serwera ftp.";
    case -26: return "Błąd zamknięcia pliku na serwerze ftp.";
    case -50: return "Operacja przerwana przez użytkownika.";
    case -51: return "Nie podano parametru lub jest nieprawidłowy.";
    case -52: return "Brak pamięci.";
    case -101: return "Błąd odczytu konfiguracji.";
    case -102: return "Błąd zapisu konfiguracji.";
    // Reached by a code without its own text, 0 included. The buffer holds 18 bytes of UTF-8 text,
    // up to 11 characters of number, the newline and the final zero.
    default: {
      char text[48];
      std::snprintf(text, sizeof text, "Wystąpił błąd %d\n", code);
      return text;
    }
  }
}

HttpGetResult HttpGet(const HttpGetJob& job) {
  HttpGetResult result;
  if (job.url.rfind("http://", 0) != 0 && job.url.rfind("https://", 0) != 0) {
    result.code = -51;
    return result;
  }
  // The global setup must come before the first handle, and the once flag keeps two threads that
  // call HttpGet together from running it twice.
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) {
    Event(&result, 0, "Otwarcie internetu... NIEUDANE!");
    result.code = -12;
    return result;
  }
  Transfer t;
  t.job = &job;
  t.result = &result;
  t.bodyPath = job.localPath + ".$$$";
  curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Brellik");
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  // Keeps libcurl from using signals for its timeouts, which do not mix with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, job.sendLimitMs);
  // A body that stalls fails rather than hangs.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // libcurl counts this limit in whole seconds and takes 0 as no limit, so 30000 ms gives 30 and
  // 500 ms is raised from 0 to 1.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, job.stallLimitMs / 1000));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  // Without this libcurl would not call OnProgress, and the stop flag would have no effect.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!job.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, job.caFile.c_str());
  if (!job.user.empty() && !job.password.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, job.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, job.password.c_str());
    // libcurl picks the method from what the server offers, so it may first get a 401 and then ask
    // again within the same perform call.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
  }
  const CURLcode done = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  result.httpStatus = static_cast<int>(t.status);
  const bool closeFailed = t.body && std::fclose(t.body) != 0;
  int code = 0;
  // The order of these tests matters. A callback that returns 0 also makes libcurl fail after a
  // status has arrived, so the flags must be looked at before the general errors or their causes
  // would all become -19.
  if (done == CURLE_ABORTED_BY_CALLBACK) {
    Event(&result, 1, "Przerwano!");
    Event(&result, 0, "Operacja odbioru danych została przerwana przez użytkownika");
    code = -50;
  } else if (t.headersTooLong) {
    Event(&result, 0, "NIEUDANY odczyt nagłówka HTTP");
    code = -16;
  } else if (t.openFailed) {
    Event(&result, 0, "NIEUDANE otwarcie pliku \"" + t.bodyPath + "\"");
    code = -6;
  } else if (t.writeFailed) {
    Event(&result, 0, "NIEUDANY zapis do pliku lokalnego!");
    code = -7;
  } else if (done != CURLE_OK && t.status == 0) {
    // No answer at all: the connection, its certificate check or the
    // request failed.
    Event(&result, 0, std::string("NIEUDANE wysłanie żądania: ") + curl_easy_strerror(done));
    code = -14;
  } else if (done != CURLE_OK) {
    Event(&result, 0, std::string("NIEUDANY odczyt danych z internetu: ") + curl_easy_strerror(done));
    code = -19;
  } else if (t.status == 401 || t.status == 407) {
    Event(&result, 0, "Użytkownik zrezygnował z podania nazwy i hasła dostępu");
    code = -50;
  } else if (t.status < 200 || t.status > 299) {
    // Redirects end here too: libcurl does not follow them unless told to, so a 302 gives -16.
    Event(&result, 0, "Serwer odpowiedział kodem " + std::to_string(t.status));
    code = -16;
  } else if (closeFailed) {
    Event(&result, 0, "NIEUDANE zamknięcie tymczasowego pliku lokalnego!");
    code = -9;
  }
  if (code == 0) {
    // An empty body still makes a file.
    if (!t.body) {
      FILE* empty = std::fopen(t.bodyPath.c_str(), "wb");
      if (!empty || std::fclose(empty) != 0) code = -6;
    }
  }
  // Tested again because making the empty file can itself have set -6.
  if (code == 0) {
    std::string target = job.localPath;
    if (!t.dispositionName.empty()) {
      // Only the last part changes: with "data/a.txt" and the server's name "b.txt" the target is
      // "data/b.txt", in the same folder as the temporary file.
      target = ReplaceLastPart(job.localPath, t.dispositionName);
      Event(&result, 2, "Nazwa pliku lokalnego została zmieniona z \"" + job.localPath + "\" na \"" + target + "\"");
    }
    if (std::rename(t.bodyPath.c_str(), target.c_str()) != 0) {
      Event(&result, 0, "NIEUDANE przemianowanie tymczasowego pliku lokalnego!");
      code = -11;
    } else {
      result.savedAs = target;
      Event(&result, 2, "Pomyślnie odebrano plik \"" + target + "\"");
    }
  }
  if (code != 0) {
    // The file at localPath has not been touched on this path; only the temporary one goes, and
    // when none was made the call simply fails unnoticed.
    std::remove(t.bodyPath.c_str());
    Event(&result, 0, "Błąd pobierania pliku \"" + job.localPath + "\" - " + ErrorText(code));
  }
  result.code = code;
  return result;
}

}  // namespace reportsender
