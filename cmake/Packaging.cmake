# The Debian package, made by CPack from the install rules (`bash tools/package.sh` builds it).
# With the window, the package is `wirescape`; without it (-DWIRESCAPE_WINDOW=OFF), the
# terminal-only `wirescape-terminal` for servers, which takes the place of the other.

include("${CMAKE_CURRENT_LIST_DIR}/Install.cmake")

set(WIRESCAPE_PACKAGE_CONTACT "The wirescape developers <wirescape@example.org>" CACHE STRING
    "The package's Maintainer: the project, as its changelog and copyright file name it")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${WIRESCAPE_PACKAGE_NAME}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
# Everything but the licence, which travels in the copyright file, where Debian looks for it.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${WIRESCAPE_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(package_description
    "An endless show of three-dimensional wireframe scenes, turned in perspective:"
    "nested cubes, a faceted globe, a digital and an analog clock that tell the"
    "real time, a star burst, a hand mixer and a box fan, each with one of three"
    "motions and one of seven palette effects, until a key is pressed. It"
    "re-creates a full-screen demonstration from the DOS era on an emulated PC"
    "with VGA, EGA and CGA displays, faithful to its 18.2 Hz BIOS clock."
    "")
if(WIRESCAPE_WINDOW)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
        "wireframe scenes in perspective: a DOS-era demonstration re-created")
    list(APPEND package_description
        "It runs in a desktop window, full screen, in a text terminal (also over"
        "SSH) and as a screen saver for xscreensaver, whose settings dialog offers"
        "its switches.")
else()
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
        "wireframe scenes in perspective, in a text terminal")
    list(APPEND package_description
        "This build is for servers: it draws in a text terminal (also over SSH),"
        "in braille dots or half blocks, and needs neither SDL2 nor X. The package"
        "wirescape has the window and the screen saver as well.")
    set(CPACK_DEBIAN_PACKAGE_CONFLICTS wirescape)
    set(CPACK_DEBIAN_PACKAGE_REPLACES wirescape)
endif()
# CPack puts the summary first and turns the empty line between paragraphs into Debian's " .".
list(JOIN package_description "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION)

include(CPack)
