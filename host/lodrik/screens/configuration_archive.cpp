// The configuration archive: one zip of what configures a station, named
// by the time it was made ("ARCHIWUM_KONFIGURACJI/konfiguracja-20261225-013500.zip"
// in the data folder). It is written under a passing name and renamed
// whole, so a failed write leaves no half archive.
#include "host/lodrik/screens/configuration_archive.h"

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

namespace fs = std::filesystem;

bool IsIni(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".ini";
}

// The files to pack, each with its name in the archive: the records as
// "CONFIG/<name>", the INI files by their own names (those of the INI
// folder under "INI/" when it is not the data folder).
std::vector<std::pair<fs::path, std::string>> ConfigurationFiles() {
  std::vector<std::pair<fs::path, std::string>> out;
  std::error_code ec;
  const fs::path data = fs::absolute(Settings().dataFolder.empty() ? "." : Settings().dataFolder, ec);
  const fs::path ini = Settings().iniFolder.empty() ? data : fs::absolute(Settings().iniFolder, ec);
  auto add = [&](const fs::path& folder, const std::string& prefix, bool records) {
    std::set<std::string> names;  // in name order, the same on every run
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const fs::path p = it->path();
      std::string ext = p.extension().string();
      if (records ? ext == ".CFG" : IsIni(p)) names.insert(p.filename().string());
    }
    for (const std::string& n : names) out.emplace_back(folder / n, prefix + n);
  };
  add(data / "CONFIG", "CONFIG/", true);
  add(data, "", false);
  if (fs::weakly_canonical(ini, ec) != fs::weakly_canonical(data, ec)) add(ini, "INI/", false);
  return out;
}

std::string Stamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
  return text;
}

// Writes the archive at path (under a passing name first): "" done, else why.
std::string WriteArchive(const fs::path& path) {
  const std::string passing = path.string() + ".tmp";
  std::error_code ec;
  fs::remove(passing, ec);
  int error = 0;
  zip_t* zip = zip_open(passing.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (!zip) return "Nie można utworzyć pliku " + passing;
  for (const auto& [file, name] : ConfigurationFiles()) {
    zip_source_t* source = zip_source_file(zip, file.c_str(), 0, -1);
    if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      if (source) zip_source_free(source);
      zip_discard(zip);
      fs::remove(passing, ec);
      return "Nie można dodać pliku " + file.string();
    }
  }
  // An archive of nothing is still an archive: libzip writes no file for
  // it, so its empty directory is written by hand.
  const bool empty = zip_get_num_entries(zip, 0) == 0;
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    fs::remove(passing, ec);
    return "Nie można zapisać pliku " + passing;
  }
  if (empty) {
    FILE* f = std::fopen(passing.c_str(), "wb");
    static const unsigned char kEnd[22] = {0x50, 0x4B, 0x05, 0x06};
    if (!f || std::fwrite(kEnd, 1, sizeof kEnd, f) != sizeof kEnd || std::fclose(f) != 0) {
      fs::remove(passing, ec);
      return "Nie można zapisać pliku " + passing;
    }
  }
  fs::rename(passing, path, ec);
  if (ec) {
    fs::remove(passing, ec);
    return "Nie można zapisać pliku " + path.string();
  }
  return "";
}

}  // namespace

int MakeConfigurationArchive(std::string* made) {
  constexpr int kOkBox = 0x2001;
  std::error_code ec;
  const fs::path folder = fs::path(Settings().dataFolder.empty() ? "." : Settings().dataFolder) / "ARCHIWUM_KONFIGURACJI";
  fs::create_directories(folder, ec);
  const fs::path path = folder / ("konfiguracja-" + Stamp() + ".zip");
  std::string why = ec ? "Nie można utworzyć folderu " + folder.string() : "";
  if (why.empty() && fs::exists(path, ec)) why = "Archiwum " + path.string() + " już istnieje";
  if (why.empty()) why = WriteArchive(path);
  if (!why.empty()) {
    ShowBox("Archiwum konfiguracji",
            ConvertText(trubek::kUtf8, trubek::kMazovia, "Nie udało się zapisać archiwum konfiguracji.\n" + why), kOkBox,
            0);
    return 1;
  }
  if (made) *made = path.string();
  ShowBox("Archiwum konfiguracji",
          ConvertText(trubek::kUtf8, trubek::kMazovia, "Zapisano archiwum konfiguracji:\n" + path.string()), kOkBox, 0);
  return 0;
}

}  // namespace lodrik
