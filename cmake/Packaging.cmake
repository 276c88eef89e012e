# The Debian package: `cpack -G DEB` in the build folder makes it from what
# `cmake --install` installs, with the libraries' packages as dependencies.
# Installing takes the programs as they are built and does not first build
# every target (the tests and benchmarks among them): build, then install.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME tunebrisk)
set(CPACK_PACKAGE_VENDOR "Tunebrisk")
set(CPACK_PACKAGE_CONTACT "Tunebrisk developers <tunebrisk@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sort an MP3 collection by its ID3 tags")
set(CPACK_PACKAGE_DESCRIPTION
    "Tunebrisk moves every tagged MP3 file of the chosen files and folders into a folder tree named after its tags, with a new name made from its tags. It previews every planned move, shows a run's progress, and takes a run back from its journal. The package holds the desktop program and the console program tunebrisk-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Chinese texts for its own dialogs; the program runs without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
include(CPack)
