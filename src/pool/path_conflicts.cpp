#include "pool/path_conflicts.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "names/output_key.h"
#include "util/path.h"

namespace zarvok {
namespace {

// FNV-1a, taken one byte at a time: the hashes of every directory of a path
// come out of one pass over it, so a deep path costs its length, not more.
constexpr std::uint64_t kOffsetBasis = 14695981039346656037ULL;
constexpr std::uint64_t kPrime = 1099511628211ULL;

// The mark that an entry with a short-name shape leaves on the folder of
// hash `folder`: the hash of the folder's key with "/" and a NUL, which no
// path holds.
std::size_t ShortNameMark(std::size_t folder) {
  const std::uint64_t slash = (static_cast<std::uint64_t>(folder) ^ '/') * kPrime;
  return static_cast<std::size_t>(slash * kPrime);
}

// True when `hashes` end with the mark of their folder (the hash before).
bool EndsWithShortNameMark(const std::vector<std::size_t>& hashes) {
  return kWindowsFileNames && hashes.size() >= 3 &&
         hashes.back() == ShortNameMark(hashes[hashes.size() - 2]);
}

// The hash of `key` first, then those of each of its directories (on
// Windows the root's, that of "", first of them).
std::vector<std::size_t> PathHashes(const std::string& key) {
  std::vector<std::size_t> hashes(1);
  std::uint64_t hash = kOffsetBasis;
  if (kWindowsFileNames) hashes.push_back(static_cast<std::size_t>(hash));
  for (const char c : key) {
    if (c == '/') hashes.push_back(static_cast<std::size_t>(hash));
    hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
  }
  hashes.front() = static_cast<std::size_t>(hash);
  return hashes;
}

std::size_t Latest(const std::unordered_map<std::size_t, std::size_t>& last, std::size_t hash) {
  const auto found = last.find(hash);
  return found == last.end() ? 0 : found->second;
}

void Forget(std::unordered_map<std::size_t, std::size_t>& last, std::size_t hash,
            std::size_t index) {
  const auto found = last.find(hash);
  if (found != last.end() && found->second == index) last.erase(found);
}

}  // namespace

std::vector<std::size_t> PathConflicts::Hashes(std::string_view output_name) {
  std::vector<std::size_t> hashes = PathHashes(OutputKey(output_name));
  if (kWindowsFileNames && HasShortNameShape(output_name)) {
    hashes.push_back(ShortNameMark(hashes.back()));
  }
  return hashes;
}

std::size_t PathConflicts::Folder(const std::vector<std::size_t>& hashes) {
  const std::size_t directories_end = hashes.size() - (EndsWithShortNameMark(hashes) ? 1 : 0);
  return directories_end >= 2 ? hashes[directories_end - 1]
                              : static_cast<std::size_t>(kOffsetBasis);
}

std::size_t PathConflicts::Add(std::size_t index, const std::vector<std::size_t>& hashes) {
  const std::size_t file = hashes.front();
  const bool short_name = EndsWithShortNameMark(hashes);
  const std::size_t directories_end = hashes.size() - (short_name ? 1 : 0);
  std::size_t after = std::max(Latest(last_file_, file), Latest(last_below_, file));
  for (std::size_t i = 1; i < directories_end; ++i) {
    after = std::max(after, Latest(last_file_, hashes[i]));
  }
  if (kWindowsFileNames) {
    const std::size_t folder = hashes[directories_end - 1];
    after = std::max(after, Latest(last_file_, ShortNameMark(folder)));
    if (short_name) after = std::max(after, Latest(last_below_, folder));
  }
  last_file_[file] = index;
  for (std::size_t i = 1; i < directories_end; ++i) last_below_[hashes[i]] = index;
  if (short_name) last_file_[hashes.back()] = index;
  return after;
}

void PathConflicts::Remove(std::size_t index, const std::vector<std::size_t>& hashes) {
  const bool short_name = EndsWithShortNameMark(hashes);
  const std::size_t directories_end = hashes.size() - (short_name ? 1 : 0);
  Forget(last_file_, hashes.front(), index);
  for (std::size_t i = 1; i < directories_end; ++i) Forget(last_below_, hashes[i], index);
  if (short_name) Forget(last_file_, hashes.back(), index);
}

}  // namespace zarvok
