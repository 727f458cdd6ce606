// The host's pictures by file name (the cache the module's group buttons
// draw from) and the product groups' picture files.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/files/store.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"
#include "platform/canvas.h"
#include "platform/picture_files.h"
#include "platform/types.h"

struct HostPicture {
  std::string file;
  int width = 0;
  int height = 0;
  platform::Image image;
};

namespace lodrik {
namespace {

constexpr size_t kCachePlaces = 150;
constexpr const char* kGroupPictures = "GRUPY/GRUPY.INI";
constexpr const char* kPictureSection = "Obrazki";

std::mutex g_mutex;
// Most recently asked first.
std::list<HostPicture> g_cache;
std::atomic<int> g_reads{0};
std::string g_groupFile;
// The files the names of a picture folder found, as the folder was when
// they were looked up.
struct FolderNames {
  std::filesystem::file_time_type changed{};
  std::map<std::string, std::string> files;  // name -> its file, "" none
};
std::map<std::string, FolderNames> g_folders;

// The path of a file named relative to the data folder; empty for a name
// that is absolute or climbs out of it.
std::string DataPath(const char* file) {
  if (!file || !*file) return {};
  std::string name(file);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name[0] == '/') return {};
  size_t start = 0;
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) return {};
    start = end + 1;
  }
  return Settings().dataFolder + "/" + name;
}

IniDocument ReadGroupPictures() {
  IniDocument doc;
  if (auto text = ReadWholeFile(DataPath(kGroupPictures))) doc.Parse(*text);
  return doc;
}

}  // namespace

namespace {

// The picture of a file at a size from the cache (read and kept when it is
// not there yet); the caller holds the lock.
const HostPicture* CachedPicture(const std::string& path, int width, int height, bool anyKind) {
  for (auto it = g_cache.begin(); it != g_cache.end(); ++it)
    if (it->width == width && it->height == height && it->file == path) {
      g_cache.splice(g_cache.begin(), g_cache, it);
      return g_cache.front().image.Empty() ? nullptr : &g_cache.front();
    }
  platform::Image source = anyKind ? platform::LoadPicture(path) : platform::Image::LoadPng(path);
  ++g_reads;
  // A file that cannot be read is remembered too: it is not read at every paint.
  HostPicture picture{path, width, height, source.Empty() ? platform::Image() : platform::Image(width, height)};
  if (!source.Empty()) {
    platform::Canvas canvas(picture.image);
    canvas.DrawImage(source, RECT{0, 0, width, height});
    canvas.Flush();
  }
  g_cache.push_front(std::move(picture));
  if (g_cache.size() > kCachePlaces) g_cache.pop_back();
  return g_cache.front().image.Empty() ? nullptr : &g_cache.front();
}

bool SizeTaken(int width, int height) { return width > 0 && height > 0 && width <= 4096 && height <= 4096; }

}  // namespace

const HostPicture* HostImageCacheGet(const char* file, int width, int height) {
  if (!file || !*file || !SizeTaken(width, height)) return nullptr;
  // Kept by path: another data folder's file of that name is another picture.
  const std::string path = DataPath(file);
  if (path.empty()) return nullptr;
  std::lock_guard lock(g_mutex);
  return CachedPicture(path, width, height, false);
}

const HostPicture* HostImageCacheGetNamed(const char* folder, const char* name, int width, int height) {
  if (!name || !*name || !SizeTaken(width, height)) return nullptr;
  // The name is a product's (its symbol): it never leads to another folder.
  // Module texts are in its code page; the file system's names in UTF-8.
  const std::string plain = ConvertText(trubek::kMazovia, trubek::kUtf8, name);
  if (plain.empty() || plain == "." || plain == ".." || plain.find_first_of("/\\") != std::string::npos) return nullptr;
  std::string base = folder ? ConvertText(trubek::kMazovia, trubek::kUtf8, folder) : "";
  std::replace(base.begin(), base.end(), '\\', '/');
  if (base.empty()) base = Settings().dataFolder;
  else if (base[0] != '/') base = Settings().dataFolder + "/" + base;
  if (base.back() != '/') base += '/';
  std::lock_guard lock(g_mutex);
  // Which file a name finds is kept per folder until the folder changes
  // (a picture put in or taken out), so a paint looks the folder up once.
  std::error_code ec;
  const auto changed = std::filesystem::last_write_time(base, ec);
  if (ec) return nullptr;
  FolderNames& folderNames = g_folders[base];
  if (folderNames.changed != changed || folderNames.files.size() > kCachePlaces * 10) {
    folderNames.changed = changed;
    folderNames.files.clear();
  }
  auto found = folderNames.files.find(plain);
  if (found == folderNames.files.end()) {
    std::string file;
    for (const char* extension : {"", ".jpg", ".jpeg", ".png", ".bmp", ".JPG", ".JPEG", ".PNG", ".BMP"}) {
      const std::string path = base + plain + extension;
      if (std::filesystem::is_regular_file(path, ec)) {
        file = path;
        break;
      }
    }
    found = folderNames.files.emplace(plain, file).first;
  }
  return found->second.empty() ? nullptr : CachedPicture(found->second, width, height, true);
}

void HostDrawPicture(platform::Canvas* canvas, const HostPicture* picture, const RECT* area) {
  if (!canvas || !picture || !area) return;
  if (area->right - area->left == picture->width && area->bottom - area->top == picture->height)
    canvas->DrawImage(picture->image, area->left, area->top);
  else
    canvas->DrawImage(picture->image, *area);
}

const char* HostGroupPictureFile(int group) {
  std::lock_guard lock(g_mutex);
  g_groupFile.clear();
  if (group < 0 || group >= 450) return "";
  if (auto value = ReadGroupPictures().Get(kPictureSection, std::to_string(group))) g_groupFile = *value;
  return g_groupFile.c_str();
}

int HostTestSetGroupPicture(int group, const char* file) {
  if (group < 0 || group >= 450) return -1;
  std::lock_guard lock(g_mutex);
  IniDocument doc = ReadGroupPictures();
  if (file && *file)
    doc.Set(kPictureSection, std::to_string(group), file);
  else
    doc.Remove(kPictureSection, std::to_string(group));
  const std::string path = DataPath(kGroupPictures);
  std::error_code ec;
  std::filesystem::create_directories(Settings().dataFolder + "/GRUPY", ec);
  return ReplaceFile(path, doc.Text()) ? 0 : -1;
}

int HostTestImageCacheReads(int) { return g_reads.load(); }

namespace {
ControlState* ControlOfTop(int controlId) {
  auto* d = reinterpret_cast<RunningDialog*>(HostCurrentDialog(0));
  return d ? d->Find(controlId) : nullptr;
}
}  // namespace

uint32_t HostControlColour(int controlId) {
  const ControlState* c = ControlOfTop(controlId);
  return c ? c->colour : kNoColour;
}

int HostFocusedControl() {
  auto* d = reinterpret_cast<RunningDialog*>(HostCurrentDialog(0));
  if (!d || d->focus < 0 || static_cast<size_t>(d->focus) >= d->controls.size()) return 0;
  return d->controls[static_cast<size_t>(d->focus)].source->id;
}

int HostControlState(int controlId) {
  const ControlState* c = ControlOfTop(controlId);
  return c ? static_cast<int>(c->state) : -1;
}

}  // namespace lodrik
