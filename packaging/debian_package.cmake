# The Debian package, made from the install rules by `cpack -G DEB` in the build folder:
# velmo_<version>_<architecture>.deb. Updates of an installed package come through the
# package manager; the client refuses to replace a program that is not a bundle.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VERSION ${VELMO_BUILD_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmo developers")
set(CPACK_PACKAGE_CONTACT "The Velmo developers <desktop@velmo.chat>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop app for a self-hosted Velmo instance")
set(CPACK_PACKAGE_DESCRIPTION "Velmo is a chat server that organisations host themselves. This app shows the
chosen server's web application in a window of its own, with desktop
notifications, the count of unread mentions on the launcher and in the tray,
a tray icon with a menu and sign-in through the system browser.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmo.chat/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The web engine runs the server's pages in its bubblewrap sandbox; the English dictionary
# lets its spell checker work out of the box.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap, xdg-dbus-proxy, hunspell-en-us")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The folders the package makes are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
