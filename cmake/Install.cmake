# What `cmake --install` puts where, and the Debian package built from it (scripts/package.sh).
#
#   bin/                               the six programs; users as alarmdesk-users, since Debian's
#                                      coreutils owns /usr/bin/users
#   share/alarmdesk/demo/              a sample setup.ini, the alarm sounds att.wav and pr.wav and a
#                                      few objects' own sounds in sound/ (msgserver's demo world)
#   share/applications/, share/icons/  menu entries and icons of alarmdesk, users and mapview
#   share/man/man1/                    manual pages of msgserver, linktool and maptool
#
# The programs read setup.ini and the sounds from the folder they are started in, so the demo
# folder is meant to be copied somewhere writable and the programs started there.
include(GNUInstallDirs)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(demo_install_dir ${CMAKE_INSTALL_DATADIR}/alarmdesk/demo)

# The name each program is installed under (the tests run them by it).
foreach(program alarmdesk users mapview msgserver linktool maptool)
    set(installed_name_of_${program} ${program})
endforeach()
set(installed_name_of_users alarmdesk-users)

foreach(program alarmdesk mapview msgserver linktool maptool)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
if(TARGET users)
    install(PROGRAMS $<TARGET_FILE:users> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${installed_name_of_users})
endif()

install(FILES ${packaging_dir}/setup.ini DESTINATION ${demo_install_dir})

# The demo sounds are those that scripts/run.sh puts in its demo folder: msgserver writes them for
# its default world at build time.
if(TARGET msgserver)
    set(demo_sounds_dir ${PROJECT_BINARY_DIR}/demo_sounds)
    add_custom_command(OUTPUT ${demo_sounds_dir}/att.wav
                       COMMAND ${CMAKE_COMMAND} -E rm -rf ${demo_sounds_dir}
                       COMMAND msgserver --write-sounds ${demo_sounds_dir}
                       DEPENDS msgserver
                       COMMENT "Writing the demo sounds"
                       VERBATIM)
    add_custom_target(demo_sounds ALL DEPENDS ${demo_sounds_dir}/att.wav)
    install(DIRECTORY ${demo_sounds_dir}/ DESTINATION ${demo_install_dir})
endif()

if(BUILD_GUI)
    foreach(entry alarmdesk alarmdesk-users alarmdesk-mapview)
        install(FILES ${packaging_dir}/${entry}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
        install(FILES ${packaging_dir}/icons/${entry}.svg
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    endforeach()
endif()

foreach(page msgserver linktool maptool)
    if(TARGET ${page})
        install(FILES ${packaging_dir}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endforeach()

# The Debian package. Its dependencies are the runtime packages of the libraries the programs name
# (dpkg -S on them, Debian 12; the lowest versions as dpkg-shlibdeps gives them), plus Qt's platform
# plugins, without which the windowed programs cannot open a window. scripts/package.sh checks the
# list against the built programs before it packs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME alarmdesk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fire-service duty workstation, user administration and map view")
set(CPACK_PACKAGE_DESCRIPTION
    "alarmdesk is the duty workstation of a fire service against a central alarm-monitoring message \
server; users administers its user base; mapview shows maps and the server's tile map. msgserver is a \
stand-in message server with a generated demo world; linktool and maptool are command-line utilities \
for the link's data formats and for map files.")
set(CPACK_PACKAGE_CONTACT "alarmdesk developers <alarmdesk@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.35), libstdc++6 (>= 11), libgcc-s1 (>= 3.4), zlib1g (>= 1:1.2.0), libinireader0 (>= 48), \
libalglib3.19 (>= 3.19.0), libqt6core6 (>= 6.4.0), libqt6gui6 (>= 6.1.2), libqt6widgets6 (>= 6.3.0), \
libqt6multimedia6 (>= 6.2.1), qt6-qpa-plugins")
include(CPack)
