# The CLAP format: our own wrapper (source/formats/clap) around the plug-in's shared code, built
# against the CLAP 1.1 headers of Debian's dpf-source package. The file lands beside the other
# formats: QyxMarlune_artefacts/<config>/CLAP/Qyx Marlune.clap.
#
# Defines marlune_clap_api (the CLAP headers with our few additions), which our CLAP host uses too.
find_path (MARLUNE_CLAP_HEADERS clap/entry.h PATHS /usr/share/dpf/distrho/src NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if (NOT MARLUNE_CLAP_HEADERS)
    message (FATAL_ERROR "CLAP headers missing: no clap/entry.h in /usr/share/dpf/distrho/src (install Debian's dpf-source; bash scripts/setup.sh does)")
endif()

add_library (marlune_clap_api INTERFACE)
target_include_directories (marlune_clap_api SYSTEM INTERFACE "${MARLUNE_CLAP_HEADERS}")
target_include_directories (marlune_clap_api INTERFACE "${PROJECT_SOURCE_DIR}/source/formats/clap")

set (clap_sources
    ClapApi.h
    ClapEditorHost.cpp
    ClapEditorHost.h
    ClapEntry.cpp
    ClapMessageLoop.cpp
    ClapMessageLoop.h
    ClapPlugin.cpp
    ClapPlugin.h)
list (TRANSFORM clap_sources PREPEND "${PROJECT_SOURCE_DIR}/source/formats/clap/")

# What the format wrappers of our own share: the parameters' bridge between host and editor, the
# editor in a host's window, the message loop a host drives.
add_library (marlune_format_common STATIC)
marlune_add_own_sources (marlune_format_common
    "${PROJECT_SOURCE_DIR}/source/formats/common/EditorEventQueue.cpp"
    "${PROJECT_SOURCE_DIR}/source/formats/common/EditorEventQueue.h"
    "${PROJECT_SOURCE_DIR}/source/formats/common/ParameterBridge.cpp"
    "${PROJECT_SOURCE_DIR}/source/formats/common/ParameterBridge.h"
    "${PROJECT_SOURCE_DIR}/source/formats/common/EmbeddedEditor.cpp"
    "${PROJECT_SOURCE_DIR}/source/formats/common/EmbeddedEditor.h"
    "${PROJECT_SOURCE_DIR}/source/formats/common/HostDrivenMessageLoop.cpp"
    "${PROJECT_SOURCE_DIR}/source/formats/common/HostDrivenMessageLoop.h")
target_link_libraries (marlune_format_common PUBLIC QyxMarlune)
target_include_directories (marlune_format_common PUBLIC "${PROJECT_SOURCE_DIR}/source/formats/common")
set_target_properties (marlune_format_common PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN TRUE)

add_library (QyxMarlune_CLAP MODULE)
marlune_add_own_sources (QyxMarlune_CLAP ${clap_sources})
target_link_libraries (QyxMarlune_CLAP PRIVATE marlune_format_common QyxMarlune marlune_clap_api)
# Hosts store the id in their projects: it never changes.
target_compile_definitions (QyxMarlune_CLAP PRIVATE
    MARLUNE_CLAP_ID="com.calvenro.qyxmarlune"
    MARLUNE_CLAP_DESCRIPTION="Stereo widener: a short delay per channel, recombined as mid and side and mixed with the direct signal")
set_target_properties (QyxMarlune_CLAP PROPERTIES
    OUTPUT_NAME "Qyx Marlune"
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/QyxMarlune_artefacts/$<CONFIG>/CLAP"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN TRUE)
if (CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options (QyxMarlune_CLAP PRIVATE "-Wl,--no-undefined")
endif()
add_dependencies (QyxMarlune_All QyxMarlune_CLAP)
