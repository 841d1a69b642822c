// Holding a run of the binary mid-archive without a clock, to change its
// archive under it: its standard error goes to a pipe that is read only
// after the change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "samplekit/zip_writer.h"

namespace zarvok::testing {

// Adds entries with unsafe names whose lines hold the run: their names
// together are more than the pool keeps of names (8 MiB) until their lines
// are out, so nothing behind them is taken before the pipe lets the lines
// go, and two of their lines fill that pipe. The first entry to be written
// stands about 13 MB into the archive.
inline void AddEntriesThatHoldTheRun(samplekit::ZipWriter* zip,
                                     const std::vector<std::uint8_t>& bytes) {
  constexpr int kHoldingNames = 400;
  constexpr std::size_t kHoldingNameLength = 30000;
  for (int i = 0; i < kHoldingNames; ++i) {
    zip->Add("../" + std::to_string(i) + std::string(kHoldingNameLength, 'a'), bytes);
  }
}

// The audio bytes of each sound behind the holding entries: the hold does not
// depend on them, so a hundred make some 5 MB.
inline constexpr std::uint32_t kShrinkingSound = 50'000;

// A shell script that runs "$0" "$@" with its standard error in a pipe,
// takes the first line, cuts `archive` to `cut` bytes, and only then lets
// the rest of the lines through to its own standard error.
inline std::string CutWhileHeldScript(const std::string& archive, std::size_t cut) {
  return "mkfifo errors; \"$0\" \"$@\" 2>errors & tool=$!; exec 3<errors; "
         "IFS= read -r first <&3; truncate -s " +
         std::to_string(cut) + " " + archive +
         "; printf '%s\\n' \"$first\" >&2; cat <&3 >&2; wait $tool";
}

}  // namespace zarvok::testing
