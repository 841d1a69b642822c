// The names of this process's temporary files, and the removal of those
// that killed runs left behind. A name is
// ".zarvok-PID-START-PLACE-N.part": the process id, its start time (clock
// ticks since boot), a tag of the boot and the process id namespace in which
// those two are meant, and a counter. Linux only tells a process's start
// time; elsewhere no name is ever taken as stale.
#pragma once

#include <string>

namespace zarvok {

// A name no other process picks while this one lives.
std::string NextTemporaryName();

// Removes from the directory `directory`, once per directory in the run,
// the temporary files of runs that are over: names of exactly the form
// above, regular files of this user, of this boot and namespace, whose
// process is gone or whose process id now belongs to a later process. Never
// a link, a file of this process or one of a live run.
void RemoveStaleTemporaries(int directory);

}  // namespace zarvok
