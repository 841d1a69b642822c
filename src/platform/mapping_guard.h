// Mapped files that another process cuts short while they are read. A read
// past the new end would end the run with SIGBUS; instead the page reads as
// zeros and the mapping is marked as changed, so that the reader can stop
// and nothing written from such bytes is kept.
#pragma once

#include <cstddef>

namespace zarvok {

// A place in the table of guarded mappings; -1 when there was none free.
using GuardedMapping = int;

// Guards `size` bytes mapped at `base` until ForgetMapping.
GuardedMapping GuardMapping(const void* base, std::size_t size);
void ForgetMapping(GuardedMapping mapping);

// Whether a read of that mapping ran past the file's end.
bool MappingChanged(GuardedMapping mapping);

// Whether a mapping guarded now has changed: the bytes read from it meanwhile
// may be zeros. A mapping forgotten (its archive done) counts no longer.
bool AnyMappingChanged();

// A read of that mapping's file found it cut short.
void NoteMappingChanged(GuardedMapping mapping);

// A write from `address` failed because its file was cut short (the kernel
// reports that without a fault): the guarded mapping holding it has changed.
void NoteMappingChangedAt(const void* address);

}  // namespace zarvok
