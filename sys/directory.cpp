#include "sys/directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "sys/files.h"

namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Folded(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = FoldAscii(c);
  return out;
}

bool LessIgnoreCase(const std::string& a, const std::string& b) {
  const std::string fa = Folded(a), fb = Folded(b);
  return fa != fb ? fa < fb : a < b;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// One folder's entries, with what identifies the folder's state when it was
// read: by folded name for path resolution, and every name in search order
// (names that differ only in case included) for searches.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec ctime{};
  timespec readAt{};
  std::unordered_map<std::string, std::string> byFolded;
  std::vector<std::string> sorted;
};

std::mutex g_cacheLock;
std::unordered_map<std::string, Listing> g_cache;
constexpr size_t kMaxCachedFolders = 1024;

// A listing is only trusted while the folder is unchanged, and only when it
// was read well after the folder's last change: timestamps are coarse (a
// clock tick, or whole seconds on some file systems), so an entry added in
// the tick the listing was read in would otherwise stay hidden. The status
// time counts too, since a copy tool may put the modification time back.
bool IsFresh(const Listing& listing, const struct stat& st) {
  if (listing.dev != st.st_dev || listing.ino != st.st_ino) return false;
  if (!SameTime(listing.mtime, st.st_mtim) || !SameTime(listing.ctime, st.st_ctim)) return false;
  return listing.readAt.tv_sec > std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) + 1;
}

void ReadListing(const std::string& path, const struct stat& st, Listing& listing) {
  listing = Listing();
  listing.dev = st.st_dev;
  listing.ino = st.st_ino;
  listing.mtime = st.st_mtim;
  listing.ctime = st.st_ctim;
  clock_gettime(CLOCK_REALTIME, &listing.readAt);
  DIR* dir = opendir(path.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing.sorted.push_back(name);
    // Of names that differ only in case, the smallest wins, whatever order
    // the folder hands them out in.
    auto [it, inserted] = listing.byFolded.emplace(Folded(name), name);
    if (!inserted && name < it->second) it->second = name;
  }
  closedir(dir);
  std::sort(listing.sorted.begin(), listing.sorted.end(), LessIgnoreCase);
}

// The folder's listing, read again when it is missing or stale; null when
// path is not a folder. Call with g_cacheLock held.
const Listing* CurrentListing(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto it = g_cache.find(path);
  if (it == g_cache.end()) {
    if (g_cache.size() >= kMaxCachedFolders) g_cache.clear();
    it = g_cache.emplace(path, Listing()).first;
    ReadListing(path, st, it->second);
  } else if (!IsFresh(it->second, st)) {
    ReadListing(path, st, it->second);
  }
  return &it->second;
}

bool GlobMatch(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool sysWildcardMatch(const std::string& pattern, const std::string& name) {
  const size_t n = pattern.size();
  // A pattern ending in a bare "." asks for names without an extension (the
  // way folders are listed), never for names that end in a dot.
  if (n >= 1 && pattern[n - 1] == '.') {
    if (name.find('.') != std::string::npos) return false;
    return GlobMatch(pattern.substr(0, n - 1), name);
  }
  if (GlobMatch(pattern, name)) return true;
  return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && name.find('.') == std::string::npos &&
         GlobMatch(pattern.substr(0, n - 2), name);
}

std::string sysFindEntryIgnoreCase(const std::string& dir, const std::string& name) {
  std::lock_guard<std::mutex> hold(g_cacheLock);
  const Listing* listing = CurrentListing(dir.empty() ? "." : dir);
  if (!listing) return std::string();
  auto found = listing->byFolded.find(Folded(name));
  return found == listing->byFolded.end() ? std::string() : found->second;
}

bool sysFindFiles(const std::string& utf8Pattern, std::vector<std::string>& names) {
  std::string pattern = utf8Pattern;
  std::replace(pattern.begin(), pattern.end(), '\\', '/');
  const size_t slash = pattern.rfind('/');
  std::string dir = ".";
  std::string leaf = pattern;
  if (slash != std::string::npos) {
    dir = slash == 0 ? std::string("/") : sysResolveGamePath(pattern.substr(0, slash));
    leaf = pattern.substr(slash + 1);
  }
  // Listing a folder costs a read of it per pattern, and the hub asks for six
  // patterns per contact in one folder: the shared listing serves them all
  // while the folder stays unchanged.
  std::lock_guard<std::mutex> hold(g_cacheLock);
  const Listing* listing = CurrentListing(dir);
  if (!listing) return false;
  const size_t first = names.size();
  for (const std::string& name : listing->sorted)
    if (sysWildcardMatch(leaf, name)) names.push_back(name);
  return names.size() > first;
}
