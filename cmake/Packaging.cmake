# The Debian package of the whole suite, built by CPack from what the install rules install
# (`make package` at the top builds it in a folder of its own; any configured build folder makes one
# with `cpack -G DEB`). Its dependencies come from the shared libraries the programs, libraries and
# the driver module need (dpkg-shlibdeps), and from what the maintainer scripts and the outside
# steps run: the bus daemon, the X server of the driver's input ABI.
set(QELVARO_PACKAGE_VERSION 17.0.5.1)
set(QELVARO_PACKAGE_MAINTAINER "Qelvaro Ravlin developers <ravlin@qelvaro.com>" CACHE STRING
  "The package's maintainer, as the Debian control file names one")

# The package's own documents: the README, its copyright file and its change log (gzip -9n).
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/data/package/copyright
  DESTINATION ${QELVARO_INSTALL_DOC_DIR})
configure_file(${PROJECT_SOURCE_DIR}/data/package/changelog.in ${PROJECT_BINARY_DIR}/package/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/package/changelog.gz
  COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/package/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/package/changelog
  VERBATIM)
add_custom_target(qel_package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/package/changelog.gz)
add_dependencies(qel_installed qel_package_changelog)
install(FILES ${PROJECT_BINARY_DIR}/package/changelog.gz DESTINATION ${QELVARO_INSTALL_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/package/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${QELVARO_PACKAGE_NAME})

# The maintainer scripts, and the configuration files that dpkg keeps as the administrator left them.
set(QELVARO_UPDATE_HIVES ${QELVARO_INSTALL_FULL_HELPER_DIR}/update-machine-hives)
set(qel_control_files)
foreach(script postinst prerm postrm)
  configure_file(${PROJECT_SOURCE_DIR}/data/package/${script}.in ${PROJECT_BINARY_DIR}/package/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  list(APPEND qel_control_files ${PROJECT_BINARY_DIR}/package/${script})
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/package/conffiles
  "${QELVARO_INSTALL_BUS_CONFIG}\n${QELVARO_INSTALL_AUTOSTART_DIR}/RavlinEnh.desktop\n")
list(APPEND qel_control_files ${PROJECT_BINARY_DIR}/package/conffiles)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QELVARO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${QELVARO_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Qelvaro Inc.")
set(CPACK_PACKAGE_CONTACT ${QELVARO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QELVARO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "driver suite for notebook touchpads and pointing sticks on X.org
Qelvaro Ravlin reads the notebook's pointing device, turns its raw packets into
pointer motion, buttons, scrolling and gestures, and lets the user tune all of
it. It holds the X input driver ravlin_drv, the enhancements daemon RavlinEnh
(scrolling zones, gestures, the tray icon), started with each X session, the
control panel RavlinCpl, the command-line tool qelcontrol, the shared and
language libraries, the install-time tool infreg with the machine data it
turns into the settings store, and the private message bus they talk over.")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "dbus-daemon, xserver-xorg-core, xorg-input-abi-${QELVARO_XORG_INPUT_ABI_MAJOR}")
set(CPACK_DEBIAN_PACKAGE_PROVIDES xorg-driver-input)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${qel_control_files})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The install rules name absolute folders beside the prefix's: they go below the package's root.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Compressed on every core there is: the sanitized test tree's programs are large.
set(CPACK_THREADS 0)
# CPack installs what is built; `make package` builds what is installed, not the whole tree.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

# Last of all: every folder that holds what was installed is open to every user, whatever the
# installer's umask cut from the folders the installation made (the package takes the folders'
# modes from its staging folder). Only read and search rights are added, so folders of the system
# that were open already stay as they were.
install(CODE [[
  set(qel_folders)
  foreach(qel_path IN LISTS CMAKE_INSTALL_MANIFEST_FILES ITEMS /opt/Qelvaro/ /var/lib/Qelvaro/)
    get_filename_component(qel_folder "${qel_path}" DIRECTORY)
    while(NOT qel_folder STREQUAL "/" AND NOT qel_folder STREQUAL "")
      list(APPEND qel_folders "$ENV{DESTDIR}${qel_folder}")
      get_filename_component(qel_folder "${qel_folder}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES qel_folders)
  execute_process(COMMAND chmod go+rx ${qel_folders} RESULT_VARIABLE qel_chmod)
  if(NOT qel_chmod EQUAL 0)
    message(FATAL_ERROR "cannot open the installed folders to every user")
  endif()
]])
