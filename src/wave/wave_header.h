// The RIFF/WAVE header that takes the place of the private header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "wave/channel_profile.h"

namespace zarvok {

inline constexpr std::size_t kWaveHeaderSize = 2096;

using WaveHeader = std::array<std::uint8_t, kWaveHeaderSize>;

// (audio_length / AverageBytesPerSecond) * sample_rate in whole seconds,
// modulo 2^32; 0 when a second holds no whole byte.
std::uint32_t FrameCount(const ChannelProfile& profile, std::uint32_t audio_length,
                         std::uint32_t sample_rate);

// The header declaring `audio_length` bytes of Microsoft ADPCM audio; the RIFF
// size field receives `riff_size` as given.
WaveHeader BuildWaveHeader(const ChannelProfile& profile, std::uint32_t sample_rate,
                           std::uint32_t audio_length, std::uint32_t riff_size);

}  // namespace zarvok
