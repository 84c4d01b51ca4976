# Read by cpack once for each package it makes: the .deb takes the shared files and its own
# (Debian's places, the compressed man page, copyright and changelog), the tarball the shared
# files and those of a plain install.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CPACK_ORVANE_BUILD_DIR};orvane;Unspecified;/;${CPACK_ORVANE_BUILD_DIR};orvane;debian;/")
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CPACK_ORVANE_BUILD_DIR};orvane;Unspecified;/;${CPACK_ORVANE_BUILD_DIR};orvane;plain;/")
endif()
