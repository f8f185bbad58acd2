# Installation: the program with its launcher, desktop entry, AppStream metainfo and icon, the
# runner, the emulator, the control library with its header and pkg-config file, the man pages
# and the example configuration. The Debian packages are built from debian/, which splits what
# this installs into libqx250vtapi1, libqx250vtapi-dev, qx250vt and qx250vt-emu; the capture
# rights are set by the qx250vt package at installation (debian/qx250vt.postinst).
include(GNUInstallDirs)

set(_qx_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_qx_gen ${PROJECT_BINARY_DIR}/packaging)

foreach(program QX250VTQoSAP qx250vt-qos qx250vt-emu)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
        install(FILES ${_qx_pkg}/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endforeach()

# The capture helper that the library runs when its process may not capture; the package
# gives it CAP_NET_RAW and its group at installation (debian/qx250vt-capture-helper.postinst).
install(TARGETS qx250vt-capture-helper RUNTIME DESTINATION ${QX_CAPTURE_HELPER_DIR})

# The control library for other programs: library (with its SONAME link and the development
# link), header, pkg-config file.
install(TARGETS QX250VTAPI LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/api/qx250vtapi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
configure_file(${_qx_pkg}/qx250vtapi.pc.in ${_qx_gen}/qx250vtapi.pc @ONLY)
install(FILES ${_qx_gen}/qx250vtapi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The desktop entry starts the program through a launcher that gives it a working folder.
if(TARGET QX250VTQoSAP)
    configure_file(${_qx_pkg}/qx250vt.in ${_qx_gen}/qx250vt @ONLY)
    install(PROGRAMS ${_qx_gen}/qx250vt DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${_qx_pkg}/qx250vt.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${_qx_pkg}/qx250vt.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${_qx_pkg}/org.qx250vt.qx250vt.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${_qx_pkg}/qx250vt.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${_qx_pkg}/qx250vt.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/examples/qos-8-streams.cfg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/qx250vt/examples)
