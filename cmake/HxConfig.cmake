# find_package(Hx) gives the target Hx::Client: the platform and the wrappers of every interface.

include(CMakeFindDependencyMacro)
find_dependency(fmt)

if(NOT TARGET Hx::Client)
    get_filename_component(hxRoot ${CMAKE_CURRENT_LIST_DIR}/../../.. ABSOLUTE)

    add_library(Hx::Platform SHARED IMPORTED)
    set_target_properties(Hx::Platform PROPERTIES
        IMPORTED_LOCATION ${hxRoot}/lib/libhx_platform.so
        INTERFACE_INCLUDE_DIRECTORIES ${hxRoot}/include/hx
        INTERFACE_COMPILE_FEATURES cxx_std_20
        INTERFACE_LINK_LIBRARIES fmt::fmt)

    add_library(Hx::Client STATIC IMPORTED)
    set_target_properties(Hx::Client PROPERTIES
        IMPORTED_LOCATION ${hxRoot}/lib/libhx_interfaces.a
        INTERFACE_LINK_LIBRARIES Hx::Platform)

    unset(hxRoot)
endif()
