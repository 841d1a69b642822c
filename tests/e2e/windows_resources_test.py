#!/usr/bin/env python3
"""Checks the resources of zarvok.exe: its version information holds the
project's version and names, and its manifest asks for what the tool needs.

Usage: windows_resources_test.py ZARVOK_EXE VERSION
"""
import sys
import xml.etree.ElementTree as ElementTree

import pefile

RT_MANIFEST = 24
MANIFEST_ID = 1
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
# Windows 7, 8, 8.1, and 10 and 11 (which share one).
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}

failures = []


def expect(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: {actual!r}, expected {expected!r}")


def four_parts(version):
    parts = [int(p) for p in version.split(".")]
    return parts + [0] * (4 - len(parts))


def check_version_information(pe, version):
    if not hasattr(pe, "VS_FIXEDFILEINFO"):
        failures.append("no version information (VERSIONINFO)")
        return
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = four_parts(version)
    packed = ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3])
    expect("fixed file version", (fixed.FileVersionMS, fixed.FileVersionLS), packed)
    expect("fixed product version", (fixed.ProductVersionMS, fixed.ProductVersionLS), packed)
    strings = {}
    for file_info in pe.FileInfo[0]:
        if file_info.Key == b"StringFileInfo":
            for table in file_info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    expect("ProductName", strings.get("ProductName"), "zarvok")
    expect("ProductVersion", strings.get("ProductVersion"), version)
    expect("FileVersion", strings.get("FileVersion"), version)
    expect("OriginalFilename", strings.get("OriginalFilename"), "zarvok.exe")
    if "COD:BO" not in strings.get("FileDescription", ""):
        failures.append(f"FileDescription: {strings.get('FileDescription')!r}")


def manifest_bytes(pe):
    resources = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    if resources is None:
        return None
    for kind in resources.entries:
        if kind.id != RT_MANIFEST:
            continue
        for name in kind.directory.entries:
            if name.id != MANIFEST_ID:
                continue
            data = name.directory.entries[0].data.struct
            return pe.get_data(data.OffsetToData, data.Size)
    return None


def check_manifest(pe, version):
    data = manifest_bytes(pe)
    if data is None:
        failures.append("no manifest (RT_MANIFEST 1)")
        return
    root = ElementTree.fromstring(data)
    identity = root.find(f"{ASM_V1}assemblyIdentity")
    expect("assembly version", identity.get("version") if identity is not None else None,
           ".".join(str(n) for n in four_parts(version)))
    level = root.find(f".//{ASM_V3}requestedExecutionLevel")
    expect("execution level", level.get("level") if level is not None else None, "asInvoker")
    long_paths = root.find(f".//{WINDOWS_SETTINGS_2016}longPathAware")
    expect("longPathAware", long_paths.text if long_paths is not None else None, "true")
    systems = {e.get("Id") for e in root.iter(f"{COMPATIBILITY}supportedOS")}
    expect("supported systems", systems, SUPPORTED_OS)


def main():
    exe, version = sys.argv[1], sys.argv[2]
    pe = pefile.PE(exe)
    check_version_information(pe, version)
    check_manifest(pe, version)
    for failure in failures:
        print(f"{exe}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
