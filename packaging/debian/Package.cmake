# The Debian package: its documentation files and the CPack settings.
# scripts/build-deb.sh configures with KOTONAMI_DEB, CMAKE_INSTALL_PREFIX=/usr
# and Debian's build flags, then runs cpack.

set(KOTONAMI_DEB_MAINTAINER "Kotonami developers <kotonami@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(KOTONAMI_HOMEPAGE "https://github.com/kotonami/kotonami")

# A native package keeps its Debian changelog as changelog.gz; its one entry
# carries the project's version and the time of the sources (SOURCE_DATE_EPOCH
# when it is set, so that a rebuild gives the same bytes).
string(TIMESTAMP KOTONAMI_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog.in
               ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
install_compressed(${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
                   ${CMAKE_INSTALL_DATADIR}/doc/kotonami)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kotonami)

set(CPACK_GENERATOR DEB)
# The description holds quotes. It holds no semicolon and no square bracket:
# CPack splits it into lines as a CMake list, which both of them upset.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME kotonami)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KOTONAMI_DEB_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # kotonami_<version>_<architecture>.deb
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KOTONAMI_HOMEPAGE})
# Depends: the libraries the binaries link, found by dpkg-shlibdeps, and what
# the binaries cannot show: Qt loads its platform plugins (packaged apart from
# libqt6gui6, which only recommends them) at run time, and every caption of
# the window is Japanese, Qt's own texts (its translations) too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qt6-translations-l10n, fonts-vlgothic | fonts-japanese-gothic")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[restore Japanese mail text garbled by mail software
Kotonami brings back the Japanese characters of mail text that mail
software garbled: ISO-2022-JP MIME encoded words that no reader decoded,
7-bit JIS text that lost its ESC characters, and Shift_JIS text whose
two-byte characters were split by line breaks.
.
The window "Fumiroku" (kotonami) restores pasted or dropped text, and the
filter kotonami-cli does the same in pipes. Both can also repair a whole
mail in place, keeping every other character where it is.]=])
include(CPack)
