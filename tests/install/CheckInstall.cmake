# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DBUILD_DIR=... -DPREFIX=... -DDESKTOP_FILE_VALIDATE=... -DAPPSTREAMCLI=... -DMAN=...
#       -DLEXGROG=... -P CheckInstall.cmake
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
set(icon16 ${share}/icons/hicolor/16x16/apps/org.kelvo.Kelvo.svg)
set(metainfo ${share}/metainfo/org.kelvo.Kelvo.metainfo.xml)
set(man1 ${PREFIX}/${CMAKE_INSTALL_MANDIR}/man1)
set(completion ${share}/bash-completion/completions/kelvo-cli)

foreach(f ${bin}/kelvo ${bin}/kelvo-cli ${desktop} ${icon} ${icon16} ${metainfo} ${man1}/kelvo.1
        ${man1}/kelvo-cli.1 ${completion})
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
file(READ ${icon16} svg)
if(NOT svg MATCHES "<svg[^>]* width=\"16\" height=\"16\"")
    message(FATAL_ERROR "the 16x16 icon is not a 16-px SVG: ${icon16}")
endif()

# The manual pages: man formats them without a warning, lexgrog finds their NAME line, and each
# names every option its program's --help prints (kelvo-cli: every command and its options).
function(check_man_page page)
    # In the C locale man renders plain ASCII: "\-\-sort" reads "--sort".
    execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C MANWIDTH=80
                            ${MAN} --warnings -l ${man1}/${page}.1
                    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
    if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
        message(FATAL_ERROR "man --warnings on ${page}.1 (${rc}):\n${warnings}")
    endif()
    execute_process(COMMAND ${LEXGROG} ${man1}/${page}.1 RESULT_VARIABLE rc OUTPUT_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "\"${page} - ")
        message(FATAL_ERROR "lexgrog finds no NAME line in ${page}.1 (${rc}): ${out}")
    endif()
    set(${page}_text "${text}" PARENT_SCOPE)
endfunction()
function(check_help_in_man page)
    execute_process(COMMAND ${bin}/${page} ${ARGN} --help
                    RESULT_VARIABLE rc OUTPUT_VARIABLE help)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${page} ${ARGN} --help failed (${rc})")
    endif()
    string(REGEX MATCHALL "--[a-z][a-z-]*" options "${help}")
    list(REMOVE_DUPLICATES options)
    foreach(option ${ARGN} ${options})
        string(FIND "${${page}_text}" "${option}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${page}.1 lacks ${option}, which `${page} ${ARGN} --help` names")
        endif()
    endforeach()
endfunction()
check_man_page(kelvo)
check_man_page(kelvo-cli)
check_help_in_man(kelvo)
foreach(command search parse history keyword match)
    check_help_in_man(kelvo-cli ${command})
endforeach()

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
# Pedantic: the only note may be the upper-case letters of the id, which is the launcher's name.
execute_process(COMMAND ${APPSTREAMCLI} validate --pedantic --no-net ${metainfo}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX MATCHALL "(^|\n)[A-Z]: [^\n]*" notes "${out}")
set(id_note "^P: org.kelvo.Kelvo:[0-9]+: cid-contains-uppercase-letter org.kelvo.Kelvo$")
if(NOT rc EQUAL 0 OR NOT notes MATCHES "${id_note}")
    message(FATAL_ERROR "appstreamcli validate --pedantic says more than the id note:\n${out}")
endif()
file(READ ${metainfo} xml)
if(NOT xml MATCHES "<developer_name>[^<]+</developer_name>")
    message(FATAL_ERROR "the metainfo names no developer")
endif()
message(STATUS "installed and valid: ${installed_programs}, launcher, icons, metainfo, manual pages, "
               "completion")
