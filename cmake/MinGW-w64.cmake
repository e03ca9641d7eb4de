# Cross-builds 64-bit Windows binaries on Debian with mingw-w64 (package
# g++-mingw-w64-x86-64-posix): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64.cmake ...
set (CMAKE_SYSTEM_NAME Windows)
set (CMAKE_SYSTEM_PROCESSOR x86_64)

set (MARLUNE_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix thread model: std::thread and std::mutex need it.
set (CMAKE_C_COMPILER ${MARLUNE_MINGW_TRIPLE}-gcc-posix)
set (CMAKE_CXX_COMPILER ${MARLUNE_MINGW_TRIPLE}-g++-posix)
set (CMAKE_RC_COMPILER ${MARLUNE_MINGW_TRIPLE}-windres)

# Windows libraries come from the mingw-w64 sysroot and from MARLUNE_WINDOWS_PREFIX
# (our own Windows builds of libraries); build tools come from the build machine.
set (MARLUNE_WINDOWS_PREFIX "" CACHE PATH "Folder with Windows builds of the libraries to link")
list (APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MARLUNE_WINDOWS_PREFIX)
set (CMAKE_FIND_ROOT_PATH /usr/${MARLUNE_MINGW_TRIPLE} ${MARLUNE_WINDOWS_PREFIX})
set (CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set (CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set (CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthread go into each binary, so a plug-in
# needs no DLL beside it in the host's folder.
set (CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set (CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set (CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# Release plug-ins ship without their symbol table, which is most of their size.
set (CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")

# Test programs run under Wine.
find_program (MARLUNE_WINE wine)
if (MARLUNE_WINE)
    set (CMAKE_CROSSCOMPILING_EMULATOR "${MARLUNE_WINE}")
endif()
