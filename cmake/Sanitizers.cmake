# MARLUNE_SANITIZER selects one instrumented build for the whole tree:
#   address   AddressSanitizer + UndefinedBehaviorSanitizer (also enables the fuzz target with clang)
#   thread    ThreadSanitizer
set (MARLUNE_SANITIZER "" CACHE STRING "Sanitizer build: empty, address or thread")
set_property (CACHE MARLUNE_SANITIZER PROPERTY STRINGS "" address thread)

if (MARLUNE_SANITIZER STREQUAL "address")
    set (MARLUNE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    set (MARLUNE_SANITIZER_COMPILE_FLAGS "-fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/scripts/sanitizers/ubsan-ignore.txt")
elseif (MARLUNE_SANITIZER STREQUAL "thread")
    set (MARLUNE_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif (NOT MARLUNE_SANITIZER STREQUAL "")
    message (FATAL_ERROR "Unknown MARLUNE_SANITIZER '${MARLUNE_SANITIZER}' (use address or thread)")
endif()

if (MARLUNE_SANITIZER_FLAGS)
    add_compile_options (${MARLUNE_SANITIZER_FLAGS} ${MARLUNE_SANITIZER_COMPILE_FLAGS})
    add_link_options (${MARLUNE_SANITIZER_FLAGS})

    # Reports need file, line and function names only: line tables give those at a fraction of
    # full debug information's compile and link time. Comes after the build type's -g, so it wins.
    if (CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        add_compile_options (-gline-tables-only)
    endif()
endif()
