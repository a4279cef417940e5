# Every value the program treats as a setting is a cache variable here, with its default,
# and ends up in one generated header: <zentrap/settings.h>. Override with -D at configure time.
#
# Service addresses and pages default to the demo services (demo/, started by scripts/run.sh
# and demo/run-demo.sh) on loopback ports, so a default build works end to end without the
# internet. A build for the real services sets every address and page with -D.

# --- the program's version text, compared byte by byte with the one the update host publishes
# ("2", "10" and "1.0" are all newer than "1"). The project VERSION in CMakeLists.txt (1.0) is
# the same release as the Debian package needs it, with a dot; the program never shows it.
set(ZENTRAP_VERSION "1" CACHE STRING "Version text of the program, compared with the one the update host publishes")

# --- outside services: scheme, host and optional port
set(ZENTRAP_RESOURCE_SITE "http://127.0.0.1:18080" CACHE STRING "Resource-index site searched for keywords")
set(ZENTRAP_MEMBER_LOGIN_ENDPOINT "http://127.0.0.1:18081" CACHE STRING "Thunder member-service login host")
set(ZENTRAP_CLOUD_PLAY_HOST "http://127.0.0.1:18082" CACHE STRING "Cloud-play (VOD) host")
set(ZENTRAP_OFFLINE_HOST "http://127.0.0.1:18083" CACHE STRING "Offline-download host")
# --- update hosts: host and optional port. The web host may name its scheme ("https://host"
# for TLS with certificate verification); without one it is plain "http://". The FTP host
# gets "ftp://" in front.
set(ZENTRAP_UPDATE_HOST "127.0.0.1:18084" CACHE STRING "Publisher web host serving /p2pUpdate.htm ([http://|https://]host[:port])")
set(ZENTRAP_UPDATE_FTP_HOST "127.0.0.1:18021" CACHE STRING "Publisher FTP host serving /Zentrap.rar")
set(ZENTRAP_FTP_USER "xngo9970" CACHE STRING "Initial FTP user name of the update window")
set(ZENTRAP_FTP_PASSWORD "5739mirelk" CACHE STRING "Initial FTP password of the update window")

# --- trust in the update archive: the minisign public key (the "RW..." line of a minisign.pub
# file) that every downloaded Zentrap.rar must be signed with before it replaces the old one.
# The default is the demo services' key, the second line of demo/demo-minisign.pub, whose
# secret half is public: a release build must set its publisher's own key. Empty: archives are
# taken unchecked.
file(STRINGS "${CMAKE_SOURCE_DIR}/demo/demo-minisign.pub" demo_public_key_lines)
list(GET demo_public_key_lines 1 ZENTRAP_DEMO_PUBLIC_KEY)
set(ZENTRAP_UPDATE_PUBLIC_KEY "${ZENTRAP_DEMO_PUBLIC_KEY}" CACHE STRING
    "minisign public key (base64 line of minisign.pub) that update archives must be signed with; empty: no check")
if(NOT ZENTRAP_UPDATE_PUBLIC_KEY STREQUAL "")
    string(LENGTH "${ZENTRAP_UPDATE_PUBLIC_KEY}" key_length)
    if(NOT key_length EQUAL 56 OR NOT ZENTRAP_UPDATE_PUBLIC_KEY MATCHES "^RW[A-Za-z0-9+/]+$")
        message(FATAL_ERROR "ZENTRAP_UPDATE_PUBLIC_KEY is not a minisign public key: give the second line "
            "of a minisign.pub file (56 characters starting with RW), or an empty value for no check")
    endif()
endif()

# --- pages opened in the default browser (the demo serves them on the update web host's port)
set(ZENTRAP_RESOURCE_PACK_PAGE "http://127.0.0.1:18084/corvel/resource-pack.html" CACHE STRING "Resource-pack download page (net disk)")
set(ZENTRAP_BLOG_POST_PAGE "http://127.0.0.1:18084/corvel/blog/zentrap.html" CACHE STRING "Blog post about the program (release notes, manual download)")
set(ZENTRAP_NET_DISK_HOME_PAGE "http://127.0.0.1:18084/corvel/netdisk.html" CACHE STRING "Publisher home page on a net-disk service")
set(ZENTRAP_DISK119_SPACE_PAGE "http://127.0.0.1:18084/corvel/disk119.html" CACHE STRING "Publisher space on the 119 net disk")
set(ZENTRAP_DISK119_FILE_PAGE "http://127.0.0.1:18084/corvel/disk119/file.html" CACHE STRING "One file page on the 119 net disk")
set(ZENTRAP_YUNFILE_FOLDER_PAGE "http://127.0.0.1:18084/corvel/yunfile.html" CACHE STRING "Publisher folder on the Yunfile host")
set(ZENTRAP_VDISK_PAGE "http://127.0.0.1:18084/corvel/vdisk.html" CACHE STRING "Publisher page on the Vdisk net disk")
set(ZENTRAP_CTDISK_PAGE "http://127.0.0.1:18084/corvel/ctdisk.html" CACHE STRING "Publisher page on the Ctdisk net disk")
set(ZENTRAP_AUTHOR_SPACE_PAGE "http://127.0.0.1:18084/corvel/author.html" CACHE STRING "Author's personal page")
set(ZENTRAP_MANUAL_DOWNLOAD_PAGE "${ZENTRAP_BLOG_POST_PAGE}" CACHE STRING "Manual-download page of the update window")

# --- about window notice lines (UTF-8)
set(ZENTRAP_ABOUT_SITE_LINE "Corvel工作室出品  官方网站：www.example.com/corvel" CACHE STRING "About window: publisher site line")
set(ZENTRAP_ABOUT_GROUPS_LINE "交流群：10000001  10000002" CACHE STRING "About window: messenger group numbers")
set(ZENTRAP_ABOUT_CONTACT_LINE "作者联系：10000003" CACHE STRING "About window: personal messenger number")

# --- time limits
set(ZENTRAP_UPDATE_CHECK_TIMEOUT_SECONDS "5" CACHE STRING "Time limit of the start-up update check's HTTP GET")
set(ZENTRAP_XMLHTTP_CONNECT_TIMEOUT_SECONDS "30" CACHE STRING "Connect time-out of the detail-page request")
set(ZENTRAP_XMLHTTP_STALL_TIMEOUT_SECONDS "60" CACHE STRING "No-progress time-out of the detail-page request")
set(ZENTRAP_XMLHTTP_TOTAL_TIMEOUT_SECONDS "30" CACHE STRING "Total time limit of the detail-page request, however steadily the server sends")
set(ZENTRAP_LOGIN_TOTAL_TIMEOUT_SECONDS "30" CACHE STRING "Total time limit of each of the member login's two exchanges")
set(ZENTRAP_FTP_REPLY_TIMEOUT_MS "30000" CACHE STRING "FTP: time limit for an awaited reply")
set(ZENTRAP_FTP_RETRY_PAUSE_MS "5000" CACHE STRING "FTP: pause before a failed attempt is retried")
set(ZENTRAP_FTP_TIMER_INTERVAL_MS "1000" CACHE STRING "FTP: progress timer interval")

# --- sizes
set(ZENTRAP_MAX_RESPONSE_BODY_MB "64" CACHE STRING "Largest response body (MiB) the page, login and XMLHTTP requests take in")
set(ZENTRAP_LINK_MAX_LINE_KIB "64" CACHE STRING "zentrap-link: longest input line or link argument (KiB); a longer one is an error")

set(ZENTRAP_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file(${CMAKE_SOURCE_DIR}/cmake/settings.h.in ${ZENTRAP_GENERATED_DIR}/zentrap/settings.h @ONLY)
