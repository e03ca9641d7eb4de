# The pictures and fonts compiled into the plug-in. The pictures live in assets/;
# the fonts (Source Sans 3, SIL OFL 1.1) are fetched by scripts/build/fetch-fonts.sh into
# a dependency folder, checked here against the pinned sums before they are embedded.
set (MARLUNE_FONTS_DIR "${PROJECT_SOURCE_DIR}/deps/fonts" CACHE PATH "Folder holding the Source Sans 3 TrueType fonts")

file (STRINGS "${CMAKE_CURRENT_LIST_DIR}/SourceSans3.sha256" font_sums)
foreach (line IN LISTS font_sums)
    if (NOT line MATCHES "^([0-9a-f]+)  (.+)$")
        continue()
    endif()
    set (expected "${CMAKE_MATCH_1}")
    set (font "${MARLUNE_FONTS_DIR}/${CMAKE_MATCH_2}")

    if (NOT EXISTS "${font}")
        message (FATAL_ERROR "Font ${CMAKE_MATCH_2} is missing from ${MARLUNE_FONTS_DIR}.\n"
                             "Run scripts/build/fetch-fonts.sh to install Source Sans 3, then configure again.")
    endif()

    file (SHA256 "${font}" actual)
    if (NOT actual STREQUAL expected)
        message (FATAL_ERROR "Font ${font} is not the pinned Source Sans 3 3.052 (SHA-256 ${actual}).\n"
                             "Run scripts/build/fetch-fonts.sh to reinstall it, then configure again.")
    endif()
endforeach()

# The order here is the order of the generated name lists.
set (MARLUNE_ASSET_FILES
    "${PROJECT_SOURCE_DIR}/assets/background_texture.jpg"
    "${PROJECT_SOURCE_DIR}/assets/calvenro_logo.png"
    "${PROJECT_SOURCE_DIR}/assets/knob_metallic.png"
    "${PROJECT_SOURCE_DIR}/assets/panel_trasero.jpg"
    "${PROJECT_SOURCE_DIR}/assets/advertencia.png"
    "${MARLUNE_FONTS_DIR}/SourceSans3-Regular.ttf"
    "${MARLUNE_FONTS_DIR}/SourceSans3-SemiBold.ttf"
    "${MARLUNE_FONTS_DIR}/SourceSans3-Bold.ttf")

juce_add_binary_data (MarluneAssets
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${MARLUNE_ASSET_FILES})

# JUCE 7 regenerates the arrays only when its file list changes: reconfiguring
# whenever an asset changes rewrites that list, so edited pictures get embedded.
set_property (DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MARLUNE_ASSET_FILES})
