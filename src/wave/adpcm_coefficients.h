// The predictor coefficients of Microsoft ADPCM: a block's predictor index
// picks one pair. The WAVE header lists them and the decoder uses them.
#pragma once

#include <array>
#include <cstdint>

namespace zarvok {

struct AdpcmCoefficientPair {
  std::int16_t first;   // weighs the later of the two previous samples
  std::int16_t second;  // weighs the earlier one
};

// Fixed point with 8 fraction bits (256 is 1.0), in predictor index order.
inline constexpr int kAdpcmCoefficientShift = 8;
inline constexpr std::array<AdpcmCoefficientPair, 7> kAdpcmCoefficients{{
    {256, 0},
    {512, -256},
    {0, 0},
    {192, 64},
    {240, 0},
    {460, -208},
    {392, -232},
}};

}  // namespace zarvok
