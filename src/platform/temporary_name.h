// The names of this process's temporary files, and the removal of those
// that killed runs left behind. A name is ".zarvok-PID-START-PLACE-N.part":
// the process id, its start time, a tag of where those two are meant and a
// counter. On Linux the start time is in clock ticks since boot and the
// place is the boot and the process id namespace; on Windows the start is
// the process's creation time and the place the computer's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvok {

// Who made a temporary file, as its name tells.
struct TemporaryMaker {
  std::uint64_t pid = 0;
  std::uint64_t start = 0;
  std::uint64_t place = 0;  // 0: unknown, and never judged stale
  bool operator==(const TemporaryMaker&) const = default;
};

// The name of the `counter`-th temporary file of `maker`.
std::string TemporaryNameOf(const TemporaryMaker& maker, std::uint64_t counter);

// The maker of a name of exactly that form, spelled as TemporaryNameOf
// spells it; nullopt for every other name.
std::optional<TemporaryMaker> MakerOfTemporaryName(std::string_view name);

// True when `name` could be a temporary file's (the prefix alone).
bool LooksTemporary(std::string_view name);

// A name no other process picks while this one lives.
std::string NextTemporaryName();

// Removes from the directory, once per directory in the run, the temporary
// files of runs that are over: names of exactly the form above, regular
// files (of this user, on POSIX) made in this place, whose process is gone
// or whose process id now belongs to a later process. Never a link, a file
// of this process or one of a live run.
#ifdef _WIN32
void RemoveStaleTemporaries(const std::string& directory);  // a path, in UTF-8
#else
void RemoveStaleTemporaries(int directory);  // a handle
#endif

}  // namespace zarvok
