# The kinds of target in this project. None lists its sources: a target takes every .cpp file in
# and below its folder, except in folders that have a CMakeLists.txt of their own.

# Adds the topmost folders with a CMakeLists.txt at or below each given folder.
function(hx_add_folders)
    foreach(folder IN LISTS ARGN)
        file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
        list(REMOVE_ITEM lists CMakeLists.txt ./CMakeLists.txt)
        list(TRANSFORM lists REPLACE "CMakeLists.txt$" "")
        list(SORT lists)
        while(lists)
            list(POP_FRONT lists topmost)
            list(FILTER lists EXCLUDE REGEX "^${topmost}")
            add_subdirectory(${topmost})
        endwhile()
    endforeach()
endfunction()

function(hx_folder_sources result)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} *.cpp)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CMakeLists.txt)
    list(REMOVE_ITEM lists CMakeLists.txt)
    list(TRANSFORM lists REPLACE "CMakeLists.txt$" "")
    foreach(folder IN LISTS lists)
        list(FILTER sources EXCLUDE REGEX "^${folder}")
    endforeach()
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

# hx_add_precompiled_header(<name> [HEADERS <header>...] [LINK <target>...])
# Only system headers are precompiled, so no edit in the project invalidates the result.
function(hx_add_precompiled_header name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;LINK")
    add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/precompiled.cpp)
    target_link_libraries(${name} PRIVATE fmt::fmt ${arg_LINK})
    target_precompile_headers(${name} PRIVATE
        <algorithm> <array> <atomic> <cmath> <cstring> <filesystem> <functional> <map> <memory>
        <mutex> <numeric> <optional> <set> <span> <string> <unordered_map> <variant> <vector>
        <fmt/format.h> ${arg_HEADERS})
endfunction()
hx_add_precompiled_header(hx_precompiled)

# Gives a target the project's include root, fmt and a precompiled header.
function(hx_configure_target name precompiled)
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_link_libraries(${name} PUBLIC fmt::fmt)
    target_precompile_headers(${name} REUSE_FROM ${precompiled})
endfunction()

# How every library is linked. GNU ld packs the relocations of its own pointers into a few bits
# each, so that loading it reads far fewer, and marks that the loader must know that form: mold
# 1.10 leaves the mark out, and glibc refuses what it links so. The libraries beside it are looked
# for in its own folder, since ../lib from there would be another name for it, which the loader
# searches anew.
function(hx_link_library name)
    target_link_options(${name} PRIVATE -fuse-ld=bfd LINKER:-z,pack-relative-relocs)
    set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
endfunction()

# hx_add_library(<name> [SHARED | MODULE | OBJECT] [LINK <target>...] [PRIVATE <target>...])
# A static library unless told otherwise. PRIVATE dependencies are not passed on to its users.
function(hx_add_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK;PRIVATE")
    if(NOT arg_UNPARSED_ARGUMENTS)
        set(arg_UNPARSED_ARGUMENTS STATIC)
    endif()
    hx_folder_sources(sources)
    add_library(${name} ${arg_UNPARSED_ARGUMENTS} ${sources})
    hx_configure_target(${name} hx_precompiled)
    target_link_libraries(${name} PUBLIC ${arg_LINK} PRIVATE ${arg_PRIVATE})
    if(arg_UNPARSED_ARGUMENTS MATCHES "SHARED|MODULE")
        set_property(GLOBAL APPEND PROPERTY HX_SHARED_LIBRARIES ${name})
        hx_link_library(${name})
    endif()
    hx_add_folders(.)
endfunction()

# hx_add_program(<name> [LINK <target>...])
function(hx_add_program name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK")
    hx_folder_sources(sources)
    add_executable(${name} ${sources})
    hx_configure_target(${name} hx_precompiled)
    target_link_libraries(${name} PRIVATE ${arg_LINK})
endfunction()

# Keeps a copy in `target` of every file in and below the folder `source`.
function(hx_copy_files source target)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*)
    foreach(file IN LISTS files)
        configure_file(${source}/${file} ${target}/${file} COPYONLY)
    endforeach()
endfunction()

# Registration rewrites files that all servers share, so only one runs at a time.
set_property(GLOBAL APPEND PROPERTY JOB_POOLS registration=1)
set(HX_OPERATORS_RESET ${PROJECT_BINARY_DIR}/operators.reset)

# hx_add_server(<name> [UNREGISTERED] [AFTER <server>...] [LINK <target>...])
# A COM server, as three targets: <name>_code, a static library that tests of its plain classes
# may link; <name>_module, which is lib/<name>.so; and <name>, which registers it once the servers
# named in AFTER are registered.
function(hx_add_server name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "UNREGISTERED" "" "AFTER;LINK")
    hx_add_library(${name}_code LINK ${arg_LINK})

    set(exports ${PROJECT_SOURCE_DIR}/cmake/server.map)
    add_library(${name}_module MODULE $<TARGET_OBJECTS:${name}_code>)
    target_link_libraries(${name}_module PRIVATE ${name}_code)
    target_link_options(${name}_module PRIVATE
        LINKER:--version-script=${exports} LINKER:--no-undefined
        # Draws the entry points from the frame's static library.
        LINKER:--undefined=DllGetClassObject)
    set_target_properties(${name}_module PROPERTIES
        PREFIX "" OUTPUT_NAME ${name} LINK_DEPENDS ${exports})
    hx_link_library(${name}_module)

    if(arg_UNREGISTERED)
        add_custom_target(${name} ALL DEPENDS ${name}_module)
        return()
    endif()
    set_property(GLOBAL APPEND PROPERTY HX_SERVERS ${name})
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.registered)
    add_custom_command(OUTPUT ${stamp}
        COMMAND hx register $<TARGET_FILE:${name}_module>
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${name}_module hx_reset_operators ${HX_OPERATORS_RESET}
        JOB_POOL registration
        COMMENT "Registering ${name}")
    add_custom_target(${name} ALL DEPENDS ${stamp})
    if(arg_AFTER)
        add_dependencies(${name} ${arg_AFTER})
    endif()
endfunction()

# A program named for its folder: tests/platform/base gives tests_platform_base.
function(hx_add_folder_program result precompiled)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SERVERS;LINK")
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER ${folder} name)
    hx_folder_sources(sources)
    add_executable(${name} ${sources})
    hx_configure_target(${name} ${precompiled})
    target_link_libraries(${name} PRIVATE ${arg_LINK})
    if(arg_SERVERS)
        add_custom_target(${name}_servers)
        add_dependencies(${name}_servers ${arg_SERVERS})
        add_dependencies(${name} ${name}_servers)
    endif()
    hx_add_folders(.)
    set(${result} ${name} PARENT_SCOPE)
endfunction()

# hx_add_tests([SERVERS <server>...] [LINK <target>...])
function(hx_add_tests)
    hx_add_folder_program(name hx_test_precompiled ${ARGN})
    target_link_libraries(${name} PRIVATE hx_test_support GTest::gmock_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        PROPERTIES TIMEOUT 300)
endfunction()

# hx_add_benchmarks([SERVERS <server>...] [LINK <target>...])
function(hx_add_benchmarks)
    hx_add_folder_program(name hx_precompiled ${ARGN})
    target_link_libraries(${name} PRIVATE hx_bench_support benchmark::benchmark_main)
endfunction()
