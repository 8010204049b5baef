# cmake -DBUILD_DIR=... -DPREFIX=... -DDESKTOP_FILE_VALIDATE=... -DAPPSTREAMCLI=... -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

include(GNUInstallDirs)
set(bin ${PREFIX}/${CMAKE_INSTALL_BINDIR})
set(share ${PREFIX}/${CMAKE_INSTALL_DATADIR})
set(desktop ${share}/applications/org.kelvo.Kelvo.desktop)
set(icon ${share}/icons/hicolor/scalable/apps/org.kelvo.Kelvo.svg)
set(metainfo ${share}/metainfo/org.kelvo.Kelvo.metainfo.xml)

foreach(f ${bin}/kelvo ${bin}/kelvo-cli ${desktop} ${icon} ${metainfo})
    if(NOT EXISTS ${f})
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()
# The installed command-line program runs.
execute_process(COMMAND ${bin}/kelvo-cli --version RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR out STREQUAL "")
    message(FATAL_ERROR "the installed kelvo-cli --version failed (${rc}): ${out}")
endif()

# Only the two programs: never the test marketplace, the generator or the artwork tool.
file(GLOB installed_programs RELATIVE ${bin} ${bin}/*)
list(SORT installed_programs)
if(NOT installed_programs STREQUAL "kelvo;kelvo-cli")
    message(FATAL_ERROR "bin/ holds ${installed_programs}, expected kelvo;kelvo-cli")
endif()

file(READ ${icon} svg)
if(NOT svg MATCHES "<svg")
    message(FATAL_ERROR "the icon is not an SVG: ${icon}")
endif()

file(STRINGS ${desktop} lines)
foreach(expected "Name=Kelvo" "Exec=kelvo %u" "StartupWMClass=kelvo" "Icon=org.kelvo.Kelvo")
    if(NOT expected IN_LIST lines)
        message(FATAL_ERROR "${desktop} lacks the line ${expected}")
    endif()
endforeach()
file(READ ${desktop} launcher)
foreach(key "Name\\[zh_CN\\]=" "Comment=" "Comment\\[zh_CN\\]=" "Categories=")
    if(NOT launcher MATCHES "\n${key}[^\n]")
        message(FATAL_ERROR "${desktop} lacks ${key}")
    endif()
endforeach()

execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "error:|warning:")
    message(FATAL_ERROR "desktop-file-validate rejects the launcher:\n${out}")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net ${metainfo}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli rejects the metainfo:\n${out}")
endif()
message(STATUS "installed and valid: ${installed_programs}, launcher, icon, metainfo")
