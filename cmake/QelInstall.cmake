# Where the suite installs. Included before the folders (their data files name these places), and
# qel_install_deliverables() at the end, which holds the install rules of the programs and libraries
# in one place that names their targets.
#
# The suite's own fixed places (/opt/Qelvaro, /var/lib/Qelvaro, the bus socket) and the folders the
# X server, systemd, the bus and the desktop look in are absolute; the programs and libraries go
# below the prefix, which is /usr unless one is given, as in the package.
# CMake's own default, /usr/local, is replaced once per build folder (also in one configured before
# the suite installed anything); a prefix given later stays.
if(NOT DEFINED QELVARO_INSTALL_PREFIX_CHOSEN)
  # A build folder configured before keeps its cache file; in a new one CMake says whether it defaulted.
  if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT OR
     (EXISTS ${CMAKE_BINARY_DIR}/CMakeCache.txt AND CMAKE_INSTALL_PREFIX STREQUAL "/usr/local"))
    set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix of the programs and libraries" FORCE)
  endif()
  set(QELVARO_INSTALL_PREFIX_CHOSEN ON CACHE INTERNAL "The install prefix's default was applied")
endif()
include(GNUInstallDirs)
# Every folder an installation makes is open to every user, whatever the installer's umask: each
# user's daemon and control panel read their texts, pictures and machine hives.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(QELVARO_PACKAGE_NAME qelvaro-ravlin)
# The suite's shared libraries, which only its programs load, and the helpers of the installation.
set(QELVARO_INSTALL_PRIVATE_DIR lib/${QELVARO_PACKAGE_NAME})
set(QELVARO_INSTALL_FULL_PRIVATE_DIR ${CMAKE_INSTALL_PREFIX}/${QELVARO_INSTALL_PRIVATE_DIR})
set(QELVARO_INSTALL_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/${QELVARO_PACKAGE_NAME})
set(QELVARO_INSTALL_FULL_HELPER_DIR ${CMAKE_INSTALL_FULL_LIBEXECDIR}/${QELVARO_PACKAGE_NAME})
set(QELVARO_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QELVARO_PACKAGE_NAME})
set(QELVARO_INSTALL_FULL_DOC_DIR ${CMAKE_INSTALL_PREFIX}/${QELVARO_INSTALL_DOC_DIR})

# The X server's folders: its input modules and its own configuration snippets.
pkg_get_variable(qel_xorg_moduledir xorg-server moduledir)
pkg_get_variable(qel_xorg_sysconfigdir xorg-server sysconfigdir)
if(NOT qel_xorg_moduledir OR NOT qel_xorg_sysconfigdir)
  message(FATAL_ERROR "pkg-config does not name the X server's module and configuration folders (xorg-server.pc)")
endif()
set(QELVARO_INSTALL_XMODULE_DIR ${qel_xorg_moduledir}/input)
set(QELVARO_INSTALL_XCONFIG_DIR ${qel_xorg_sysconfigdir})
# The driver module runs in an X server of the input ABI it was built for, which Debian's X server
# package provides as xorg-input-abi-<major>.
pkg_get_variable(qel_xorg_input_abi xorg-server abi_xinput)
string(REGEX REPLACE "\\..*" "" QELVARO_XORG_INPUT_ABI_MAJOR "${qel_xorg_input_abi}")

# The private bus: its configuration beside the system's and the session's, its socket and service
# units where systemd keeps those of packages.
pkg_get_variable(qel_systemd_unitdir systemd systemdsystemunitdir)
if(NOT qel_systemd_unitdir)
  set(qel_systemd_unitdir /lib/systemd/system)
endif()
set(QELVARO_INSTALL_UNIT_DIR ${qel_systemd_unitdir})
set(QELVARO_INSTALL_BUS_CONFIG_DIR /etc/dbus-1)
set(QELVARO_INSTALL_BUS_CONFIG ${QELVARO_INSTALL_BUS_CONFIG_DIR}/qelvaro-bus.conf)
find_program(QELVARO_DBUS_DAEMON dbus-daemon PATHS /usr/bin /bin NO_DEFAULT_PATH)
if(NOT QELVARO_DBUS_DAEMON)
  set(QELVARO_DBUS_DAEMON /usr/bin/dbus-daemon)
endif()
# Desktop sessions start what this folder names once per session.
set(QELVARO_INSTALL_AUTOSTART_DIR /etc/xdg/autostart)

function(qel_install_deliverables)
  # The programs find the suite's libraries through a run path from their own folder, so an
  # installation below DESTDIR runs as it is.
  file(RELATIVE_PATH qel_bin_to_private ${CMAKE_INSTALL_FULL_BINDIR} ${QELVARO_INSTALL_FULL_PRIVATE_DIR})
  set_target_properties(RavlinEnh RavlinCpl qelcontrol PROPERTIES INSTALL_RPATH "\$ORIGIN/${qel_bin_to_private}")
  install(TARGETS RavlinEnh RavlinCpl qelcontrol RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # infreg is run by the installer, as root.
  install(TARGETS infreg RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
  install(TARGETS ravlinapi libravlindev LIBRARY DESTINATION ${QELVARO_INSTALL_PRIVATE_DIR})
  install(TARGETS ravlin_drv LIBRARY DESTINATION ${QELVARO_INSTALL_XMODULE_DIR})

  # The machine hives' step of every installation: infreg, then hivemerge where hives exist already.
  set(QELVARO_INFREG ${CMAKE_INSTALL_FULL_SBINDIR}/infreg)
  set(QELVARO_HIVEMERGE ${QELVARO_INSTALL_FULL_HELPER_DIR}/hivemerge)
  configure_file(${PROJECT_SOURCE_DIR}/tools/infreg/update-machine-hives.in
    ${PROJECT_BINARY_DIR}/install/update-machine-hives @ONLY)
  install(TARGETS hivemerge RUNTIME DESTINATION ${QELVARO_INSTALL_HELPER_DIR})
  install(PROGRAMS ${PROJECT_BINARY_DIR}/install/update-machine-hives DESTINATION ${QELVARO_INSTALL_HELPER_DIR})

  # What an installation runs, built by `make package` without the tests.
  add_custom_target(qel_installed)
  add_dependencies(qel_installed RavlinEnh RavlinCpl qelcontrol infreg hivemerge ravlinapi libravlindev ravlin_drv
    uitext_libraries uitext_enh_libraries qel_machine_hives)
endfunction()
