# Debian's hardening flags for the release and package builds, asked of dpkg-buildflags at
# configure time so they follow the distribution's list rather than a copy of it.
#
# The build type keeps its own optimisation and debug flags; only the hardening set (PIE, the
# strong stack protector, _FORTIFY_SOURCE, format checks, RELRO and BIND_NOW) is taken.

# PIE through CMake's own knowledge of the compiler: Debian's gcc makes it by default and so
# dpkg-buildflags leaves it out, which another compiler would take as "no PIE".
include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
    message(WARNING "dpkg-buildflags not found (Debian's dpkg-dev): the build is not hardened")
    return()
endif()

# Asked at every configure, not cached, so a newly installed dpkg-dev or a changed policy is seen.
function(updater_debian_flags variable out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env
                "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
                "DEB_CFLAGS_MAINT_STRIP=-g -O2" "DEB_CXXFLAGS_MAINT_STRIP=-g -O2"
                ${DPKG_BUILDFLAGS} --get ${variable}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed (${status})")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${out} "${flags}" PARENT_SCOPE)
endfunction()

updater_debian_flags(CPPFLAGS cpp_flags)
updater_debian_flags(CFLAGS c_flags)
updater_debian_flags(CXXFLAGS cxx_flags)
updater_debian_flags(LDFLAGS ld_flags)

string(REPLACE ";" " " summary "${cpp_flags};${cxx_flags};${ld_flags}")
message(STATUS "Hardening flags from dpkg-buildflags: ${summary}")

# One generator expression per flag: a list inside one would be split at its semicolons.
list(TRANSFORM c_flags REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:C>:\\1>")
list(TRANSFORM cxx_flags REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
add_compile_options(${cpp_flags} ${c_flags} ${cxx_flags})
add_link_options(${ld_flags})
