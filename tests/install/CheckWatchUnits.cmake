# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DBUILD_DIR=... -DPREFIX=... [-DSYSTEMD_ANALYZE=...] -P CheckWatchUnits.cmake
# Installs into PREFIX, which differs from the configured prefix, and checks the watch list's
# systemd user units there: the service runs the kelvo-cli of PREFIX, the timer every 6 hours and
# after a missed time; systemd itself accepts both when systemd-analyze is at hand.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

include(GNUInstallDirs)
set(units ${PREFIX}/${CMAKE_INSTALL_DATADIR}/systemd/user)
set(service ${units}/kelvo-watch.service)
set(timer ${units}/kelvo-watch.timer)
foreach(f ${service} ${timer})
    if(NOT EXISTS ${f})
        message(FATAL_ERROR "not installed: ${f}")
    endif()
endforeach()

file(STRINGS ${service} lines)
set(exec "ExecStart=\"${PREFIX}/${CMAKE_INSTALL_BINDIR}/kelvo-cli\" watch check --notify")
foreach(expected "Type=oneshot" "${exec}")
    if(NOT expected IN_LIST lines)
        message(FATAL_ERROR "${service} lacks the line ${expected}:\n${lines}")
    endif()
endforeach()
file(STRINGS ${timer} lines)
foreach(expected "OnCalendar=*-*-* 00/6:00:00" "Persistent=true" "WantedBy=timers.target")
    if(NOT expected IN_LIST lines)
        message(FATAL_ERROR "${timer} lacks the line ${expected}")
    endif()
endforeach()

if(SYSTEMD_ANALYZE)
    execute_process(COMMAND ${SYSTEMD_ANALYZE} verify ${service} ${timer}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "systemd-analyze rejects the units:\n${out}")
    endif()
endif()
message(STATUS "installed and valid: ${service}, ${timer}")
