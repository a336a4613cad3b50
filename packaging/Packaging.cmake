# Installing Lumbra (cmake --install), and its Debian package (cpack -G DEB).
#
#   bin/lumbra
#   share/lumbra/                  what the program opens at run time: the
#                                  tray's band pictures and the help document
#   share/applications/lumbra.desktop        the menu entry; Path= is
#                                  share/lumbra, where the pictures are
#   share/icons/hicolor/NxN/apps/lumbra.png  drawn from resources/lumbra.ico
#   share/metainfo/org.example.lumbra.metainfo.xml
#   share/lumbra/screenshots/window.png      the metainfo's screenshot
#   share/man/man1/lumbra.1.gz
#   share/doc/lumbra/              copyright, changelog.gz
#   /etc/xdg/autostart/lumbra.desktop        off (Hidden=true) until a user
#                                  turns it on ($PREFIX/etc/... outside /usr)
#
# The package is built for /usr. The launchers are written at install time,
# so that their Path= names the prefix really installed to, whether given
# at configure time, to cmake --install --prefix, or by cpack.

# Sanitizer builds are for the tests only.
if(LUMBRA_SANITIZE)
  return()
endif()

include(GNUInstallDirs)
set(LUMBRA_PACKAGING_DIR ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(LUMBRA_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)

install(TARGETS lumbra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${RUNTIME_ICONS} resources/lumbra98.html DESTINATION ${CMAKE_INSTALL_DATADIR}/lumbra)

# The application icons, drawn by the program's own icon reader.
set(LUMBRA_ICON_SIZES 16 32 48 64 128 256)
add_executable(lumbra_hicolor_icons tools/hicolor_icons.cpp)
target_link_libraries(lumbra_hicolor_icons PRIVATE lumbra_core)
set(hicolor_dir ${LUMBRA_GENERATED_DIR}/hicolor)
set(hicolor_pngs)
foreach(size ${LUMBRA_ICON_SIZES})
  list(APPEND hicolor_pngs ${hicolor_dir}/${size}x${size}/apps/lumbra.png)
endforeach()
add_custom_command(OUTPUT ${hicolor_pngs}
  COMMAND lumbra_hicolor_icons ${CMAKE_CURRENT_SOURCE_DIR}/resources/lumbra.ico ${hicolor_dir} ${LUMBRA_ICON_SIZES}
  DEPENDS lumbra_hicolor_icons ${CMAKE_CURRENT_SOURCE_DIR}/resources/lumbra.ico
  COMMENT "Drawing the application icons"
  VERBATIM)

# The manual page and the package's change log, with the version; both
# compressed as Debian wants them, without a name or time stamp inside.
configure_file(${LUMBRA_PACKAGING_DIR}/lumbra.1.in ${LUMBRA_GENERATED_DIR}/lumbra.1 @ONLY)
string(TIMESTAMP LUMBRA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${LUMBRA_PACKAGING_DIR}/changelog.in ${LUMBRA_GENERATED_DIR}/changelog @ONLY)
set(compressed)
foreach(name lumbra.1 changelog)
  add_custom_command(OUTPUT ${LUMBRA_GENERATED_DIR}/${name}.gz
    COMMAND gzip -9nkf ${LUMBRA_GENERATED_DIR}/${name}
    DEPENDS ${LUMBRA_GENERATED_DIR}/${name}
    VERBATIM)
  list(APPEND compressed ${LUMBRA_GENERATED_DIR}/${name}.gz)
endforeach()
add_custom_target(lumbra_install_files ALL DEPENDS ${hicolor_pngs} ${compressed})

foreach(size ${LUMBRA_ICON_SIZES})
  install(FILES ${hicolor_dir}/${size}x${size}/apps/lumbra.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${LUMBRA_PACKAGING_DIR}/org.example.lumbra.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The metainfo's screenshot, taken of the window on the end-to-end desktop.
install(FILES ${LUMBRA_PACKAGING_DIR}/screenshots/window.png DESTINATION ${CMAKE_INSTALL_DATADIR}/lumbra/screenshots)
install(FILES ${LUMBRA_GENERATED_DIR}/lumbra.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${LUMBRA_PACKAGING_DIR}/copyright ${LUMBRA_GENERATED_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumbra)
install(CODE "
  set(LUMBRA_PACKAGING_DIR \"${LUMBRA_PACKAGING_DIR}\")
  set(LUMBRA_GENERATED_DIR \"${LUMBRA_GENERATED_DIR}\")
  set(LUMBRA_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${LUMBRA_PACKAGING_DIR}/InstallLaunchers.cmake\")
")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumbra)
set(CPACK_PACKAGE_VENDOR "The Lumbra developers")
set(CPACK_PACKAGE_CONTACT "The Lumbra developers <lumbra@lumbra.example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compact system-health monitor for the desktop")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Lumbra watches the health of the running system from one small window and\n"
  "from the desktop's notification area: bar gauges for the kernel's thread\n"
  "and file-handle tables and for memory, a traffic graph of the dial-up\n"
  "connection with TX, RX and CD lamps, a panel of user and hardware facts,\n"
  "and a tray icon whose picture and tooltip follow the load. A few shell\n"
  "commands come with it: hide the panel, restart or power off through\n"
  "systemd-logind, keep the window on top.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the program links, from the binary itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What it loads or starts without linking it: Qt's X11 platform plugin;
# the faces its forms name, xdg-open for the help and the about link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${LUMBRA_PACKAGING_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# Install into a staging DESTDIR with the real prefix, so the launchers
# written at install time name /usr/share/lumbra, and /etc is the package's.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
