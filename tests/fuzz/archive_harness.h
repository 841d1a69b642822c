// Runs one arbitrary input through the extractor, writing and then listing,
// with an in-memory disk, and aborts when a promise breaks: output outside the
// root, a sound file of the wrong length, a listing that does not name the
// sounds that writing wrote. Reads outside the input are left to the
// sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvok::fuzz {

// How many sound files the input gave (written, and listed alike).
std::uint64_t RunArchiveInput(const std::uint8_t* data, std::size_t size);

}  // namespace zarvok::fuzz
