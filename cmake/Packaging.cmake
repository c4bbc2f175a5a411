# The Debian package: `cpack -G DEB` in the build folder (or `cmake --build build --target
# package`). Its dependencies are worked out from the binaries by dpkg-shlibdeps; the callback
# library sits in the package's private library folder, which the binaries find through their
# run path.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lorimbel)
set(CPACK_PACKAGE_VENDOR "The Lorimbel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor, librarian and remote control for the Yamaha CS1x")
set(CPACK_PACKAGE_DESCRIPTION
    "Lorimbel edits, stores and plays the Yamaha CS1x synthesizer over MIDI
(ALSA sequencer or JACK): performance selection and the six knobs from a
control panel, a performance editor, the utility settings, backups of the
user bank as SysEx or MIDI files, a bank compiler and a randomizer, a MIDI
file player and an on-screen keyboard. A built-in Virtual CS1x stands in
for the synthesizer. Also cs1x-sim (a virtual CS1x on the system's MIDI
ports), cs1x-transfer (bank backups from a script) and smfdump (prints a
MIDI file's events).")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/lorimbel/lorimbel")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Lorimbel developers <lorimbel@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# The windows are drawn in DejaVu Sans; the rest comes from shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
include(CPack)
