# Compiler cache, when installed. The base directory makes cached objects
# shareable between checkouts and build folders, debug builds included. Depend mode takes
# the includes from the compiler's dependency file, so a miss (every file of a first build)
# costs no extra preprocessor run.
find_program (CCACHE_PROGRAM ccache)

if (CCACHE_PROGRAM)
    set (launcher "${CMAKE_COMMAND}" -E env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "CCACHE_SLOPPINESS=time_macros" "CCACHE_NOHASHDIR=true" "CCACHE_DEPEND=true" "${CCACHE_PROGRAM}")
    set (CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set (CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
    message (STATUS "Using ccache: ${CCACHE_PROGRAM}")
endif()
