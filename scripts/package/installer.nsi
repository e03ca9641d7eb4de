; Windows installer for Qyx Marlune: puts the VST3 bundle into the system's VST3 folder and
; the CLAP into the system's CLAP folder.
; makensis -DVERSION=x.y.z -DBUNDLE=<staged bundle> [-DCLAP=<staged .clap>] -DLICENSE=<text>
;          -DMANUAL=<pdf> -DICON=<.ico> -DSIDE_BITMAP=<164x314 .bmp> -DOUTFILE=<exe> installer.nsi

; A 64-bit installer: the plug-in is for 64-bit hosts only, and 32-bit Windows refuses to start it.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Qyx Marlune"
!define COMPANY "Calvenro"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${COMPANY} ${PRODUCT}"
!define UNINSTALLER "Uninstall ${PRODUCT}.exe"
!define MANUAL_PDF "${PRODUCT} Manual.pdf"
!define MANUAL_LINK "$SMPROGRAMS\${PRODUCT} Manual.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${COMPANY}"
; The uninstaller, the licence and the manual live here; the plug-in goes where hosts look for it.
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
!define BUNDLE_DIR "$COMMONFILES64\VST3\${PRODUCT}.vst3"
!define CLAP_DIR "$COMMONFILES64\CLAP"
!define CLAP_FILE "${CLAP_DIR}\${PRODUCT}.clap"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 ${COMPANY}, GNU GPL version 3 or later"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SIDE_BITMAP}"
!ifdef CLAP
!define MUI_WELCOMEPAGE_TEXT "This will install the ${PRODUCT} ${VERSION} plug-in for 64-bit hosts in both formats, VST3 and CLAP, into$\r$\n$\r$\n${BUNDLE_DIR}$\r$\n${CLAP_FILE}$\r$\n$\r$\nwhere your DAW finds them. Close your DAW before continuing.$\r$\n$\r$\n$_CLICK"
!else
!define MUI_WELCOMEPAGE_TEXT "This will install the ${PRODUCT} ${VERSION} VST3 plug-in for 64-bit hosts into$\r$\n$\r$\n${BUNDLE_DIR}$\r$\n$\r$\nwhere your DAW finds it. Close your DAW before continuing.$\r$\n$\r$\n$_CLICK"
!endif
!define MUI_LICENSEPAGE_TEXT_TOP "Licence and credits of ${PRODUCT} and the software it contains."
!define MUI_FINISHPAGE_TEXT "${PRODUCT} ${VERSION} has been installed. Rescan plug-ins in your DAW to find it under ${COMPANY}."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

; Explorer reads a folder's desktop.ini only when the folder is read-only or a system folder.
!macro ClearAttributes
    SetFileAttributes "${BUNDLE_DIR}\desktop.ini" NORMAL
    SetFileAttributes "${BUNDLE_DIR}\PlugIn.ico" NORMAL
    SetFileAttributes "${BUNDLE_DIR}" NORMAL
!macroend

Section "${PRODUCT}"
    SectionIn RO
    ; An earlier version's files go first, so an upgrade leaves nothing of it behind.
    !insertmacro ClearAttributes
    RMDir /r "${BUNDLE_DIR}"
    Delete "${CLAP_FILE}"
    RMDir /r "$INSTDIR"

    SetOutPath "${BUNDLE_DIR}"
    File /r "${BUNDLE}\*"
    SetFileAttributes "${BUNDLE_DIR}\desktop.ini" HIDDEN|SYSTEM|READONLY
    SetFileAttributes "${BUNDLE_DIR}\PlugIn.ico" HIDDEN|SYSTEM|READONLY
    SetFileAttributes "${BUNDLE_DIR}" READONLY
!ifdef CLAP
    SetOutPath "${CLAP_DIR}"
    File "/oname=${PRODUCT}.clap" "${CLAP}"
!endif

    SetOutPath "$INSTDIR"
    File "/oname=LICENSE.txt" "${LICENSE}"
    File "/oname=${MANUAL_PDF}" "${MANUAL}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    ; For every user, in the Start menu: the manual opens in the system's PDF reader.
    CreateShortCut "${MANUAL_LINK}" "$INSTDIR\${MANUAL_PDF}"

    ${GetSize} "${BUNDLE_DIR}" "/S=0K" $0 $1 $2
    ${GetSize} "$INSTDIR" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
!ifdef CLAP
    ${GetSize} "${CLAP_DIR}" "/M=${PRODUCT}.clap /S=0K /G=0" $3 $1 $2
    IntOp $0 $0 + $3
!endif
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER},0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${BUNDLE_DIR}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The user's settings and update cache (%APPDATA%\Calvenro) stay.
Section "Uninstall"
    !insertmacro ClearAttributes
    RMDir /r "${BUNDLE_DIR}"
    Delete "${CLAP_FILE}"
    ; The shared VST3 and CLAP folders go only if nothing else is in them.
    RMDir "$COMMONFILES64\VST3"
    RMDir "${CLAP_DIR}"
    Delete "$INSTDIR\${UNINSTALLER}"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\${MANUAL_PDF}"
    Delete "${MANUAL_LINK}"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
