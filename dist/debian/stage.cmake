# Runs inside cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged install, before the package is
# made: adds what Debian asks of every package and no other install needs. Whatever
# `cmake --install` installs is left as it is, except that manual pages are compressed, as
# Debian keeps them.
cmake_minimum_required(VERSION 3.25)

set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(docs "${root}/usr/share/doc/${CPACK_PACKAGE_NAME}")
find_program(GZIP gzip REQUIRED)

# gzip -9n: the best compression, and no name or time stamp, so the same page gives the same
# bytes in every build.
function(compress file)
    execute_process(COMMAND "${GZIP}" -9nf "${file}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${file}")
    endif()
endfunction()

file(GLOB_RECURSE pages LIST_DIRECTORIES false "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/man/*")
foreach(page IN LISTS pages)
    if(NOT page MATCHES "\\.gz$")
        compress("${page}")
    endif()
endforeach()

# The changelog's latest entry must be the version being packaged.
file(STRINGS "${CPACK_ZENTRAP_DEBIAN_DIR}/changelog" latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\) ")
    message(FATAL_ERROR "dist/debian/changelog does not start with an entry of ${CPACK_PACKAGE_NAME}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL CPACK_PACKAGE_VERSION)
    message(FATAL_ERROR "dist/debian/changelog starts with version ${CMAKE_MATCH_1}, the package is "
        "${CPACK_PACKAGE_VERSION}: add an entry for it")
endif()

set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(MAKE_DIRECTORY "${docs}")
file(COPY_FILE "${CPACK_ZENTRAP_DEBIAN_DIR}/copyright" "${docs}/copyright")
file(COPY_FILE "${CPACK_ZENTRAP_DEBIAN_DIR}/changelog" "${docs}/changelog")
file(CHMOD "${docs}/copyright" "${docs}/changelog" PERMISSIONS ${permissions})
compress("${docs}/changelog")
