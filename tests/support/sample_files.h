// Sound entries and the sample archive's files, as the end-to-end tests build
// and check them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zarvok::testing {

// A sound entry (22050 Hz) whose audio is `length` bytes of `fill`.
std::vector<std::uint8_t> FilledSound(std::uint8_t channels, std::uint32_t length,
                                      std::uint8_t fill);

// Entry names that Windows refuses and Linux writes as they are: characters
// that Windows forbids, components ending in a dot or a space, a stream name,
// device names.
std::vector<std::string> NamesOnlyWindowsRefuses();

// The sample archive's files, as stored entries, below `dir`: the text entry
// and every sound entry in its directory.
void WriteSampleTree(const std::filesystem::path& dir);

// Expects below `root` exactly the sample sounds and `others`, and each
// sample sound to hold byte for byte what the tool writes for it.
void ExpectSampleSoundsBelow(const std::filesystem::path& root,
                             std::vector<std::string> others = {});

}  // namespace zarvok::testing
