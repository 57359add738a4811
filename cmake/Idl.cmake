# hx_add_interfaces(<name> [USING <interfaces target>...])
# Compiles every IDL file in and below the current folder into the static library <name>, and each
# folder's library.idl into a type library beside the servers. The files may use the declarations of
# the targets named in USING.
#
# One run of the compiler sees all files. It rewrites only what has changed, so an edit rebuilds no
# more than what includes the header concerned.
function(hx_add_interfaces name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USING")
    set(generated ${PROJECT_BINARY_DIR}/generated)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS *.idl)
    set(sources "")
    set(outputs "")
    set(used "")

    foreach(file IN LISTS files)
        file(RELATIVE_PATH stem ${PROJECT_SOURCE_DIR} ${file})
        string(REGEX REPLACE "\\.idl$" "" stem ${generated}/${stem})
        list(APPEND sources ${stem}.cpp)
        list(APPEND outputs ${stem}.cpp ${stem}.h ${stem}.types.h)
        if(file MATCHES "/library\\.idl$")
            file(STRINGS ${file} statement REGEX "^library ")
            string(REGEX REPLACE "^library +([A-Za-z0-9_]+).*" "\\1" library "${statement}")
            list(APPEND outputs ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/${library}.tlb)
        endif()
    endforeach()

    foreach(target IN LISTS arg_USING)
        get_target_property(targetFiles ${target} HX_IDL_FILES)
        list(APPEND used ${targetFiles})
    endforeach()

    add_custom_command(OUTPUT ${outputs}
        COMMAND idlc ${PROJECT_SOURCE_DIR} ${generated} ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}
            ${files} --using ${used}
        DEPENDS idlc ${files} ${used}
        COMMENT "Compiling the interfaces of ${name}")

    add_library(${name} STATIC ${sources})
    hx_configure_target(${name} hx_precompiled)
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${generated}>)
    target_link_libraries(${name} PUBLIC hx_platform ${arg_USING})
    list(FILTER outputs INCLUDE REGEX "\\.tlb$")
    set_target_properties(${name} PROPERTIES HX_IDL_FILES "${files}" HX_TYPE_LIBRARIES "${outputs}")
endfunction()
