# Linux builds are hardened the way Debian hardens its own packages (dpkg-buildflags with
# hardening=+all). Set for the whole tree, so the framework code compiled into our modules and
# programs gets it too, and so does every target added later. The sanitizer builds are not
# shipped and keep their own instrumentation; the Windows linker already sets DYNAMIC_BASE,
# HIGH_ENTROPY_VA and NX_COMPAT. scripts/check/package-contents.sh checks the result with hardening-check.
if (NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR MARLUNE_SANITIZER)
    return()
endif()

include (CheckCXXCompilerFlag)
include (CheckCXXSourceCompiles)
include (CheckPIESupported)

# With POSITION_INDEPENDENT_CODE on, programs are then linked with -pie as well.
check_pie_supported (LANGUAGES C CXX)

# Level 3 also checks sizes only known at run time; the C library falls back to 2 silently where
# the compiler lacks them, so ask it which level it took.
set (CMAKE_REQUIRED_FLAGS "-O2 -D_FORTIFY_SOURCE=3")
check_cxx_source_compiles ("#include <cstring>
#if !defined (__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
#error level 3 not taken
#endif
int main() { return 0; }" MARLUNE_FORTIFY_SOURCE_3)
unset (CMAKE_REQUIRED_FLAGS)
if (MARLUNE_FORTIFY_SOURCE_3)
    set (fortify_level 3)
else()
    set (fortify_level 2)
endif()

# Fortification needs the optimiser: unoptimised Debug builds would only get a warning.
# Undefined first, as some compilers define a level of their own.
add_compile_options ("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${fortify_level}>")

set (applied "-D_FORTIFY_SOURCE=${fortify_level}")
foreach (flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string (MAKE_C_IDENTIFIER "MARLUNE_HAS${flag}" supported)
    check_cxx_compiler_flag (${flag} ${supported})
    if (${supported})
        add_compile_options (${flag})
        list (APPEND applied ${flag})
    endif()
endforeach()

# Full RELRO: relocations resolved at load time, then the table made read-only.
add_link_options ("LINKER:-z,relro,-z,now")

list (APPEND applied -Wl,-z,relro,-z,now -pie)
list (JOIN applied " " applied)
message (STATUS "Hardened build: ${applied}")
