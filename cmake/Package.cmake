# The Debian package, built by scripts/package.sh with CPack's DEB generator from a Release
# tree configured for /usr. It carries exactly what `cmake --install` installs, stripped, plus
# what Debian asks of every package and no other install needs (dist/debian/stage.cmake):
# compressed manual pages, the copyright file and the changelog.

set(ZENTRAP_PACKAGE_MAINTAINER "Zentrap developers <zentrap@example.org>" CACHE STRING
    "Maintainer field of the Debian package: name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zentrap)
set(CPACK_PACKAGE_VENDOR "Zentrap developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find files shared on P2P networks and convert their download links")
set(CPACK_PACKAGE_DESCRIPTION [=[
Zentrap searches a resource-index site for files shared on peer-to-peer
networks and lists their eMule links. It converts any download link into the
forms of the Thunder, FlashGet and QQ Whirlwind download managers and back,
turns torrent files into magnet links and hands links to the download manager
the desktop has for their scheme.

It also signs in to the Thunder cloud-download member service and shows its
cloud-play and offline-download pages in an embedded browser (Qt WebEngine),
and it keeps itself up to date over FTP. Its windows are in Chinese.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Strips what install(TARGETS) installs, the way `cmake --install --strip` does.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZENTRAP_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the binaries link: dpkg-shlibdeps reads them from the binaries, modules included.
# The modules link no library of the package (the browser module uses the program's exported
# symbols, not a library of ours), so it needs no private folder to search.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What is loaded or started rather than linked, which dpkg-shlibdeps cannot see:
#   - a CJK font: the windows are in Chinese and name WenQuanYi Micro Hei or Noto Sans CJK
#     where SimSun is missing (gui/shell/mainwindow.cpp);
#   - xdg-open, which opens the publisher's pages in the default browser.
# The browser engine's renderer process QtWebEngineProcess (libqt6webenginecore6-bin) comes
# through dpkg-shlibdeps: Debian's symbols file of libQt6WebEngineCore names it beside the
# library. The X11 platform plugin is in libqt6gui6, which the program links. test_package
# checks that each of these is in Depends.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")

set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/dist/debian/stage.cmake")
# Read by stage.cmake, which runs inside cpack and sees only CPACK_ variables.
set(CPACK_ZENTRAP_DEBIAN_DIR "${PROJECT_SOURCE_DIR}/dist/debian")

include(CPack)
