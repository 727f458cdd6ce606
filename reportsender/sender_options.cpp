// Reading the sender's options.
#include "sender_options.h"

#include <cctype>
#include <vector>

namespace reportsender {
namespace {

// Splits the sender's command line into tokens, then walks them as two-character options, each
// with an optional value, over the defaults of SenderOptions. A stray token, an unknown option or
// an overlong value ends the parse with no result. The local file is settled only after the walk,
// because its default depends on whether a download was asked for.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
    if (text[at] == '"') {
      const std::size_t close = text.find('"', at + 1);
      // An unclosed quote takes the rest of the text as one token, and "" still yields an empty
      // token.
      tokens.push_back(text.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1));
      at = close == std::string::npos ? text.size() : close + 1;
    } else {
      const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
      tokens.push_back(text.substr(at, end - at));
      at = end;
    }
  }
  return tokens;
}

bool IsAbsolute(const std::string& path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\' ||
                           (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'));
}

}  // namespace

std::optional<SenderOptions> ParseSenderOptions(const std::string& commandLine, const std::string& programFolder) {
  SenderOptions o;
  std::string local;
  bool localGiven = false;
  const std::vector<std::string> tokens = Tokens(commandLine);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t.size() != 2 || t[0] != '-') return std::nullopt;
    std::string value;
    // The empty() test comes first so that [0] is read only on a token with characters. In "-l -u
    // /a" the "-l" gets an empty value and "-u" stays an option, so the local file becomes the
    // download default.
    if (i + 1 < tokens.size() && (tokens[i + 1].empty() || tokens[i + 1][0] != '-')) value = tokens[++i];
    switch (std::tolower(static_cast<unsigned char>(t[1]))) {
      case 'l':
        if (value.size() > 260) return std::nullopt;
        local = value;
        localGiven = true;
        break;
      case 'r':
        if (value.size() > 260) return std::nullopt;
        o.remoteFolder = value;
        break;
      case 'n':
        if (value.size() > 100) return std::nullopt;
        o.remoteName = value;
        break;
      case 'u':
        if (value.size() > 1024) return std::nullopt;
        o.url = value;
        o.download = true;
        break;
      default:
        return std::nullopt;
    }
  }
  if (!localGiven || local.empty()) local = o.download ? kDefaultDownload : kDefaultReport;
  o.localFile = IsAbsolute(local) ? local : programFolder + local;
  return o;
}

}  // namespace reportsender
