# Read by cpack before it installs the tree it packs.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(ENV{ZUL5_PACKAGE} "deb")
endif()
