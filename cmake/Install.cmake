# Where `cmake --install` puts wirescape, laid out as Debian lays out a game: the program in
# games/ (on Debian's PATH, /usr/games for a package), its manual in section 6, and, when the
# build has a window, its desktop entry, icon and the files a screen-saver daemon reads.

include(GNUInstallDirs)

if(NOT DEFINED WIRESCAPE_WINDOW)
    option(WIRESCAPE_WINDOW "Build the SDL2 window front-end (off: a program for servers)" ON)
endif()

# The package the install makes, and after which its documents' folder is named: the terminal-only
# build is a package of its own that takes the place of the full one.
if(WIRESCAPE_WINDOW)
    set(WIRESCAPE_PACKAGE_NAME wirescape)
else()
    set(WIRESCAPE_PACKAGE_NAME wirescape-terminal)
endif()
set(WIRESCAPE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${WIRESCAPE_PACKAGE_NAME}")

set(WIRESCAPE_INSTALL_GAMEDIR "games" CACHE PATH
    "Where the program is installed, under the prefix (Debian's games go to /usr/games)")
# xscreensaver reads its programs' settings descriptions and runs its programs from these two
# folders of its own, whatever the prefix it was built with; a package for /usr lands in them.
set(WIRESCAPE_INSTALL_SAVER_CONFIGDIR "${CMAKE_INSTALL_DATADIR}/xscreensaver/config" CACHE PATH
    "Where xscreensaver's settings dialog finds wirescape.xml (/usr/share/xscreensaver/config)")
set(WIRESCAPE_INSTALL_SAVER_HACKDIR "${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver" CACHE PATH
    "Where xscreensaver looks for the programs it runs (/usr/libexec/xscreensaver)")

foreach(folder GAMEDIR SAVER_CONFIGDIR SAVER_HACKDIR)
    if(IS_ABSOLUTE "${WIRESCAPE_INSTALL_${folder}}")
        set(WIRESCAPE_INSTALL_FULL_${folder} "${WIRESCAPE_INSTALL_${folder}}")
    else()
        set(WIRESCAPE_INSTALL_FULL_${folder}
            "${CMAKE_INSTALL_PREFIX}/${WIRESCAPE_INSTALL_${folder}}")
    endif()
endforeach()

# The manual page and the changelog say which version they describe; a release that forgets
# one of them stops here rather than shipping a page that names another version.
file(STRINGS "${PROJECT_SOURCE_DIR}/docs/wirescape.6" manual_title REGEX "^\\.TH ")
if(NOT manual_title MATCHES "\"wirescape ${PROJECT_VERSION}\"")
    message(FATAL_ERROR "docs/wirescape.6 does not describe version ${PROJECT_VERSION}: "
                        "${manual_title}")
endif()
file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/changelog" changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^wirescape \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog does not begin with version ${PROJECT_VERSION}: "
                        "${changelog_top}")
endif()

# Debian ships manual pages and changelogs compressed, without the name and time gzip would
# otherwise record, so that the same sources always give the same package.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_files)
foreach(pair "docs/wirescape.6:wirescape.6.gz" "packaging/changelog:changelog.gz")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 compressed)
    add_custom_command(
        OUTPUT "${PROJECT_BINARY_DIR}/install/${compressed}"
        COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" "${GZIP_PROGRAM}"
                "${PROJECT_SOURCE_DIR}/${source}" "${PROJECT_BINARY_DIR}/install/${compressed}"
        DEPENDS "${PROJECT_SOURCE_DIR}/${source}"
        COMMENT "Compressing ${source}"
        VERBATIM)
    list(APPEND compressed_files "${PROJECT_BINARY_DIR}/install/${compressed}")
endforeach()
add_custom_target(wirescape_install_files ALL DEPENDS ${compressed_files})

install(TARGETS wirescape RUNTIME DESTINATION "${WIRESCAPE_INSTALL_GAMEDIR}")
# A Release install is stripped, as Debian's own tools strip a program: symbols, and the
# compiler's comment and note sections, go; other builds keep their symbols.
if(IS_ABSOLUTE "${WIRESCAPE_INSTALL_GAMEDIR}")
    set(installed_program "\$ENV{DESTDIR}${WIRESCAPE_INSTALL_GAMEDIR}/wirescape")
else()
    set(installed_program "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${WIRESCAPE_INSTALL_GAMEDIR}/wirescape")
endif()
install(CODE "
    if(CMAKE_INSTALL_CONFIG_NAME STREQUAL \"Release\" OR CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
            --remove-section=.comment --remove-section=.note
            \"${installed_program}\"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()")
install(FILES "${PROJECT_BINARY_DIR}/install/wirescape.6.gz"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright"
              "${PROJECT_BINARY_DIR}/install/changelog.gz"
              "${PROJECT_SOURCE_DIR}/README.md"
        DESTINATION "${WIRESCAPE_INSTALL_DOCDIR}")
# The README's own links: the pictures, the kept behaviour and the font's licence.
install(FILES "${PROJECT_SOURCE_DIR}/docs/BEHAVIOUR.md" "${PROJECT_SOURCE_DIR}/docs/FONT-LICENSE.md"
              "${PROJECT_SOURCE_DIR}/docs/snapshot-vga.png"
              "${PROJECT_SOURCE_DIR}/docs/snapshot-ega.png"
        DESTINATION "${WIRESCAPE_INSTALL_DOCDIR}/docs")
# A package carries the licence in its copyright file; other installs get it as it stands.
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${WIRESCAPE_INSTALL_DOCDIR}"
        COMPONENT licence)

if(WIRESCAPE_WINDOW)
    set(WIRESCAPE_DESKTOP_COMMAND "${WIRESCAPE_INSTALL_FULL_GAMEDIR}/wirescape")
    set(WIRESCAPE_SAVER_COMMAND "${WIRESCAPE_INSTALL_FULL_SAVER_HACKDIR}/wirescape")
    configure_file("${PROJECT_SOURCE_DIR}/packaging/wirescape.desktop.in"
                   "${PROJECT_BINARY_DIR}/install/wirescape.desktop" @ONLY)
    configure_file("${PROJECT_SOURCE_DIR}/packaging/wirescape-screensaver.desktop.in"
                   "${PROJECT_BINARY_DIR}/install/screensavers/wirescape.desktop" @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/install/wirescape.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    install(FILES "${PROJECT_BINARY_DIR}/install/screensavers/wirescape.desktop"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/applications/screensavers")
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/wirescape.svg"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
    install(FILES "${PROJECT_SOURCE_DIR}/packaging/wirescape.xml"
            DESTINATION "${WIRESCAPE_INSTALL_SAVER_CONFIGDIR}")
    # The daemon puts its own folder first on the PATH of the programs it runs; a relative link
    # there finds the program wherever the installed tree is unpacked.
    file(RELATIVE_PATH saver_link_target "${WIRESCAPE_INSTALL_FULL_SAVER_HACKDIR}"
         "${WIRESCAPE_INSTALL_FULL_GAMEDIR}/wirescape")
    file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/install/hacks")
    file(CREATE_LINK "${saver_link_target}" "${PROJECT_BINARY_DIR}/install/hacks/wirescape"
         SYMBOLIC)
    install(FILES "${PROJECT_BINARY_DIR}/install/hacks/wirescape"
            DESTINATION "${WIRESCAPE_INSTALL_SAVER_HACKDIR}")
endif()
