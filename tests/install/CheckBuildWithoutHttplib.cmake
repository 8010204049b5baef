# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DSOURCE_DIR=... -DWORK=... -DGENERATOR=... [-DLAUNCHER=...] [-DWERROR=ON]
#       -P CheckBuildWithoutHttplib.cmake
# A distribution without cpp-httplib, or with another series than kelvo-market's, still configures
# and builds the programs: configure a fresh tree once with no cpp-httplib module at all and once
# with a cpp-httplib module of another series, each must succeed and say that kelvo-market is left
# out; the second also builds and runs kelvo and kelvo-cli.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
# A pkg-config directory whose cpp-httplib is of a series RoleServer.cpp was not written for.
file(WRITE ${WORK}/other-series/cpp-httplib.pc
     "Name: cpp-httplib\nDescription: other series\nVersion: 0.14.3\nCflags:\nLibs:\n")
# The system's pkg-config modules but cpp-httplib, for a system that has none.
execute_process(COMMAND pkg-config --variable pc_path pkg-config OUTPUT_VARIABLE pc_path
                OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE ":" ";" pc_path "${pc_path}")
file(MAKE_DIRECTORY ${WORK}/without)
foreach(dir ${pc_path})
    file(GLOB modules ${dir}/*.pc)
    foreach(module ${modules})
        cmake_path(GET module FILENAME name)
        if(NOT name STREQUAL "cpp-httplib.pc" AND NOT EXISTS ${WORK}/without/${name})
            file(CREATE_LINK ${module} ${WORK}/without/${name} SYMBOLIC)
        endif()
    endforeach()
endforeach()

set(common -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=${WERROR})
if(LAUNCHER)
    list(APPEND common -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}
         -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER})
endif()

# case | environment that hides or replaces the system's cpp-httplib | what configure names
set(cases
    "absent|PKG_CONFIG_LIBDIR=${WORK}/without|found no cpp-httplib"
    "other|PKG_CONFIG_PATH=${WORK}/other-series:$ENV{PKG_CONFIG_PATH}|found cpp-httplib 0.14.3")
foreach(c IN LISTS cases)
    string(REPLACE "|" ";" c "${c}")
    list(GET c 0 name)
    list(GET c 1 env)
    list(GET c 2 says)
    set(tree ${WORK}/${name})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env}
                            ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${tree} ${common}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${name}: configure failed (${rc}):\n${out}")
    endif()
    if(NOT out MATCHES "kelvo-market needs cpp-httplib 0.11.x, ${says}[^\n]*not built")
        message(FATAL_ERROR "${name}: configure does not say that kelvo-market is left out:\n${out}")
    endif()
    foreach(target tools/market/CMakeFiles/kelvo-market.dir tests/e2e tests/desktop
                   tests/market/CMakeFiles/market_server_test.dir)
        if(EXISTS ${tree}/${target})
            message(FATAL_ERROR "${name}: the build still holds ${target}")
        endif()
    endforeach()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/other --target kelvo kelvo-cli
                        --parallel 2
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "kelvo and kelvo-cli do not build without cpp-httplib (${rc}):\n${out}")
endif()
execute_process(COMMAND ${WORK}/other/src/app/kelvo --version
                RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^kelvo [0-9]+\\.[0-9]+")
    message(FATAL_ERROR "kelvo built without cpp-httplib does not run (${rc}): ${out}")
endif()
execute_process(COMMAND ${WORK}/other/tools/cli/kelvo-cli --version
                RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "[0-9]+\\.[0-9]+")
    message(FATAL_ERROR "kelvo-cli built without cpp-httplib does not run (${rc}): ${out}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "configured without a usable cpp-httplib; kelvo and kelvo-cli built and run")
