// Native calls that the mingw-w64 headers do not declare, written from their
// documented interface. ntdll exports them.
#pragma once

#include <windows.h>
#include <winternl.h>

extern "C" {

// Gives entries of the directory `FileHandle` whose names match `FileName`
// (a single name, or a pattern) in the form `FileInformationClass` says.
NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE FileHandle, HANDLE Event, PIO_APC_ROUTINE ApcRoutine,
                                    PVOID ApcContext, PIO_STATUS_BLOCK IoStatusBlock,
                                    PVOID FileInformation, ULONG Length,
                                    FILE_INFORMATION_CLASS FileInformationClass,
                                    BOOLEAN ReturnSingleEntry, PUNICODE_STRING FileName,
                                    BOOLEAN RestartScan);

}  // extern "C"
