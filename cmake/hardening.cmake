# The compiler's protections, as Debian builds its own packages: the game reads files a player can
# replace (font, pictures, sounds) and is installed system-wide by its package.
#
# The flags come from dpkg-buildflags with every hardening feature on, less what it gives with
# every one off: that leaves exactly the hardening flags of the installed dpkg (not its -O2, -g or
# path maps: the build type keeps those). Without dpkg-buildflags, the same set for GCC and Clang
# as dpkg 1.21 gives it. dpkg before 1.22 knows neither stack-clash nor control-flow protection,
# so those two are added where the compiler takes them and dpkg did not give them.
#
# The sanitizer builds keep their own flags: _FORTIFY_SOURCE and the stack protector get in the
# way of what AddressSanitizer and ThreadSanitizer do. _FORTIFY_SOURCE needs optimisation, so a
# Debug build goes without it (glibc warns otherwise).

option(KELVO_HARDEN "Build with Debian's hardening flags (never in the sanitizer builds)" ON)
if(NOT KELVO_HARDEN OR KELVO_SANITIZE OR KELVO_TSAN)
  message(STATUS "Hardening flags: none")
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

# kelvo_buildflags(VAR FLAGS): the words of dpkg-buildflags' FLAGS with hardening=+all that it
# does not give with hardening=-all.
function(kelvo_buildflags var flags)
  foreach(setting +all -all)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${setting}
              ${KELVO_DPKG_BUILDFLAGS} --get ${flags}
      OUTPUT_VARIABLE out OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${flags} failed (${status})")
    endif()
    separate_arguments(words${setting} UNIX_COMMAND "${out}")
  endforeach()
  set(result ${words+all})
  if(words-all)
    list(REMOVE_ITEM result ${words-all})
  endif()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

find_program(KELVO_DPKG_BUILDFLAGS dpkg-buildflags)
if(KELVO_DPKG_BUILDFLAGS)
  kelvo_buildflags(harden_cpp CPPFLAGS)
  kelvo_buildflags(harden_cxx CXXFLAGS)
  kelvo_buildflags(harden_ld LDFLAGS)
  set(harden_source "dpkg-buildflags")
else()
  set(harden_cpp -D_FORTIFY_SOURCE=2)
  set(harden_cxx -fstack-protector-strong -Wformat -Werror=format-security)
  set(harden_ld -Wl,-z,relro -Wl,-z,now)
  set(harden_source "no dpkg-buildflags: the built-in list")
endif()

# Position-independent executables: Debian's GCC makes them by default, elsewhere ask for them.
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "KELVO_CXX_HAS${flag}" has)
  list(FIND harden_cxx ${flag} given)
  if(given LESS 0)
    check_cxx_compiler_flag(${flag} ${has})
    if(${has})
      list(APPEND harden_cxx ${flag})
    endif()
  endif()
endforeach()

set(all_flags ${harden_cpp} ${harden_cxx} ${harden_ld})
list(JOIN all_flags " " all_flags)
message(STATUS "Hardening flags (${harden_source}): ${all_flags}")
foreach(flag ${harden_cpp})
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
endforeach()
add_compile_options(${harden_cxx})
add_link_options(${harden_ld})
