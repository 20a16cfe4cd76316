; The Windows installer of Halcyra Software, made by scripts/windows/package.sh, which defines
; VERSION, FILE_VERSION (four numbers), INSTALL_FILES and UNINSTALL_FILES (the lists of the
; files it writes and removes), ICON and OUTFILE.
; Per user (the default, /CurrentUser): %LOCALAPPDATA%\Programs\Halcyra and HKCU. For all users
; (/AllUsers, an administrator): Program Files\Halcyra and HKLM. The uninstaller removes what was
; installed and keeps the program's settings (HKCU\Software\Quenfield\Halcyra Software).
; A 64-bit installer for the 64-bit program: no file system or registry redirection to undo.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma

!define PRODUCT "Halcyra Software"
!define PUBLISHER "Halcyra"
!define WEB_SITE "https://www.halcyra.example/"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Halcyra"
; "Open with": the program as an application of its own, offered for TIFF files without taking
; over the program that opens them by default.
!define APPLICATION_KEY "Software\Classes\Applications\halcyra.exe"
!define MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${FILE_VERSION}"
VIFileVersion "${FILE_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Halcyra"
; A second installation of the same kind goes where the first one is.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODEPAGE_SHOWUSERNAME
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Manual.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the manual"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; SHCNE_ASSOCCHANGED: Explorer reads the "Open with" entries again.
!macro NotifyAssociations
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Var GivenFolder

Function .onInit
  ; A folder given with /D stands, whatever the kind of installation chosen.
  StrCpy $GivenFolder $INSTDIR
  !insertmacro MULTIUSER_INIT
  ${If} $GivenFolder != ""
    StrCpy $INSTDIR $GivenFolder
  ${EndIf}
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; Started through Explorer, so an installer elevated for all users does not start the program
; elevated too.
Function StartProgram
  Exec '"$WINDIR\explorer.exe" "$INSTDIR\halcyra.exe"'
FunctionEnd

Section "Install"
  ; An earlier installation of the same kind goes first, through its own uninstaller: a file it
  ; had that this version has not would stay behind, unknown to the new uninstaller.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    ExecWait '"$0\uninstall.exe" /$MultiUser.InstallMode /S _?=$0'
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}
  SetOutPath "$INSTDIR"
  !include "${INSTALL_FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${MENU_FOLDER}"
  CreateShortCut "${MENU_FOLDER}\${PRODUCT}.lnk" "$INSTDIR\halcyra.exe" "" \
      "$INSTDIR\halcyra.exe" 0
  CreateShortCut "${MENU_FOLDER}\${PRODUCT} Manual.lnk" "$INSTDIR\Manual.html"

  WriteRegStr SHCTX "${APPLICATION_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr SHCTX "${APPLICATION_KEY}\DefaultIcon" "" '"$INSTDIR\halcyra.exe",0'
  WriteRegStr SHCTX "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\halcyra.exe" "%1"'
  WriteRegStr SHCTX "${APPLICATION_KEY}\SupportedTypes" ".tif" ""
  WriteRegStr SHCTX "${APPLICATION_KEY}\SupportedTypes" ".tiff" ""
  WriteRegStr SHCTX "Software\Classes\.tif\OpenWithList\halcyra.exe" "" ""
  WriteRegStr SHCTX "Software\Classes\.tiff\OpenWithList\halcyra.exe" "" ""
  !insertmacro NotifyAssociations

  ; Add/Remove Programs. The uninstaller is told which kind of installation it removes.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\halcyra.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${WEB_SITE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
      '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
      '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ; The listed files only: a file the user put into the folder stays, and so does the folder.
  !include "${UNINSTALL_FILES}"
  Delete /REBOOTOK "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"

  Delete "${MENU_FOLDER}\${PRODUCT}.lnk"
  Delete "${MENU_FOLDER}\${PRODUCT} Manual.lnk"
  RMDir "${MENU_FOLDER}"

  DeleteRegKey SHCTX "${APPLICATION_KEY}"
  ; The keys around the entries go only when nothing else was in them (no subkey, no value).
  DeleteRegKey SHCTX "Software\Classes\.tif\OpenWithList\halcyra.exe"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.tif\OpenWithList"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.tif"
  DeleteRegKey SHCTX "Software\Classes\.tiff\OpenWithList\halcyra.exe"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.tiff\OpenWithList"
  DeleteRegKey /ifempty SHCTX "Software\Classes\.tiff"
  !insertmacro NotifyAssociations
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
