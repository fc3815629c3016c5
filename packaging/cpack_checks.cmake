# Read by cpack. Without dpkg-shlibdeps, or without `file` (which it uses to find the
# executables), CPack writes a package that depends on nothing and says nothing about it.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(KELVO_SHLIBDEPS dpkg-shlibdeps)
  find_program(KELVO_FILE file)
  if(NOT KELVO_SHLIBDEPS OR NOT KELVO_FILE)
    message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps and file to find its "
                        "dependencies: apt-get install dpkg-dev file")
  endif()
endif()
