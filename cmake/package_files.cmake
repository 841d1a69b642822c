# Run by cpack after the install into each package's staging tree.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# strip leaves the compilers' .comment notes behind; a package needs none.
if(CPACK_ZARVOK_OBJCOPY AND EXISTS "${root}/bin/zarvok")
  execute_process(COMMAND "${CPACK_ZARVOK_OBJCOPY}" --remove-section=.comment "${root}/bin/zarvok"
    COMMAND_ERROR_IS_FATAL ANY)
endif()

# The .deb gets the files Debian's policy asks for: the copyright, the
# changelog, both docs gzipped; the tar.gz stays as installed.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")

# A release needs its changelog entry; an old one at the top would mislead.
file(STRINGS "${CPACK_ZARVOK_DOC_DIR}/changelog" top LIMIT_COUNT 1)
if(NOT top MATCHES "^zarvok \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "doc/changelog starts with '${top}'; "
    "add an entry for version ${CPACK_PACKAGE_VERSION} at its top")
endif()

file(COPY "${CPACK_ZARVOK_DOC_DIR}/copyright" "${CPACK_ZARVOK_DOC_DIR}/changelog"
  DESTINATION "${doc}")
# The copyright file carries the licence; Debian wants no second copy.
file(REMOVE "${doc}/LICENSE")
file(COPY "${CPACK_ZARVOK_DOC_DIR}/lintian-overrides" DESTINATION "${root}/share/lintian/overrides")
file(RENAME "${root}/share/lintian/overrides/lintian-overrides" "${root}/share/lintian/overrides/zarvok")
foreach(file "${doc}/changelog" "${root}/share/man/man1/zarvok.1")
  # -n: no name or time inside, so that equal inputs give equal files.
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
