# Language level, warnings, sanitizers, and the tools that keep the build quick.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# A build tree and an installed tree have the same shape, and either can be moved.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib")
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)

add_compile_options(
    -Wall -Wextra $<$<BOOL:${HX_WERROR}>:-Werror>
    -fPIC -pthread -fno-semantic-interposition -fvisibility-inlines-hidden
    # A "unique" symbol would keep its library from ever being unloaded.
    -fno-gnu-unique
    # Measurements must not depend on whether the processor can fuse a multiply and an add.
    -ffp-contract=off
    # Records are filled by designated initialisers that leave most fields at their defaults.
    -Wno-missing-field-initializers
    # When optimising, gcc 12 reports faults that cannot happen inside std::string and std::optional
    # (gcc bugs 105329 and 80635). The sanitizers find the real ones.
    -Wno-restrict -Wno-maybe-uninitialized)
add_link_options(-pthread LINKER:--as-needed)

if(HX_SANITIZE)
    set(sanitizers -fsanitize=address,undefined,float-cast-overflow -fno-sanitize=vptr)
    add_compile_options(${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(${sanitizers})
endif()

find_program(HX_MOLD mold)
if(HX_MOLD)
    # mold takes a std::string member from the first library that has it. If that were one of our
    # archives, it would pull in an unrelated object and all that this object needs.
    add_link_options(-fuse-ld=mold -lstdc++)
endif()

find_program(HX_CCACHE ccache)
if(HX_CCACHE)
    # These settings let checkouts in different folders share results, precompiled headers included.
    set(CMAKE_CXX_COMPILER_LAUNCHER env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_INODECACHE=1 CCACHE_DEPEND=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${HX_CCACHE})
    add_compile_options(-fpch-preprocess)
endif()
