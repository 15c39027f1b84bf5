# What "make install" puts where, and the Debian package built from it by CPack
# (./scripts/package). Included from the top CMakeLists.txt.
include(GNUInstallDirs)

set(ZEITLOTSE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ZEITLOTSE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zeitlotse)

install(TARGETS zeitlotse RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZEITLOTSE_PACKAGING_DIR}/zeitlotse.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/ui/icon/zeitlotse-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME zeitlotse.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/ui/icon/zeitlotse.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The operator's guide with its screenshots, and the files Debian asks of every package.
file(GLOB ZEITLOTSE_GUIDE_PICTURES ${PROJECT_SOURCE_DIR}/docs/anleitung-*.png)
install(FILES ${PROJECT_SOURCE_DIR}/docs/anleitung.md ${ZEITLOTSE_GUIDE_PICTURES}
              ${ZEITLOTSE_PACKAGING_DIR}/copyright
        DESTINATION ${ZEITLOTSE_DOC_DIR})

# Compressed without a time stamp, so that the package is the same on every build.
set(ZEITLOTSE_GENERATED_DOCS ${CMAKE_CURRENT_BINARY_DIR}/packaging)
find_program(GZIP_PROGRAM gzip)
find_program(CMARK_GFM_PROGRAM cmark-gfm)
if(GZIP_PROGRAM)
    add_custom_command(
        OUTPUT ${ZEITLOTSE_GENERATED_DOCS}/changelog.gz ${ZEITLOTSE_GENERATED_DOCS}/zeitlotse.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEITLOTSE_GENERATED_DOCS}
        COMMAND ${GZIP_PROGRAM} -9nc ${ZEITLOTSE_PACKAGING_DIR}/changelog
                > ${ZEITLOTSE_GENERATED_DOCS}/changelog.gz
        COMMAND ${GZIP_PROGRAM} -9nc ${ZEITLOTSE_PACKAGING_DIR}/zeitlotse.1
                > ${ZEITLOTSE_GENERATED_DOCS}/zeitlotse.1.gz
        DEPENDS ${ZEITLOTSE_PACKAGING_DIR}/changelog ${ZEITLOTSE_PACKAGING_DIR}/zeitlotse.1
        VERBATIM)
    set(ZEITLOTSE_PACKAGE_FILES ${ZEITLOTSE_GENERATED_DOCS}/changelog.gz
                                ${ZEITLOTSE_GENERATED_DOCS}/zeitlotse.1.gz)
    install(FILES ${ZEITLOTSE_GENERATED_DOCS}/changelog.gz DESTINATION ${ZEITLOTSE_DOC_DIR})
    install(FILES ${ZEITLOTSE_GENERATED_DOCS}/zeitlotse.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# The guide as a web page too, for the browser; only where cmark-gfm is installed.
if(CMARK_GFM_PROGRAM)
    add_custom_command(
        OUTPUT ${ZEITLOTSE_GENERATED_DOCS}/anleitung.html
        COMMAND ${CMAKE_COMMAND} -DCMARK=${CMARK_GFM_PROGRAM}
                -DINPUT=${PROJECT_SOURCE_DIR}/docs/anleitung.md
                -DOUTPUT=${ZEITLOTSE_GENERATED_DOCS}/anleitung.html
                -P ${ZEITLOTSE_PACKAGING_DIR}/guide_html.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/anleitung.md ${ZEITLOTSE_PACKAGING_DIR}/guide_html.cmake
        VERBATIM)
    list(APPEND ZEITLOTSE_PACKAGE_FILES ${ZEITLOTSE_GENERATED_DOCS}/anleitung.html)
    install(FILES ${ZEITLOTSE_GENERATED_DOCS}/anleitung.html DESTINATION ${ZEITLOTSE_DOC_DIR})
endif()
add_custom_target(zeitlotse_package_files ALL DEPENDS ${ZEITLOTSE_PACKAGE_FILES})

# The package is made from what the program's target and the files above built: packaging
# does not rebuild the tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zeitlotse)
set(CPACK_PACKAGE_VENDOR Zeitlotse)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zeitlotse <info@zeitlotse.de>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.zeitlotse.de/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's German texts (the buttons, the file dialog), which the program loads at its start: a
# package of data, which dpkg-shlibdeps cannot find.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qttranslations5-l10n)
# The system's certificates, for the portals' https addresses.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ca-certificates)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "timing clock to online timing portal, for motorsport timekeepers
Zeitlotse forwards the times of a TAG Heuer Chronoprinter on a serial port
to the event's online timing portal (DMSB, ADAC, TW-Sportsoft). The
timekeeper types the start number for each time the clock takes; the
program sends it and shows what was confirmed, what failed and what can
be sent again. The user interface is German.")
include(CPack)
