// The host folder index: folders listed once, kept current by inotify notices, listed
// afresh wherever the notices cannot be trusted.
#include "platform/machine/HostFolderIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/core/Cp1252.h"

namespace {

// The changes to a folder's names, and the end of the folder itself.
constexpr std::uint32_t kNoticeMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

// File systems whose notices report every change to a folder, whoever makes it. On the
// others (network and user-space file systems) a change made elsewhere may go unreported.
bool NoticesAreComplete(int folder) {
  struct statfs info {};
  if (::fstatfs(folder, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// Every name in the open folder `fd` (which it closes) but "." and "..", passed to
// `take`; false when the folder cannot be read.
template <typename Take>
bool ReadNames(int fd, Take take) {
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const char* n = entry->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    take(std::string(n));
  }
  const bool complete = errno == 0;
  ::closedir(dir);
  return complete;
}

// Counts the forks of this process, as seen in each child: an index whose notices were
// opened under another count is its parent's.
std::atomic<unsigned> forks{0};

unsigned ForkCount() {
  static const bool counting = ::pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1); }) == 0;
  return counting ? forks.load() : static_cast<unsigned>(::getpid());
}

}  // namespace

void HostFolderIndex::Folder::Add(const std::string& name) {
  std::vector<std::string>& spellings = names[AnsiUpperCase(name)];
  auto at = std::lower_bound(spellings.begin(), spellings.end(), name);
  if (at == spellings.end() || *at != name) spellings.insert(at, name);
}

void HostFolderIndex::Folder::Remove(const std::string& name) {
  auto group = names.find(AnsiUpperCase(name));
  if (group == names.end()) return;
  std::vector<std::string>& spellings = group->second;
  spellings.erase(std::remove(spellings.begin(), spellings.end(), name), spellings.end());
  if (spellings.empty()) names.erase(group);
}

void HostFolderIndex::Folder::MovedAway(const std::string& name) {
  std::vector<std::string>& spellings = movedAway[AnsiUpperCase(name)];
  if (std::find(spellings.begin(), spellings.end(), name) == spellings.end()) spellings.push_back(name);
}

HostFolderIndex::HostFolderIndex(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
  ForkCount();  // counts from now on
}

HostFolderIndex::~HostFolderIndex() {
  if (notices_ >= 0) ::close(notices_);  // closing ends every watch of this process's own
}

std::size_t HostFolderIndex::IndexedFolders() const {
  std::lock_guard lock(mutex_);
  return folders_.size();
}

// Forgets every folder; the notices are opened again by the next lookup.
void HostFolderIndex::Reset() {
  // Only closed, never told to drop its watches: after a fork the descriptor is shared
  // with the parent, whose watches these are.
  if (notices_ >= 0) ::close(notices_);
  notices_ = -1;
  folders_.clear();
  byWatch_.clear();
  order_.clear();
}

// True when the notices are open in this process (opening them if need be).
bool HostFolderIndex::Ready() {
  const unsigned self = ForkCount();
  if (notices_ >= 0 && owner_ == self) return true;
  // A forked child must not read its parent's notices (each notice is read once, so the
  // parent would miss it): it starts afresh.
  Reset();
  notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  owner_ = self;
  return notices_ >= 0;
}

void HostFolderIndex::Forget(int watch) {
  auto it = byWatch_.find(watch);
  if (it == byWatch_.end()) return;
  folders_.erase(it->second);
  byWatch_.erase(it);
}

// Applies every notice queued so far to the folders it concerns.
void HostFolderIndex::ReadNotices() {
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t length = ::read(notices_, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length < 0 && errno == EAGAIN) return;
    if (length <= 0) {
      Reset();  // the notices are unreadable: trust none of the folders
      return;
    }
    for (ssize_t at = 0; at < length;) {
      const auto* notice = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + notice->len);
      if (notice->mask & IN_Q_OVERFLOW) {
        Reset();  // notices were lost: every folder is listed again
        return;
      }
      auto watched = byWatch_.find(notice->wd);
      if (watched == byWatch_.end()) continue;  // a folder already forgotten
      if (notice->mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
        Forget(notice->wd);
        continue;
      }
      Folder& folder = folders_[watched->second];
      const std::string name(notice->name);
      if (notice->mask & (IN_CREATE | IN_MOVED_TO)) folder.Add(name);
      if (notice->mask & (IN_DELETE | IN_MOVED_FROM)) folder.Remove(name);
      if (notice->mask & IN_MOVED_FROM) folder.MovedAway(name);
    }
  }
}

std::optional<std::string> HostFolderIndex::Spelling(const std::filesystem::path& folder,
                                                     std::string_view name, bool fresh) {
  std::lock_guard lock(mutex_);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  const FolderKey key{info.st_dev, info.st_ino};
  if (Ready()) {
    ReadNotices();
    auto it = folders_.find(key);
    if (it != folders_.end() && fresh) {
      if (notices_ >= 0) ::inotify_rm_watch(notices_, it->second.watch);
      Forget(it->second.watch);
      it = folders_.end();
    }
    if (it != folders_.end()) {
      Folder& indexed = it->second;
      const std::string folded = AnsiUpperCase(name);
      // Names moved away since this folded name was last looked up: the notices read so
      // far are applied, so whichever of them exists now is there (a later change to it
      // is queued and applied after).
      if (auto moved = indexed.movedAway.find(folded); moved != indexed.movedAway.end()) {
        for (const std::string& spelling : moved->second) {
          struct stat entry {};
          if (::lstat((folder / spelling).c_str(), &entry) == 0) indexed.Add(spelling);
        }
        indexed.movedAway.erase(moved);
      }
      auto group = indexed.names.find(folded);
      if (group == indexed.names.end()) return std::nullopt;
      return group->second.front();
    }
  }
  return ListAndIndex(folder, key, name);
}

// Lists `folder` for `name`, and indexes it when its notices can be trusted.
std::optional<std::string> HostFolderIndex::ListAndIndex(const std::filesystem::path& folder,
                                                         const FolderKey& key, std::string_view name) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  // The watch is put on the folder held open (through its /proc link), so the notices,
  // the listing and the key are all of the same folder even if its path changes meanwhile.
  int watch = -1;
  if (notices_ >= 0 && ::fstat(fd, &info) == 0 && info.st_dev == key.device &&
      info.st_ino == key.inode && NoticesAreComplete(fd)) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    watch = ::inotify_add_watch(notices_, link.c_str(), kNoticeMask);
  }
  // Every change after the watch was set is queued and is applied after this listing,
  // whether the listing saw it or not; a name's last notice decides whether it is there.
  Folder listed;
  listed.watch = watch;
  const std::string folded = AnsiUpperCase(name);
  if (!ReadNames(fd, [&](std::string entry) { listed.Add(entry); })) {
    if (watch >= 0) ::inotify_rm_watch(notices_, watch);
    Forget(watch);
    return std::nullopt;
  }
  std::optional<std::string> spelling;
  if (auto group = listed.names.find(folded); group != listed.names.end()) spelling = group->second.front();
  if (watch < 0) return spelling;

  Forget(watch);  // a watch number the folder may still hold from before
  folders_[key] = std::move(listed);
  byWatch_[watch] = key;
  order_.push_back(watch);
  while (folders_.size() > capacity_ && !order_.empty()) {
    const int oldest = order_.front();
    order_.pop_front();
    if (byWatch_.count(oldest) == 0) continue;
    ::inotify_rm_watch(notices_, oldest);
    Forget(oldest);
  }
  if (order_.size() > 2 * capacity_) {
    std::erase_if(order_, [&](int w) { return byWatch_.count(w) == 0; });
  }
  return spelling;
}
