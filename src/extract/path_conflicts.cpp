#include "extract/path_conflicts.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "extract/output_key.h"

namespace zarvok {
namespace {

// FNV-1a, taken one byte at a time: the hashes of every directory of a path
// come out of one pass over it, so a deep path costs its length, not more.
constexpr std::uint64_t kOffsetBasis = 14695981039346656037ULL;
constexpr std::uint64_t kPrime = 1099511628211ULL;

// The hash of `key` first, then those of each of its directories.
std::vector<std::size_t> PathHashes(const std::string& key) {
  std::vector<std::size_t> hashes(1);
  std::uint64_t hash = kOffsetBasis;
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
  return PathHashes(OutputKey(output_name));
}

std::size_t PathConflicts::Add(std::size_t index, const std::vector<std::size_t>& hashes) {
  const std::size_t file = hashes.front();
  std::size_t after = std::max(Latest(last_file_, file), Latest(last_below_, file));
  for (std::size_t i = 1; i < hashes.size(); ++i) {
    after = std::max(after, Latest(last_file_, hashes[i]));
  }
  last_file_[file] = index;
  for (std::size_t i = 1; i < hashes.size(); ++i) last_below_[hashes[i]] = index;
  return after;
}

void PathConflicts::Remove(std::size_t index, const std::vector<std::size_t>& hashes) {
  Forget(last_file_, hashes.front(), index);
  for (std::size_t i = 1; i < hashes.size(); ++i) Forget(last_below_, hashes[i], index);
}

}  // namespace zarvok
