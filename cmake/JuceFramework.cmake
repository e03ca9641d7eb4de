# Brings in JUCE: Debian's packaged JUCE 7 (juce-modules-source), which every shipped binary is
# built on. MARLUNE_JUCE_SOURCE_DIR may point at a JUCE source tree of your own instead; such
# builds are not tested here.
set (MARLUNE_JUCE_SOURCE_DIR "" CACHE PATH "JUCE source tree to build against instead of the installed JUCE package (not tested)")

if (MARLUNE_JUCE_SOURCE_DIR)
    if (NOT EXISTS "${MARLUNE_JUCE_SOURCE_DIR}/CMakeLists.txt")
        message (FATAL_ERROR "MARLUNE_JUCE_SOURCE_DIR=${MARLUNE_JUCE_SOURCE_DIR} holds no JUCE source tree")
    endif()
    add_subdirectory ("${MARLUNE_JUCE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/juce" EXCLUDE_FROM_ALL)
    # The tree's project() sets its version in the tree's own scope only.
    get_directory_property (JUCE_VERSION DIRECTORY "${MARLUNE_JUCE_SOURCE_DIR}" DEFINITION JUCE_VERSION)
else()
    # JUCE's sources and its build helper belong to the build machine, also when cross-compiling.
    find_package (JUCE CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH)
endif()

# Debian's JUCE uses the platform's zlib, libpng and libjpeg instead of bundling its own:
# every target that compiles JUCE's graphics code links them through this one target.
add_library (marlune_image_libs INTERFACE)
if (TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries (marlune_image_libs INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
elseif (WIN32 AND NOT MARLUNE_JUCE_SOURCE_DIR)
    set (ZLIB_USE_STATIC_LIBS ON)
    find_package (ZLIB REQUIRED)
    find_package (PNG REQUIRED)
    find_package (JPEG REQUIRED)
    target_link_libraries (marlune_image_libs INTERFACE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
endif()

message (STATUS "Building against JUCE ${JUCE_VERSION}")
