# Installing the game (cmake --install BUILD --prefix P) and packing it as a Debian package (cpack -G DEB).
# An installed nightbeam finds its data in P/share/nightbeam beside its P/bin (see src/app/data_paths.h).

# The reverse-DNS name of the desktop entry and the metadata.
set(NB_APP_ID "org.nightbeam.nightbeam")
set(NB_HOMEPAGE "https://nightbeam.example.org" CACHE STRING "The game's home page (metadata, screenshots)")
# The day this version was released: the metadata's release and the manual's date (not the build's day, so
# two builds of one version give the same files).
set(NB_RELEASE_DATE "2027-01-04")
set(NB_MAINTAINER "The nightbeam developers <nightbeam@example.org>")

set(NB_INSTALL_DATADIR "share/nightbeam")
set(NB_DIST_DIR "${CMAKE_SOURCE_DIR}/dist")
set(NB_DIST_BUILD_DIR "${CMAKE_BINARY_DIR}/dist")

install(TARGETS nightbeam RUNTIME DESTINATION bin)
if(TARGET nightbeam-headless)
  install(TARGETS nightbeam-headless RUNTIME DESTINATION bin)
endif()

# The content folder as the build tree reads it, and the packed downloadable content beside it.
install(DIRECTORY ${NB_ASSETS_DIR}/ DESTINATION ${NB_INSTALL_DATADIR}/assets PATTERN README.md EXCLUDE)
install(FILES ${NB_CONTENT_DIR}/content0-scenes.bundle ${NB_CONTENT_DIR}/content0-assets.bundle
        DESTINATION ${NB_INSTALL_DATADIR}/content)

# The desktop: the menu entry, the software centre's metadata and the icon at each size tools/art draws.
configure_file(${NB_DIST_DIR}/nightbeam.metainfo.xml.in ${NB_DIST_BUILD_DIR}/${NB_APP_ID}.metainfo.xml @ONLY)
configure_file(${NB_DIST_DIR}/nightbeam.desktop.in ${NB_DIST_BUILD_DIR}/${NB_APP_ID}.desktop COPYONLY)
install(FILES ${NB_DIST_BUILD_DIR}/${NB_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${NB_DIST_BUILD_DIR}/${NB_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size 48 64 128 256 512)
  install(FILES ${NB_DIST_DIR}/icons/nightbeam-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME nightbeam.png)
endforeach()

# The manual page and the changelog go in compressed, as Debian keeps them (gzip -n: no time stamp inside).
configure_file(${NB_DIST_DIR}/nightbeam.6 ${NB_DIST_BUILD_DIR}/nightbeam.6 @ONLY)
configure_file(${NB_DIST_DIR}/changelog.in ${NB_DIST_BUILD_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${NB_DIST_BUILD_DIR}/nightbeam.6.gz ${NB_DIST_BUILD_DIR}/changelog.gz
                   COMMAND gzip -9nkf ${NB_DIST_BUILD_DIR}/nightbeam.6 ${NB_DIST_BUILD_DIR}/changelog
                   DEPENDS ${NB_DIST_BUILD_DIR}/nightbeam.6 ${NB_DIST_BUILD_DIR}/changelog
                   COMMENT "Compressing the manual page and the changelog" VERBATIM)
add_custom_target(nb_dist ALL DEPENDS ${NB_DIST_BUILD_DIR}/nightbeam.6.gz ${NB_DIST_BUILD_DIR}/changelog.gz)
install(FILES ${NB_DIST_BUILD_DIR}/nightbeam.6.gz DESTINATION share/man/man6)
install(FILES ${NB_DIST_DIR}/copyright ${NB_DIST_BUILD_DIR}/changelog.gz DESTINATION share/doc/nightbeam)

# Everything the rules above install, for a build that only packs (./dev package).
add_custom_target(nb_installed)
add_dependencies(nb_installed nightbeam nb_content nb_dist)
if(TARGET nightbeam-headless)
  add_dependencies(nb_installed nightbeam-headless)
endif()

# The Debian package: the libraries' packages as dpkg-shlibdeps finds them, plus what the game opens without
# linking it (the font, and GL through libepoxy).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nightbeam)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The nightbeam developers")
set(CPACK_PACKAGE_CONTACT "${NB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "top-down survival game with a flashlight against zombies")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "You stand in the dark with a flashlight and turn on the spot while zombies\n"
    "walk in from the darkness. The beam reveals them and burns them down; the\n"
    "battery drains while it is lit. Two story worlds, a survival level, upgrades\n"
    "and abilities; keys, mouse, touch and game controllers.")
set(CPACK_RESOURCE_FILE_LICENSE "${CMAKE_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${NB_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl and libarchive are opened when a download is due, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libgl1, libegl1, libcurl4, libarchive13")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/package_games_dir.cmake")
include(CPack)
