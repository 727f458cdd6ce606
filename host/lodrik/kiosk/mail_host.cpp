// The stand-in's mail sender: one message through SMTP by libcurl, the
// subject encoded for the header, the body as UTF-8 text and an optional
// attached file. The password goes to the server only, never to a log.
#include <curl/curl.h>

#include <cstring>
#include <string>

#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

// Every three bytes make one 24-bit number, cut into four 6-bit indexes of k: "Man" gives "TWFu".
// The casts to unsigned char keep bytes from 0x80 up from being sign-extended over their
// neighbours' bits.
std::string Base64(const std::string& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
  }
  // One or two bytes left over fill the high end of the 24 bits and "=" takes the missing places:
  // "Ma" gives "TWE=", "M" gives "TQ==".
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += {k[v >> 18], k[(v >> 12) & 63], i + 1 < in.size() ? k[(v >> 6) & 63] : '=', '='};
  }
  return out;
}

// Null and empty texts fail too. The addresses are put between angle brackets and into header
// lines, which a bracket or a line break inside them would end early.
bool HeaderSafe(const char* s) { return s && *s && !std::strpbrk(s, "\r\n<>"); }

}  // namespace

int HostSendMail(const char* server, int port, const char* sender, const char* password, const char* to,
                 const char* subject, const char* body, const char* attachment) {
  if (!HeaderSafe(server) || port <= 0 || port > 65535 || !HeaderSafe(sender) || !HeaderSafe(to) ||
      (subject && std::strpbrk(subject, "\r\n")))
    return -1;
  CURL* curl = curl_easy_init();
  if (!curl) return -2;
  const std::string url = "smtp://" + std::string(server) + ":" + std::to_string(port);
  const std::string from = "<" + std::string(sender) + ">", rcpt = "<" + std::string(to) + ">";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_slist* rcpts = curl_slist_append(nullptr, rcpt.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpts);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Without a password no login is set at all; with one, the sender's address is also the user
  // name.
  if (password && *password) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, sender);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password);
  }
  curl_slist* headers = nullptr;
  // The whole subject becomes one encoded word, so the header line stays ASCII: "Test" is sent as
  // =?UTF-8?B?VGVzdA==?=.
  const std::string subj = "Subject: =?UTF-8?B?" + Base64(subject ? subject : "") + "?=";
  headers = curl_slist_append(headers, subj.c_str());
  headers = curl_slist_append(headers, ("From: " + from).c_str());
  headers = curl_slist_append(headers, ("To: " + rcpt).c_str());
  headers = curl_slist_append(headers, "MIME-Version: 1.0");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_mime* mime = curl_mime_init(curl);
  curl_mimepart* part = curl_mime_addpart(mime);
  curl_mime_data(part, body ? body : "", CURL_ZERO_TERMINATED);
  curl_mime_type(part, "text/plain; charset=UTF-8");
  curl_mime_encoder(part, "quoted-printable");
  // An attachment that cannot be taken sets this to -1, which skips the transfer but still runs
  // the clean-up below.
  int answer = 0;
  if (attachment && *attachment) {
    part = curl_mime_addpart(mime);
    if (curl_mime_filedata(part, attachment) != CURLE_OK) answer = -1;
    curl_mime_encoder(part, "base64");
  }
  curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
  if (answer == 0) {
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) answer = 0;
    else if (rc == CURLE_LOGIN_DENIED) answer = -6;
    else if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST) answer = -2;
    else answer = -7;
  }
  // The handle only points to the mime tree and to both lists, so they are freed after the
  // transfer, never before it.
  curl_mime_free(mime);
  curl_slist_free_all(headers);
  curl_slist_free_all(rcpts);
  curl_easy_cleanup(curl);
  return answer;
}

}  // namespace lodrik
