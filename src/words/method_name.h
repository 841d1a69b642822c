// How lines name a compression method.
#pragma once

#include <cstdint>
#include <string>

namespace zarvok {

// "stored", "deflate", or for any other method its number, as a listing's
// method field shows it.
std::string MethodName(std::uint16_t method);

// MethodName, and after the number of a method that other ZIP tools write
// its name: "12 (bzip2)", "13".
std::string MethodNameAndMaker(std::uint16_t method);

}  // namespace zarvok
