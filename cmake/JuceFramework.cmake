# Brings in JUCE: Debian's packaged JUCE 7 by default, or a JUCE 8 source tree
# when MARLUNE_JUCE_SOURCE_DIR points at one.
set (MARLUNE_JUCE_SOURCE_DIR "" CACHE PATH "JUCE source tree to build against instead of the installed JUCE package")

if (MARLUNE_JUCE_SOURCE_DIR)
    if (NOT EXISTS "${MARLUNE_JUCE_SOURCE_DIR}/CMakeLists.txt")
        message (FATAL_ERROR "MARLUNE_JUCE_SOURCE_DIR=${MARLUNE_JUCE_SOURCE_DIR} holds no JUCE source tree")
    endif()
    add_subdirectory ("${MARLUNE_JUCE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
else()
    find_package (JUCE CONFIG REQUIRED)
endif()

message (STATUS "Building against JUCE ${JUCE_VERSION}")
