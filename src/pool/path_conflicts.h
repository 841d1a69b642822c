// Which earlier entry a later one must wait for so that every -j leaves the
// files of -j 1: two entries whose output paths are one file (the later
// file must be the one left), or a file and a directory of one name (the
// earlier decides which one is made, and the later fails as at -j 1).
// On Windows, too, an entry whose name has the shape of a short (8.3) name
// and the other entries of its folder wait for each other in archive order:
// which file such a name reaches depends on what the folder holds already.
// Paths are compared as OutputKey spells them, kept as hashes: two paths
// that share a hash only wait more. Not locked itself: the pool calls it
// with its lock held.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarvok {

class PathConflicts {
 public:
  // What Add and Remove take of an output name: its path's hash, then its
  // directories' (on Windows the root's first, and for a short-name shape
  // its folder's mark last). Needs no lock; the caller keeps them from Add
  // to Remove.
  static std::vector<std::size_t> Hashes(std::string_view output_name);

  // The hash that `hashes` know their file's folder by, the root's for a
  // file there or for no hashes at all: two files of one folder, as
  // OutputKey spells it, have the same, which WorkQueue numbers folders by.
  static std::size_t Folder(const std::vector<std::size_t>& hashes);

  // What an entry's `hashes` hold here and on the entry, in bytes.
  static std::size_t HeldBytes(const std::vector<std::size_t>& hashes) {
    return hashes.size() * 3 * sizeof(std::size_t);
  }

  // Entry `index` (rising from call to call) writes the output name of
  // `hashes`. Returns the latest earlier entry still held whose output path
  // is the same, lies below it as a directory, or holds it as a directory;
  // 0 when none. On Windows also the latest entry of its folder that has a
  // short-name shape, and for such an entry the latest of its folder.
  std::size_t Add(std::size_t index, const std::vector<std::size_t>& hashes);

  // Entry `index`, added with `hashes`, is done and its lines are out: no
  // later one waits for it.
  void Remove(std::size_t index, const std::vector<std::size_t>& hashes);

 private:
  // Latest entry with the output path of this hash.
  std::unordered_map<std::size_t, std::size_t> last_file_;
  // Latest entry whose output path lies below the directory of this hash.
  std::unordered_map<std::size_t, std::size_t> last_below_;
};

}  // namespace zarvok
