; The setup program of Tamsaron for 64-bit Windows. scripts/windows/build.sh runs makensis with
;   VERSION   the program's version (x.y.z)
;   STAGE     the folder holding exactly what goes into the installation folder
;   FILES     an include file of File commands for STAGE, UNFILES the matching deletions
;   ICON      the program's icon (.ico)
;   LICENSE   the licence page's text (UTF-8 with a byte order mark)
;   SIZE_KB   the installed size in KiB, for Apps & Features
;   OUTFILE   the setup program to write
Unicode true
; A 64-bit setup program for a 64-bit program: it runs where the program runs.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define APPNAME "Tamsaron"
!define APPNAME_TH "ระบบงาน Tamsaron"
!define PUBLISHER "Tamsaron developers"
!define COPYRIGHT "Copyright (c) 2026 Tamsaron developers"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamsaron"

Name "$(PRODUCT)"
BrandingText "$(PRODUCT)"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${APPNAME}"
InstallDirRegKey HKLM "${UNINSTKEY}" "InstallLocation"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\tamsaron.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; No language is asked for: the pages follow Windows' display language, Thai where it is Thai
; and the first language, English, otherwise.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Thai"

; The program's name on the pages: Thai in Thai, the Latin name in English.
LangString PRODUCT ${LANG_THAI} "${APPNAME_TH} ${VERSION}"
LangString PRODUCT ${LANG_ENGLISH} "${APPNAME} ${VERSION}"
LangString RUNNING ${LANG_THAI} "${APPNAME_TH} กำลังทำงานอยู่$\r$\nกรุณาปิดโปรแกรมก่อน แล้วกด $\"ลองใหม่$\""
LangString RUNNING ${LANG_ENGLISH} "${APPNAME} is running.$\r$\nPlease close it, then choose Retry."
LangString PURGE ${LANG_THAI} "ลบการตั้งค่าการเชื่อมต่อและรหัสผ่านที่จำไว้ด้วยหรือไม่?$\r$\n$\r$\nการตั้งค่า: $APPDATA\Tamsaron$\r$\nรหัสผ่าน: ตัวจัดการข้อมูลประจำตัวของ Windows (Tamsaron/...)$\r$\n$\r$\nถ้าจะติดตั้งโปรแกรมใหม่อีกครั้ง ให้ตอบ $\"ไม่ใช่$\""
LangString PURGE ${LANG_ENGLISH} "Also remove the connection settings and the remembered password?$\r$\n$\r$\nSettings: $APPDATA\Tamsaron$\r$\nPassword: Windows Credential Manager (Tamsaron/...)$\r$\n$\r$\nAnswer No if you will install the program again."

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_THAI} "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=${LANG_THAI} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_THAI} "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_THAI} "FileDescription" "ติดตั้ง ${APPNAME_TH}"
VIAddVersionKey /LANG=${LANG_THAI} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_THAI} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${APPNAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${APPNAME} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

; A running program keeps its files: it is asked to be closed first (Windows refuses to open
; a running program's file for writing). A silent run gives up instead.
!macro CLOSE_PROGRAM UN
Function ${UN}closeProgram
  ${If} ${FileExists} "$INSTDIR\tamsaron.exe"
    ${Do}
      ClearErrors
      FileOpen $0 "$INSTDIR\tamsaron.exe" a
      ${IfNot} ${Errors}
        FileClose $0
        ${Break}
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(RUNNING)" /SD IDCANCEL IDRETRY +2
      Abort "$(RUNNING)"
    ${Loop}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro CLOSE_PROGRAM ""
!insertmacro CLOSE_PROGRAM "un."

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Install"
  Call closeProgram
  ; An installed version, older or the same, is removed first by its own uninstaller, which
  ; takes exactly its files (so none of an older version stays) and, run silently, keeps the
  ; user's settings and password.
  ReadRegStr $1 HKLM "${UNINSTKEY}" "InstallLocation"
  ${If} $1 != ""
  ${AndIf} ${FileExists} "$1\uninstall.exe"
    ExecWait '"$1\uninstall.exe" /S _?=$1'
    Delete "$1\uninstall.exe"
    RMDir "$1"
  ${EndIf}

  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${APPNAME}"
  ; The shortcut starts the program in the user's own Documents folder (its working folder is
  ; $OUTDIR), where its save dialogs then start.
  StrCpy $OUTDIR "%USERPROFILE%\Documents"
  CreateShortcut "$SMPROGRAMS\${APPNAME}\${APPNAME_TH}.lnk" "$INSTDIR\tamsaron.exe" "" "$INSTDIR\tamsaron.exe" 0
  SetOutPath "$INSTDIR"

  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${APPNAME_TH}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\tamsaron.exe,0"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "EstimatedSize" ${SIZE_KB}
  ; No modify or repair: Apps & Features shows only "Uninstall".
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
SectionEnd

; Removes what the setup put in place, file by file. The user's settings (%APPDATA%\Tamsaron)
; and the password in the Credential Manager stay unless the user says to remove them too (No
; by default); a silent uninstall keeps them unless /PURGE is given.
Section "Uninstall"
  Call un.closeProgram
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APPNAME}\${APPNAME_TH}.lnk"
  RMDir "$SMPROGRAMS\${APPNAME}"
  DeleteRegKey HKLM "${UNINSTKEY}"

  SetShellVarContext current
  ${un.GetParameters} $R0
  ClearErrors
  ${un.GetOptions} $R0 "/PURGE" $R1
  ${If} ${Errors}
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(PURGE)" /SD IDNO IDYES purge
    Goto kept
  ${EndIf}
purge:
  Delete "$APPDATA\Tamsaron\tamsaron.ini"
  Delete "$APPDATA\Tamsaron\client.cnf"
  Delete "$APPDATA\Tamsaron\backup.ini"
  RMDir "$APPDATA\Tamsaron"
  ; Every generic credential "Tamsaron/<user@server:port>" the connection dialog remembered.
  System::Call 'advapi32::CredEnumerateW(w "Tamsaron/*", i 0, *i .r1, *p .r2) i .r0'
  ${If} $0 <> 0
    StrCpy $3 0
    ${While} $3 < $1
      IntPtrOp $4 $3 * 8
      IntPtrOp $4 $2 + $4
      System::Call '*$4(p .r5)'
      System::Call '*$5(i, i, w .r6)'
      System::Call 'advapi32::CredDeleteW(w r6, i 1, i 0)'
      IntOp $3 $3 + 1
    ${EndWhile}
    System::Call 'advapi32::CredFree(p r2)'
  ${EndIf}
kept:
SectionEnd
