# Run by cmake --install (and cpack): writes the menu entry and the autostart
# entry with Path= set to where the band pictures are installed under the
# prefix installed to, and installs them. Given LUMBRA_PACKAGING_DIR,
# LUMBRA_GENERATED_DIR and LUMBRA_INSTALL_DATADIR.
set(LUMBRA_DATA_DIR "${CMAKE_INSTALL_PREFIX}/${LUMBRA_INSTALL_DATADIR}/lumbra")
set(written "${LUMBRA_GENERATED_DIR}/launchers")
configure_file("${LUMBRA_PACKAGING_DIR}/lumbra.desktop.in" "${written}/applications/lumbra.desktop" @ONLY)
configure_file("${LUMBRA_PACKAGING_DIR}/lumbra-autostart.desktop.in" "${written}/autostart/lumbra.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${LUMBRA_INSTALL_DATADIR}/applications" TYPE FILE
     FILES "${written}/applications/lumbra.desktop")
# The system's configuration directory, as GNUInstallDirs places it: /etc
# for /usr, PREFIX/etc elsewhere.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(sysconf "/etc")
else()
  set(sysconf "${CMAKE_INSTALL_PREFIX}/etc")
endif()
file(INSTALL DESTINATION "${sysconf}/xdg/autostart" TYPE FILE FILES "${written}/autostart/lumbra.desktop")
