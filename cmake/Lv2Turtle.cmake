# Mends the Turtle files the framework writes into the LV2 bundle after linking:
#   cmake -DBUNDLE=<path to the .lv2 folder> -DURI=<plug-in URI> -P Lv2Turtle.cmake
# - The maker's empty web and e-mail addresses would read as <>, which resolves to the Turtle
#   file itself, so hosts showed file:///.../dsp.ttl as our homepage and e-mail: left out.
# - doap:maintainer and doap:release belong to a doap:Project: the plug-in is typed as one.
# - The default preset stores the program under a property nothing defined: defined here.
# - The UI listed ui:noUserResize as extension data and opts:interface as a feature; each is
#   only the other kind. The framework answers neither query, so nothing changes for a host.
# Each mend checks that the framework's text is still what it expects, so a framework update
# fails the build here instead of shipping the old faults unnoticed. Running it twice is harmless.
cmake_minimum_required (VERSION 3.22)

if (NOT IS_DIRECTORY "${BUNDLE}" OR NOT URI)
    message (FATAL_ERROR "Lv2Turtle.cmake needs -DBUNDLE=<.lv2 folder> and -DURI=<plug-in URI>")
endif()

# mend (FILE FROM TO): replace the one occurrence of FROM unless TO is there already.
function (mend file from to)
    file (READ "${BUNDLE}/${file}" text)
    string (FIND "${text}" "${to}" done)
    if (NOT to STREQUAL "" AND done GREATER -1)
        return()
    endif()
    string (FIND "${text}" "${from}" first)
    string (FIND "${text}" "${from}" last REVERSE)
    if (first EQUAL -1 OR NOT first EQUAL last)
        if (to STREQUAL "")
            return() # already removed
        endif()
        message (FATAL_ERROR "${BUNDLE}/${file}: expected exactly one '${from}'")
    endif()
    string (REPLACE "${from}" "${to}" text "${text}")
    file (WRITE "${BUNDLE}/${file}" "${text}")
endfunction()

mend (dsp.ttl "\t\tfoaf:homepage <> ;\n" "")
mend (dsp.ttl "\t\tfoaf:mbox <> ;\n" "")
mend (dsp.ttl "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , doap:Project ;\n")
mend (ui.ttl "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n" "\t\topts:interface ,\n\t\tui:resize ;\n")
mend (ui.ttl "\t\tui:resize ,\n\t\topts:interface ,\n\t\topts:options ;\n" "\t\tui:resize ,\n\t\topts:options ;\n")

set (program_property "<${URI}:Program>\n\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n")
file (READ "${BUNDLE}/manifest.ttl" manifest)
string (FIND "${manifest}" "${program_property}" defined)
if (defined EQUAL -1)
    file (APPEND "${BUNDLE}/manifest.ttl"
        "${program_property}"
        "\trdfs:label \"Program\" ;\n"
        "\trdfs:comment \"Index of the program a preset selects.\" ;\n"
        "\trdfs:range xsd:int .\n")
endif()
