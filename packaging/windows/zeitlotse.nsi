; The installer of Zeitlotse for Windows (German). makensis is given VERSION, SIZE_KB, STAGE
; (the staged program folder), UNFILES (its uninstall list) and OUTFILE by
; packaging/windows/package.
; A 64-bit installer for a 64-bit program (and Wine without its 32-bit part runs it).
Target amd64-unicode
!include "MUI2.nsh"

!define PRODUCT "Zeitlotse"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zeitlotse"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; For the user alone, as Windows installs programs per user: no administrator is asked for, and
; the Start menu entries and the working folder are the user's own (an administrator's elevation
; would put them into the administrator's profile).
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${STAGE}\zeitlotse.ico"
!define MUI_UNICON "${STAGE}\zeitlotse.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\zeitlotse.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Zeitlotse jetzt starten"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\anleitung.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Anleitung lesen"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; Log, journal and lock go to the working folder: a folder of the user's own, never the programs
; folder, which a user cannot write to.
!define WORKDIR "$DOCUMENTS\${PRODUCT}"

Function .onInit
    SetShellVarContext current
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext current
    SetRegView 64
FunctionEnd

Section "Zeitlotse" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "${WORKDIR}"
    ; A shortcut takes the current output path as its working folder.
    SetOutPath "${WORKDIR}"
    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\Zeitlotse.lnk" "$INSTDIR\zeitlotse.exe" "" \
        "$INSTDIR\zeitlotse.ico"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\Zeitlotse-Anleitung.lnk" "$INSTDIR\anleitung.html"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}\Zeitlotse-Ordner (Protokoll und Journal).lnk" \
        "${WORKDIR}"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zeitlotse.ico"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Verknüpfung auf dem Desktop" SecDesktop
    SetOutPath "${WORKDIR}"
    CreateShortCut "$DESKTOP\Zeitlotse.lnk" "$INSTDIR\zeitlotse.exe" "" "$INSTDIR\zeitlotse.ico"
SectionEnd

LangString DESC_Program ${LANG_GERMAN} "Das Programm mit Anleitung und Startmenü-Eintrag. Protokoll und Journal liegen in Dokumente\Zeitlotse."
LangString DESC_Desktop ${LANG_GERMAN} "Eine Verknüpfung auf dem Desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_Program)
    !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} $(DESC_Desktop)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Removes the program's own files only: the working folder with log and journals stays.
Section "Uninstall"
    !include "${UNFILES}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}\Zeitlotse.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Zeitlotse-Anleitung.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Zeitlotse-Ordner (Protokoll und Journal).lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    Delete "$DESKTOP\Zeitlotse.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
