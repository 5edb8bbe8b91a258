# The Debian package of the program (cpack -G DEB, or scripts/package-deb.sh): what
# `cmake --install` puts in place, under /usr, with its library dependencies computed from the
# program itself and the Thai fonts it needs to show its windows.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamsaron)
set(CPACK_PACKAGE_VENDOR "Tamsaron")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Construction contractor's books, project by project (Thai)")
set(CPACK_PACKAGE_DESCRIPTION
    "Tamsaron keeps the money received and paid out for each construction project, with the "
    "project overview, ledgers, categories and exports to Excel 97-2003 workbooks, over a "
    "MariaDB or MySQL server. Its user interface is in Thai.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tamsaron developers <tamsaron@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-thai-tlwg")
# The credential store answers only where the desktop runs one (without it the program offers
# an owner-only option file instead); Qt's input-method plugins carry Thai typing through ibus.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | libkf5wallet-bin, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-server | default-mysql-server")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
