// The names of this process's temporary files, and the removal of those
// that killed runs left behind. A name is ".zarvok-PID-START-PLACE-N.part":
// the process id, its start time, a tag of where those two are meant and a
// counter. On Linux the start time is in clock ticks since boot and the
// place is the boot and the process id namespace; on Windows the start is
// the process's creation time and the place the computer's name and the
// time its process ids began (the boot, or under Wine the server's start:
// two prefixes give the same ids to different processes).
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

// The leftover rule, one for every system: a file of `maker` is stale to the
// process `own` only when both were made in one known place and no live
// process can be the maker: `own`'s id under another start time, or an id
// whose process `process_is_gone` says is gone.
bool MakerIsGone(const TemporaryMaker& maker, const TemporaryMaker& own,
                 bool (*process_is_gone)(const TemporaryMaker&));

// True when `name` is a temporary file's whose maker is gone, by the rule
// above, to this process.
bool IsStaleTemporaryName(std::string_view name);

// What each system gives the rule:
// This process as the maker of its files, worked out once per run; place 0
// when where its ids are meant cannot be told.
TemporaryMaker ThisProcessAsMaker();
// True only when no live process has the id `maker.pid` with the start
// `maker.start`; a process that may not be looked at is taken as live.
bool ProcessIsGone(const TemporaryMaker& maker);

// Removes from the directory, once per directory in the run, the temporary
// files of runs that are over: names of exactly the form above, regular
// files (of this user, on POSIX; that no one holds open for writing, on
// Windows) made in this place, whose process is gone or whose process id
// now belongs to a later process. Never a link nor what it leads to, a file
// of this process or one of a live run.
#ifdef _WIN32
// `directory` a handle (a HANDLE) open on the directory at `path`, in UTF-8.
void RemoveStaleTemporaries(void* directory, const std::string& path);
#else
void RemoveStaleTemporaries(int directory);  // a handle
#endif

}  // namespace zarvok
