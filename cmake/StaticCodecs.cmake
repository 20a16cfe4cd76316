# The page converter and the splitter run once per page, so their process start-up is a cost per
# page: each shared library costs loading and relocating. With HALCYRA_STATIC_CODECS, TIFF::TIFF
# and JPEG::JPEG name Debian's static archives (libtiff with every codec library it was built
# with), and HALCYRA_STATIC_RUNTIME holds the link options that take the C++ runtime in too.
# Off in the sanitizer and fuzz builds, which stay dynamic.
set(static_default ON)
if(HALCYRA_SANITIZE OR HALCYRA_FUZZ)
  set(static_default OFF)
endif()
option(HALCYRA_STATIC_CODECS "Link libtiff, libjpeg and the C++ runtime into the tools statically"
       ${static_default})
set(HALCYRA_STATIC_RUNTIME "")
if(NOT HALCYRA_STATIC_CODECS)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(TIFF_PC REQUIRED libtiff-4)
pkg_check_modules(JPEG_PC REQUIRED libjpeg)

# An imported static library for each of `names` (as in -lNAME), in order; libm stays shared.
function(halcyra_static_archives out)
  set(found "")
  foreach(name IN LISTS ARGN)
    if(name STREQUAL "m")
      list(APPEND found m)
      continue()
    endif()
    find_library(HALCYRA_STATIC_${name} NAMES lib${name}.a REQUIRED)
    list(APPEND found ${HALCYRA_STATIC_${name}})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

halcyra_static_archives(jpeg_archive jpeg)
add_library(JPEG::JPEG STATIC IMPORTED)
set_target_properties(JPEG::JPEG PROPERTIES
  IMPORTED_LOCATION "${jpeg_archive}"
  INTERFACE_INCLUDE_DIRECTORIES "${JPEG_PC_INCLUDEDIR}")

# libtiff.pc's Libs.private lists the codec libraries; libjpeg among them comes from JPEG::JPEG.
set(codec_names ${TIFF_PC_STATIC_LIBRARIES})
list(REMOVE_ITEM codec_names tiff jpeg)
halcyra_static_archives(tiff_archive tiff)
halcyra_static_archives(codec_archives ${codec_names})
add_library(TIFF::TIFF STATIC IMPORTED)
set_target_properties(TIFF::TIFF PROPERTIES
  IMPORTED_LOCATION "${tiff_archive}"
  INTERFACE_INCLUDE_DIRECTORIES "${TIFF_PC_INCLUDEDIR}"
  # libLerc is C++.
  IMPORTED_LINK_INTERFACE_LANGUAGES "C;CXX"
  INTERFACE_LINK_LIBRARIES "${codec_archives};JPEG::JPEG")

set(HALCYRA_STATIC_RUNTIME -static-libstdc++ -static-libgcc)
if(WIN32)
  # winpthread too: the tools need no DLL beside them.
  set(HALCYRA_STATIC_RUNTIME -static)
endif()
