// Which earlier entry a later one must wait for so that every -j leaves the
// files of -j 1: two entries whose output paths are one file (the later
// file must be the one left), or a file and a directory of one name (the
// earlier decides which one is made, and the later fails as at -j 1).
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
  // Entry `index` (rising from call to call) writes `output_name`. Returns
  // the latest earlier entry still held whose output path is the same, lies
  // below it as a directory, or holds it as a directory; 0 when none.
  std::size_t Add(std::size_t index, std::string_view output_name);
  // The same with the hashes of Hashes(output_name), which need no lock.
  std::size_t Add(std::size_t index, std::vector<std::size_t> hashes);

  // What Add keeps of `output_name`: its path's hash, then its directories'.
  static std::vector<std::size_t> Hashes(std::string_view output_name);

  // What the entry `index` (added before) keeps here, in bytes.
  std::size_t HeldBytes(std::size_t index) const;

  // Entry `index` is done and its lines are out: no later one waits for it.
  void Remove(std::size_t index);

 private:
  // Latest entry with the output path of this hash.
  std::unordered_map<std::size_t, std::size_t> last_file_;
  // Latest entry whose output path lies below the directory of this hash.
  std::unordered_map<std::size_t, std::size_t> last_below_;
  // For each held entry: its path's hash, then its directories' hashes.
  std::unordered_map<std::size_t, std::vector<std::size_t>> held_;
};

}  // namespace zarvok
