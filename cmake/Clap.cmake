# The CLAP format through free-audio's clap-juce-extensions (MIT), taken from its archive:
# MARLUNE_CLAP_ARCHIVE (cache or environment), else ../shared/clap beside the repository. The
# archive is checked by its SHA-256 and unpacked into the build folder, with our patches applied
# (cmake/clap/*.patch, each saying why). Without the archive the other formats build and one
# line says the CLAP is skipped.
#
# Sets MARLUNE_CLAP_INCLUDE_DIR (the CLAP headers, for our test host) when the CLAP builds.
set (MARLUNE_CLAP_ARCHIVE "" CACHE FILEPATH "clap-juce-extensions-51a9359.tar.gz (empty: $MARLUNE_CLAP_ARCHIVE, else ../shared/clap)")
set (MARLUNE_CLAP_INCLUDE_DIR "")

set (clap_archive "${MARLUNE_CLAP_ARCHIVE}")
if (NOT clap_archive)
    if (DEFINED ENV{MARLUNE_CLAP_ARCHIVE})
        set (clap_archive "$ENV{MARLUNE_CLAP_ARCHIVE}")
    else()
        get_filename_component (clap_archive "${PROJECT_SOURCE_DIR}/../shared/clap/clap-juce-extensions-51a9359.tar.gz" ABSOLUTE)
    endif()
endif()

if (NOT EXISTS "${clap_archive}")
    message (STATUS "CLAP skipped: no clap-juce-extensions archive at ${clap_archive} (set MARLUNE_CLAP_ARCHIVE)")
    return()
endif()

# free-audio/clap-juce-extensions 51a9359 with CLAP 1.2.7 and clap-helpers a61bcdf.
set (clap_expected_sha256 162469532d40bd3cf434ed3625997ea00f2573bf3e2e2aa8bce3659f6c7ff7dd)
file (SHA256 "${clap_archive}" clap_sha256)
if (NOT clap_sha256 STREQUAL clap_expected_sha256)
    message (FATAL_ERROR "${clap_archive} has SHA-256 ${clap_sha256}, expected ${clap_expected_sha256}")
endif()

# The unpacked tree is redone whenever the archive or a patch changes; the stamp names both.
file (GLOB clap_patches CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/clap/*.patch")
list (SORT clap_patches)
set (clap_stamp_text "${clap_sha256}")
foreach (patch IN LISTS clap_patches)
    file (SHA256 "${patch}" patch_sha256)
    string (APPEND clap_stamp_text " ${patch_sha256}")
endforeach()
set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${clap_patches})

set (clap_dir "${CMAKE_BINARY_DIR}/clap-juce-extensions")
set (clap_stamp "${clap_dir}/.unpacked-from")
set (clap_stamp_found "")
if (EXISTS "${clap_stamp}")
    file (READ "${clap_stamp}" clap_stamp_found)
endif()

if (NOT clap_stamp_found STREQUAL clap_stamp_text)
    file (REMOVE_RECURSE "${clap_dir}" "${CMAKE_BINARY_DIR}/clap-unpack")
    file (ARCHIVE_EXTRACT INPUT "${clap_archive}" DESTINATION "${CMAKE_BINARY_DIR}/clap-unpack")
    file (RENAME "${CMAKE_BINARY_DIR}/clap-unpack/clap-juce-extensions" "${clap_dir}")
    file (REMOVE_RECURSE "${CMAKE_BINARY_DIR}/clap-unpack")
    if (clap_patches)
        find_package (Patch REQUIRED)
    endif()
    foreach (patch IN LISTS clap_patches)
        execute_process (COMMAND "${Patch_EXECUTABLE}" -p1 --forward --quiet -i "${patch}"
                         WORKING_DIRECTORY "${clap_dir}" RESULT_VARIABLE patch_result)
        if (NOT patch_result EQUAL 0)
            message (FATAL_ERROR "${patch} does not apply to ${clap_dir}")
        endif()
    endforeach()
    file (WRITE "${clap_stamp}" "${clap_stamp_text}")
    message (STATUS "CLAP: clap-juce-extensions unpacked into ${clap_dir}")
endif()

add_subdirectory ("${clap_dir}" "${CMAKE_BINARY_DIR}/clap-juce-extensions-build" EXCLUDE_FROM_ALL)

# Hosts store the id in their projects: it never changes. Parameters keep the normalised 0..1
# range the VST3 shows, and a block's parameter events take effect at its start, as in the
# framework's VST3 wrapper (the last value wins), so both formats sound the same bit for bit.
clap_juce_extensions_plugin (TARGET QyxMarlune
    CLAP_ID "com.calvenro.qyxmarlune"
    CLAP_FEATURES audio-effect stereo
    CLAP_USE_JUCE_PARAMETER_RANGES OFF
    CLAP_PROCESS_EVENTS_RESOLUTION_SAMPLES 0)
target_compile_definitions (QyxMarlune_CLAP PRIVATE
    CLAP_DESCRIPTION="Stereo widener: a short delay per channel, recombined as mid and side and mixed with the direct signal")

set (MARLUNE_CLAP_INCLUDE_DIR "${clap_dir}/clap-libs/clap/include")
