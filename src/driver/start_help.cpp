/*
 * Holds a fixed help text and hands it to the caller's Console when both flags passed in are true;
 * it detects nothing itself.
 */
#include "driver/start_help.h"

#include <string_view>

namespace zarvok {
namespace {

constexpr std::string_view kCaption = "Zarvok";
// The literals join into one string, so the sentence split before "appear" stays on one line.
constexpr std::string_view kText =
    "Zarvok turns the sound entries of COD:BO .iwd archives into WAVE files.\n"
    "\n"
    "To use it, drop one or more .iwd files onto zarvok.exe. The sound files "
    "appear beside zarvok.exe, in the folders of their entries (sound\\...).\n"
    "\n"
    "Or run it in a console window (Command Prompt or PowerShell):\n"
    "    zarvok.exe C:\\Games\\BO\\main\\sound_*.iwd\n"
    "and see zarvok.exe --help for its options.";

}  // namespace

bool ExplainWhenStartedAlone(Console& console, bool no_arguments, bool owns_console) {
  // No arguments in a shared console (true, false) gives false, with no box.
  if (!no_arguments || !owns_console) return false;
  console.Message(kText, kCaption, MessageStyle::kPlain);
  return true;
}

}  // namespace zarvok
