#pragma once
// The sender's FTP transfers on libcurl: uploading local files that match
// a name (the error report), or downloading the remote files that match
// one. Every step is told as an event; the result is 0 or a sender's
// error code.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "http_get.h"

namespace reportsender {

// What a job asks for.
enum FtpFlags : int {
  kFtpUpload = 0x01,       // else a download
  kFtpListOnly = 0x02,     // a download that only counts the remote files
  kFtpNoListing = 0x08,    // an upload that does not look at the remote folder first
  kFtpDeleteSource = 0x10, // delete each file sent (upload) or received (download)
  kFtpPassive = 0x20,
  kFtpRemoteIsFile = 0x40, // the remote name is the file's whole name (upload)
};

struct FtpJob {
  std::string host;
  int port = 21;
  std::string user, password;  // empty: anonymous
  std::string remoteFolder;    // made and entered first when given
  std::string remoteName;      // a name or a pattern inside the folder
  std::string localFile;       // a file, or a pattern in its last part
  int flags = kFtpPassive;
  long sendLimitMs = 25000;           // connecting and logging in
  long stallLimitMs = 30000;          // a data connection idle this long fails
  std::atomic<bool>* stop = nullptr;  // set from another thread: the transfer ends with -50
  std::function<void(const std::string&)> status;  // the progress line, at most once a second
  std::function<void(int64_t total, int64_t done)> progress;  // the file's size and what has gone
};

struct RemoteFile {
  std::string name;
  uint32_t size = 0;  // the low part of what the server tells
};

struct FtpResult {
  int code = 0;
  int remoteCount = 0;           // files the listing found
  std::vector<RemoteFile> found;
  int64_t total = 0, transferred = 0;
  std::vector<TransferEvent> events;
};

FtpResult RunFtpTransfer(const FtpJob& job);

}  // namespace reportsender
