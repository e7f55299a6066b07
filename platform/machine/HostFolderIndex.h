// HostFolderIndex: finds a file name in a host folder in any spelling (Windows-1252 case
// folding) without listing the folder every time.
//
// The machine folder maps each component of a Windows path to the host name that equals
// it case-insensitively. When no name with the exact spelling exists (every file about to
// be created), the folder's other spellings must be looked at; listing the folder for that
// costs time in proportion to the folder's size, so filling a folder of n files cost n^2.
//
// The index lists a folder once, keeps its names grouped by their folded form and keeps
// them current with the host's own change notices (inotify) for that folder: every create,
// delete and rename in it, by this process or any other, is queued by the kernel before
// the call that made it returns, and the queue is read before each answer. So an answer
// never misses a change that finished before the lookup began. Where the notices cannot
// be relied on, a listing answers instead:
//   - a folder on a file system whose notices may be incomplete (network, FUSE), and any
//     folder when no notices can be had (no inotify instance or watch left for the user),
//     is listed for every lookup, as without the index;
//   - when the notice queue overflowed, every folder is forgotten and listed again when
//     next looked at;
//   - a forked child starts an index of its own rather than read its parent's notices.
// Folders are known by device and inode, so a folder renamed or replaced by another of the
// same name is never mistaken for the one listed. A name moved away is looked for on the
// host before an answer about it, since an exchange of two names (renameat2) is noticed
// as two renames. At most `capacity` folders are indexed;
// the one indexed longest ago makes room for a new one.
//
// Thread-safe.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class HostFolderIndex {
 public:
  explicit HostFolderIndex(std::size_t capacity = 512);
  ~HostFolderIndex();
  HostFolderIndex(const HostFolderIndex&) = delete;
  HostFolderIndex& operator=(const HostFolderIndex&) = delete;

  // The name in `folder` that equals `name` case-insensitively, the first in byte order
  // when several do; nothing when none does or the folder cannot be listed. With `fresh`
  // the folder is listed now (and its index renewed), for a caller that found the answer
  // of the index gone by the time it used it.
  std::optional<std::string> Spelling(const std::filesystem::path& folder, std::string_view name,
                                      bool fresh = false);

  // The number of folders indexed now (for tests).
  std::size_t IndexedFolders() const;

 private:
  struct FolderKey {
    dev_t device;
    ino_t inode;
    bool operator<(const FolderKey& other) const {
      return device != other.device ? device < other.device : inode < other.inode;
    }
  };
  // The names of one folder, by folded name; each list in byte order.
  struct Folder {
    int watch = -1;
    std::unordered_map<std::string, std::vector<std::string>> names;
    // The names moved away since their folded name was last looked up, by folded name.
    // Two names exchanged in one call give the same notices as a rename there and back,
    // so a name moved away may still be there: the host is asked before an answer.
    std::unordered_map<std::string, std::vector<std::string>> movedAway;
    void Add(const std::string& name);
    void Remove(const std::string& name);
    void MovedAway(const std::string& name);
  };

  bool Ready();
  void Reset();
  void ReadNotices();
  void Forget(int watch);
  std::optional<std::string> ListAndIndex(const std::filesystem::path& folder, const FolderKey& key,
                                          std::string_view name);

  mutable std::mutex mutex_;
  std::size_t capacity_;
  int notices_ = -1;    // the inotify descriptor, or -1
  unsigned owner_ = 0;  // the fork count of the process that opened it
  std::map<FolderKey, Folder> folders_;
  std::unordered_map<int, FolderKey> byWatch_;
  std::deque<int> order_;  // watches in the order their folders were indexed
};
