# Installs the build into a private prefix and checks the layout: the program, its modules where
# it looks for them (lib/zentrap beside bin), the XDG desktop files and the manual page.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
    bin/zentrap
    bin/zentrap-link
    share/man/man1/zentrap-link.1
    share/bash-completion/completions/zentrap-link
    ${MODULES}
    share/applications/zentrap.desktop
    share/man/man1/zentrap.1
    share/icons/hicolor/scalable/apps/zentrap.svg)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/zentrap.png)
endforeach()
foreach(path IN LISTS expected)
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
file(STRINGS "${PREFIX}/share/applications/zentrap.desktop" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=zentrap")
    message(FATAL_ERROR "unexpected ${exec}")
endif()

# The installed zentrap-link finds the torrent module in lib/zentrap: a file that names its
# torrent by a magnet link is read through it.
set(hash 0123456789abcdef0123456789abcdef01234567)
set(magnet "magnet:?xt=urn:btih:${hash}")
string(LENGTH "${magnet}" length)
file(WRITE "${PREFIX}/resume.torrent" "d10:magnet-uri${length}:${magnet}e")
execute_process(COMMAND "${PREFIX}/bin/zentrap-link" "${PREFIX}/resume.torrent"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0 OR NOT output STREQUAL "${magnet}\n")
    message(FATAL_ERROR "installed zentrap-link: ${result} '${output}' ${error}")
endif()
