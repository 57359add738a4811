# Debian's packages; scripts/setup installs them.

find_package(fmt REQUIRED)
find_package(TIFF REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(pugixml REQUIRED)
find_package(CLI11 REQUIRED)
find_package(nlohmann_json REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(Cfitsio REQUIRED IMPORTED_TARGET cfitsio)
pkg_check_modules(FFmpeg REQUIRED IMPORTED_TARGET libavcodec libavformat libavutil libswscale)
pkg_check_modules(Gsf REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(Md REQUIRED IMPORTED_TARGET libmd)
pkg_check_modules(OpenJpeg REQUIRED IMPORTED_TARGET libopenjp2)

find_library(HX_CHM chm REQUIRED)
