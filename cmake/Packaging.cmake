# Installation as a desktop program: the executable and its data files together in
# lib/halcyra (the program finds them beside itself), a bin/halcyra link, the desktop entry,
# the AppStream metadata, the icon theme images and the manual page; and a .deb built by CPack.
set(HALCYRA_APP_ID example.halcyra.Halcyra)
set(HALCYRA_LIBDIR lib/halcyra)

install(TARGETS halcyra RUNTIME DESTINATION ${HALCYRA_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/HAND-M.CUR ${PROJECT_SOURCE_DIR}/resources/drag.ico
        DESTINATION ${HALCYRA_LIBDIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/Samples)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/Samples DESTINATION ${HALCYRA_LIBDIR})
endif()
# An optional skin ships as x/o.cjs beside the program when the folder is there.
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/x)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/x DESTINATION ${HALCYRA_LIBDIR})
endif()
# The link is made in the build tree and installed as it is, so it is in the install manifest.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/bin-link)
file(CREATE_LINK ../${HALCYRA_LIBDIR}/halcyra ${PROJECT_BINARY_DIR}/bin-link/halcyra SYMBOLIC)
install(PROGRAMS ${PROJECT_BINARY_DIR}/bin-link/halcyra DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/${HALCYRA_APP_ID}.desktop
        DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/${HALCYRA_APP_ID}.metainfo.xml
        DESTINATION share/metainfo)
# The manual page carries the version and ships compressed, as Debian keeps manual pages.
configure_file(${PROJECT_SOURCE_DIR}/resources/linux/halcyra.1 ${PROJECT_BINARY_DIR}/man/halcyra.1
               @ONLY)
file(ARCHIVE_CREATE OUTPUT ${PROJECT_BINARY_DIR}/man/halcyra.1.gz
     PATHS ${PROJECT_BINARY_DIR}/man/halcyra.1 FORMAT raw COMPRESSION GZip)
install(FILES ${PROJECT_BINARY_DIR}/man/halcyra.1.gz DESTINATION share/man/man1)
# The licence of the CMYK press profile built into the page converter, and the copyright file
# every Debian package carries.
install(FILES ${PROJECT_SOURCE_DIR}/tools/page_converter/NOTICE.md DESTINATION share/doc/halcyra
        RENAME NOTICE-nconvert.md)
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/copyright DESTINATION share/doc/halcyra)
foreach(size 32 48 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/icons/${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME ${HALCYRA_APP_ID}.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halcyra)
# The version the program's --version prints.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Halcyra)
set(CPACK_PACKAGE_CONTACT "Halcyra <support@halcyra.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts TIFF images, multi-page files too, into JPEG files in batches")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package carries no debug data: its binaries are stripped as they are packed.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The converter and the page splitter are embedded in the program and run from the temporary
# folder, so their libraries are named here (libtiff and libjpeg only when they are not linked in,
# see StaticCodecs.cmake; Exiv2 for the converter's metadata module); the program's own (Qt 6
# widgets) come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(tool_depends "liblcms2-2, libexiv2-27")
if(NOT HALCYRA_STATIC_CODECS)
  set(tool_depends "libtiff6, libjpeg62-turbo, ${tool_depends}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${tool_depends}, fonts-liberation")
# Open Folder hands the folder to xdg-open; without it the program says so in a box.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
