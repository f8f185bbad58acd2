# Installation and the Debian package: the program with its desktop entry and icon, the runner,
# the emulator, the control library with its header and pkg-config file, the runner's man page
# and the example configuration. Build the package from a build folder with
#   cpack -G DEB            (or: cmake --build build --target package)
# The program and the runner get file capabilities at installation (packaging/postinst.in), so
# they capture without root.
include(GNUInstallDirs)

# The package installs into /usr; paths written into its scripts follow it.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(QX_PKG_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(QX_PKG_BINDIR ${QX_PKG_PREFIX}/${CMAKE_INSTALL_BINDIR})
set(QX_PKG_DATADIR ${QX_PKG_PREFIX}/${CMAKE_INSTALL_DATADIR}/qx250vt)
# Debian's multiarch library folder; GNUInstallDirs picks it only for a /usr prefix.
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()

set(_qx_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_qx_gen ${PROJECT_BINARY_DIR}/packaging)

# Programs; the GUI only when it is built.
set(QX_CAPTURE_PROGRAMS "")
foreach(program QX250VTQoSAP qx250vt-qos qx250vt-emu)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
foreach(program QX250VTQoSAP qx250vt-qos)
    if(TARGET ${program})
        string(APPEND QX_CAPTURE_PROGRAMS " ${QX_PKG_BINDIR}/${program}")
    endif()
endforeach()
string(STRIP "${QX_CAPTURE_PROGRAMS}" QX_CAPTURE_PROGRAMS)

# The control library for other programs: library, header, pkg-config file.
install(TARGETS QX250VTAPI LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/api/qx250vtapi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
configure_file(${_qx_pkg}/qx250vtapi.pc.in ${_qx_gen}/qx250vtapi.pc @ONLY)
install(FILES ${_qx_gen}/qx250vtapi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The desktop entry starts the program through a launcher that gives it a working folder.
if(TARGET QX250VTQoSAP)
    configure_file(${_qx_pkg}/qx250vt.in ${_qx_gen}/qx250vt @ONLY)
    install(PROGRAMS ${_qx_gen}/qx250vt DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${_qx_pkg}/qx250vt.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${_qx_pkg}/qx250vt.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${_qx_pkg}/qx250vt.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/examples/qos-8-streams.cfg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/qx250vt/examples)

# Man pages are installed compressed, as Debian keeps them.
find_program(QX_GZIP gzip)
if(TARGET qx250vt-qos AND QX_GZIP)
    add_custom_command(OUTPUT ${_qx_gen}/qx250vt-qos.1.gz
        COMMAND ${QX_GZIP} -9 -n -c ${_qx_pkg}/qx250vt-qos.1 > ${_qx_gen}/qx250vt-qos.1.gz
        DEPENDS ${_qx_pkg}/qx250vt-qos.1 VERBATIM)
    add_custom_target(qx250vt-man ALL DEPENDS ${_qx_gen}/qx250vt-qos.1.gz)
    install(FILES ${_qx_gen}/qx250vt-qos.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

configure_file(${_qx_pkg}/postinst.in ${_qx_gen}/postinst @ONLY)
file(CHMOD ${_qx_gen}/postinst
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qx250vt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "QoS tests of VLAN switches with the QX-250VT tester")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Runs QoS tests with the QX-250VT two-port Ethernet tester: the program QX250VTQoSAP (live\n"
    "tables and charts, CSV reports, saved report viewer), the headless runner qx250vt-qos\n"
    "with a verdict on whether the DUT honours VLAN priorities, the tester emulator\n"
    "qx250vt-emu, and the control library libQX250VTAPI.so with its header and pkg-config file.")
set(CPACK_PACKAGE_CONTACT "QX-250VT maintainers <qx250vt@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# setcap for the capabilities; the Qt platform plugins for the windows.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin")
if(TARGET QX250VTQoSAP)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-qpa-plugins")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_qx_gen}/postinst ${_qx_pkg}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
