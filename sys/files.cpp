/*
 * Maps game paths, with backslashes and any letter case, to names on disk, and builds opening,
 * testing, renaming and replacing files on that. Calls that take a game path run it through
 * sysResolveGamePath, which turns to the folder listings behind sysFindEntryIgnoreCase when the
 * exact spelling is missing. sysReplaceFile writes a full copy beside the target and renames it
 * over, so a failure up to the rename leaves the old file whole. Three file-wide settings steer
 * flushing, the rename method and a hook that runs just before that rename.
 */
#include "sys/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sys/directory.h"

namespace {

std::string Join(const std::string& dir, const std::string& name) {
  // No slash is added here, or a relative path would turn into one from the root.
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string sysResolveGamePath(const std::string& utf8Path) {
  std::string path = utf8Path;
  std::replace(path.begin(), path.end(), '\\', '/');
  // An exact match skips the walk, so it wins over entries that differ in case.
  if (path.empty() || PathExists(path)) return path;

  // Walk the components; once one is missing the rest stay as written.
  std::string resolved = path[0] == '/' ? "/" : "";
  bool missing = false;
  size_t start = 0;
  // For "Misc/a.qzl" (10 characters) start goes 0, 5, 11 and the loop ends; if the disk has
  // "MISC", the second lookup already searches there.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string candidate = Join(resolved, component);
    // "." and ".." are kept as written, since the listings leave them out.
    if (!missing && component != "." && component != ".." && !PathExists(candidate)) {
      const std::string actual = sysFindEntryIgnoreCase(resolved, component);
      if (actual.empty()) missing = true;
      else candidate = Join(resolved, actual);
    }
    resolved = candidate;
  }
  return resolved;
}

FILE* sysOpenFile(const std::string& utf8Path, const char* mode) {
  if (utf8Path.empty()) return nullptr;
  FILE* file = std::fopen(sysResolveGamePath(utf8Path).c_str(), mode);
  if (!file) return nullptr;
  struct stat st;
  // Opening a folder for reading can succeed in fopen, so it is turned away here.
  if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

int64_t sysReadFileAt(FILE* file, int64_t offset, void* buffer, size_t size) {
  if (!file || offset < 0) return -1;
  size_t done = 0;
  while (done < size) {
    // pread takes its own offset and leaves the file's position alone. It may return less than
    // asked, hence the loop; at the end of the file the count is simply short.
    const ssize_t got = pread(fileno(file), static_cast<char*>(buffer) + done, size - done,
                              static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

bool sysIsFile(const std::string& utf8Path) {
  if (utf8Path.empty()) return false;
  struct stat st;
  return stat(sysResolveGamePath(utf8Path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool sysPathTaken(const std::string& utf8Path) {
  if (utf8Path.empty()) return false;
  struct stat st;
  // lstat does not follow links, so a dangling link counts as taken. So does a path that cannot be
  // looked at, say for lack of permission.
  return lstat(sysResolveGamePath(utf8Path).c_str(), &st) == 0 || errno != ENOENT;
}

bool sysCanWriteFile(const std::string& utf8Path) {
  if (utf8Path.empty()) return false;
  const std::string host = sysResolveGamePath(utf8Path);
  struct stat st;
  if (stat(host.c_str(), &st) == 0) return S_ISREG(st.st_mode) && access(host.c_str(), W_OK) == 0;
  // A new file needs its folder to exist already and to allow both writing and searching.
  const size_t slash = host.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string sysAbsolutePath(const std::string& hostPath) {
  if (!hostPath.empty() && hostPath[0] == '/') return hostPath;
  // The path is only joined to the current folder; "." and ".." parts stay in it.
  char* cwd = getcwd(nullptr, 0);  // sized to fit, however deep the folder
  if (!cwd) return hostPath;
  std::string out = cwd;
  std::free(cwd);
  return hostPath.empty() ? out : Join(out, hostPath);
}

namespace {

void (*g_replaceHook)(const std::string&) = nullptr;
bool g_replaceSync = true;
bool g_renameNoReplace = true;

std::string Reason(const char* step, const std::string& path) {
  // Reads errno, so call it before any close or unlink that could change it.
  return std::string(step) + " " + path + ": " + std::strerror(errno);
}

// Makes every missing folder of a host path's parent.
bool MakeParents(const std::string& host, std::string& error) {
  // Starting at 1 skips a root slash, and the last component is not made: "a/b/c.dat" makes "a",
  // then "a/b".
  for (size_t slash = host.find('/', 1); slash != std::string::npos; slash = host.find('/', slash + 1)) {
    const std::string dir = host.substr(0, slash);
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) continue;
    // EEXIST means the folder appeared since the stat, which is as good as making it.
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
      error = Reason("cannot make", dir);
      return false;
    }
  }
  return true;
}

bool SyncFolder(const std::string& host) {
  if (!g_replaceSync) return true;
  const size_t slash = host.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  // Flushing the folder puts its changed names on the disk; the file's own fsync does not cover
  // them.
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

}  // namespace

void sysSetReplaceFileHook(void (*hook)(const std::string& copyPath)) { g_replaceHook = hook; }

void sysSetReplaceFileSync(bool sync) { g_replaceSync = sync; }

void sysSetRenameNoReplace(bool use) { g_renameNoReplace = use; }

bool sysRenameFileNoReplace(const std::string& utf8From, const std::string& utf8To, bool& exists, std::string& error) {
  exists = false;
  error.clear();
  const std::string from = sysResolveGamePath(utf8From);
  const std::string to = sysResolveGamePath(utf8To);
  // The kernel renames without replacing in one step, on file systems with
  // or without hard links. Where the kernel (ENOSYS) or the file system
  // (EINVAL) cannot, a hard link does the same in two steps.
  if (g_renameNoReplace) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      SyncFolder(to);
      return true;
    }
    // Other errors, a taken name among them, are final; just these two fall through to the link.
    if (errno != EINVAL && errno != ENOSYS) {
      exists = errno == EEXIST;
      error = Reason("cannot rename to", to);
      return false;
    }
  }
  // A hard link fails when the new name is taken, so nothing is overwritten;
  // then the old name goes.
  if (link(from.c_str(), to.c_str()) != 0) {
    exists = errno == EEXIST;
    error = Reason("cannot link", to);
    return false;
  }
  if (unlink(from.c_str()) != 0) {
    error = Reason("cannot remove", from);
    // Takes the new name back, so a failed move does not leave the file under both names.
    unlink(to.c_str());
    return false;
  }
  SyncFolder(to);
  return true;
}

bool sysReplaceFile(const std::string& utf8Path, const void* data, size_t size, std::string& error) {
  error.clear();
  if (utf8Path.empty()) {
    error = "no file name";
    return false;
  }
  const std::string host = sysResolveGamePath(utf8Path);
  struct stat st;
  if (stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = host + " is not a regular file";
    return false;
  }
  if (!MakeParents(host, error)) return false;
  // In the same folder, so the rename stays within one file system and swaps the file in one step.
  const std::string copy = host + ".tmp";
  const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = Reason("cannot create", copy);
    return false;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write may take part of the data; the loop goes on from there, and a failure removes the
    // copy.
    if (n <= 0) {
      error = Reason("cannot write", copy);
      close(fd);
      unlink(copy.c_str());
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the real name on an
  // incomplete file.
  if (g_replaceSync && fsync(fd) != 0) {
    error = Reason("cannot flush", copy);
    close(fd);
    unlink(copy.c_str());
    return false;
  }
  close(fd);
  // At this point the copy is complete and the old file, if there was one, still has its name.
  if (g_replaceHook) g_replaceHook(copy);
  if (rename(copy.c_str(), host.c_str()) != 0) {
    error = Reason("cannot rename", copy);
    unlink(copy.c_str());
    return false;
  }
  // The rename is only durable once the folder is on the disk too.
  SyncFolder(host);
  return true;
}
