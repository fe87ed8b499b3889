# The Debian package, made by CPack from the install rules beside this file: the program in
# /usr/bin and its desktop files under /usr/share. Its dependencies are read from the program
# itself by dpkg-shlibdeps, so they follow whatever the build links. The desktop's caches are
# built by the package manager's triggers on the installed folders, not by the package.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tavo")
set(CPACK_PACKAGE_VERSION "${TAVO_VERSION}")
set(CPACK_PACKAGE_VENDOR "TAVO")
set(CPACK_PACKAGE_CONTACT "TAVO <desktop@tavo.studio>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "writing studio for Markdown documents and Canvas boards in ordinary folders")
set(CPACK_PACKAGE_DESCRIPTION
    "TAVO opens an ordinary folder as a Vault and writes in it: Markdown documents and JSON \
Canvas boards stay plain files. Every save is checked, journalled and read back; unsaved \
text is kept as recovery drafts.")
# Staged through DESTDIR: the install rules then leave the desktop caches alone (a cache built
# into the package would clash with the files of shared-mime-info and desktop-file-utils).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX "/usr")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "editors")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tavo.studio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
