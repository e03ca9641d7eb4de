# cmake -DTOOL=... -DBUNDLE=... -DMODULE=... [-DEMULATOR=...] -P Vst3ModuleInfo.cmake
# Runs marlune-vst3-moduleinfo on the built module (under the cross build's emulator). Its output
# goes to a file: Wine's server outlives the program and would hold the build tool's pipe open.
set (log "${CMAKE_CURRENT_BINARY_DIR}/vst3-moduleinfo.log")
execute_process (
    COMMAND ${EMULATOR} "${TOOL}" "${BUNDLE}" "${MODULE}"
    INPUT_FILE /dev/null
    OUTPUT_FILE "${log}" ERROR_FILE "${log}"
    RESULT_VARIABLE result)
if (NOT result EQUAL 0)
    file (READ "${log}" said)
    message (FATAL_ERROR "marlune-vst3-moduleinfo failed (${result}):\n${said}")
endif()
