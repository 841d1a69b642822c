# Install rules and packages. Linux: the program, its man page, its bash
# completion, the README and the licence, as a .deb and a .tar.gz. Windows:
# one folder with zarvok.exe and a README.txt (which ends with the licence),
# as a .zip.
include(GNUInstallDirs)

if(WIN32)
  # Output goes beside zarvok.exe, so the program stands at the top, not in bin/.
  install(TARGETS zarvok RUNTIME DESTINATION .)
  configure_file(${PROJECT_SOURCE_DIR}/doc/README-windows.txt ${PROJECT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
else()
  install(TARGETS zarvok RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/doc/zarvok.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/zarvok.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zarvok)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME zarvok)
set(CPACK_PACKAGE_VENDOR "zarvok maintainers")
set(CPACK_PACKAGE_CONTACT "zarvok maintainers <maintainers@users.noreply.c-seed-24da9d2e.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn the sound entries of .iwd archives into WAVE files")
set(CPACK_PACKAGE_DESCRIPTION
  "zarvok reads the sound archives of COD:BO (.iwd files, which are ZIP archives)
and writes every sound entry they hold as a WAVE file (Microsoft ADPCM, or
16-bit PCM with --pcm) that any player opens, under the entry's own path.
It can also list the sound entries, pick them by name patterns, and convert
sound entries that another tool took out of an archive.")
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" ZARVOK_PACKAGE_PLATFORM)
set(CPACK_PACKAGE_FILE_NAME zarvok-${PROJECT_VERSION}-${ZARVOK_PACKAGE_PLATFORM})
set(CPACK_STRIP_FILES ON)
# Directories the packages make are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  # The completion in share/bash-completion/ is loaded by that package.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The .deb's own files, and .comment out of the binary: the script below
  # runs in cpack, which hands it the CPACK_ variables.
  set(CPACK_ZARVOK_DOC_DIR ${PROJECT_SOURCE_DIR}/doc)
  set(CPACK_ZARVOK_OBJCOPY ${CMAKE_OBJCOPY})
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_files.cmake)
endif()
include(CPack)
