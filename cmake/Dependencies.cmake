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
pkg_check_modules(OpenSlide REQUIRED IMPORTED_TARGET openslide)

find_library(HX_CHM chm REQUIRED)

# OpenCV's own package file comes only with all of its modules, so the two in use are found by hand.
find_path(HX_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(HX_OPENCV_CORE opencv_core REQUIRED)
find_library(HX_OPENCV_IMGPROC opencv_imgproc REQUIRED)
add_library(OpenCV::Imgproc INTERFACE IMPORTED)
target_include_directories(OpenCV::Imgproc INTERFACE ${HX_OPENCV_INCLUDE})
target_link_libraries(OpenCV::Imgproc INTERFACE ${HX_OPENCV_IMGPROC} ${HX_OPENCV_CORE})
