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

// One folder's entries by folded name, with what identifies the folder's
// state when it was read.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  timespec ctime{};
  timespec readAt{};
  std::unordered_map<std::string, std::string> byFolded;
};

std::mutex g_cacheLock;
std::unordered_map<std::string, Listing> g_cache;
constexpr size_t kMaxCachedFolders = 1024;

// A listing is only trusted while the folder is unchanged, and only when it
// was read well after the folder's last change: file systems with coarse
// timestamps could otherwise hide an entry added in the same tick.
bool IsFresh(const Listing& listing, const struct stat& st) {
  if (listing.dev != st.st_dev || listing.ino != st.st_ino) return false;
  if (!SameTime(listing.mtime, st.st_mtim) || !SameTime(listing.ctime, st.st_ctim)) return false;
  return listing.readAt.tv_sec > st.st_mtim.tv_sec + 1;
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
    // Of names that differ only in case, the smallest wins, whatever order
    // the folder hands them out in.
    auto [it, inserted] = listing.byFolded.emplace(Folded(name), name);
    if (!inserted && name < it->second) it->second = name;
  }
  closedir(dir);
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
  const std::string path = dir.empty() ? "." : dir;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  std::lock_guard<std::mutex> hold(g_cacheLock);
  auto it = g_cache.find(path);
  if (it == g_cache.end()) {
    if (g_cache.size() >= kMaxCachedFolders) g_cache.clear();
    it = g_cache.emplace(path, Listing()).first;
    ReadListing(path, st, it->second);
  } else if (!IsFresh(it->second, st)) {
    ReadListing(path, st, it->second);
  }
  auto found = it->second.byFolded.find(Folded(name));
  return found == it->second.byFolded.end() ? std::string() : found->second;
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
  std::vector<std::string> found;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && sysWildcardMatch(leaf, name)) found.push_back(name);
    }
    closedir(d);
  }
  std::sort(found.begin(), found.end(), LessIgnoreCase);
  names.insert(names.end(), found.begin(), found.end());
  return !found.empty();
}
