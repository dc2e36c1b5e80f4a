; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer: vespra.exe and its parts into Program Files, the
; Run value that starts it at every log-on, a store made by vespra-setup.exe
; when there is none, a Start-menu entry and an uninstaller. Built on Linux
; by scripts/windows-app.sh with Debian's makensis:
;   makensis -DVERSION=0.2.0 -DDIST=<folder> -DOUT=<installer.exe> vespra.nsi
; /S installs silently, /D=<folder> chooses the folder; the uninstaller keeps
; set.db unless given /PURGE.
Target amd64-unicode
SetCompressor /SOLID lzma
!include FileFunc.nsh

Name "钟卫 Vespra ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Vespra"
RequestExecutionLevel admin
ShowInstDetails show

!define RUN_KEY "SOFTWARE\Microsoft\windows\CurrentVersion\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vespra"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Vespra"
  SetRegView 64
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*.*"
  ; A store already there (an upgrade, a reinstall) keeps today's count and the password.
  IfFileExists "$INSTDIR\set.db" +3
    ExecWait '"$INSTDIR\vespra-setup.exe"' $0
    StrCmp $0 "0" 0 setup_failed
  WriteRegStr HKLM "${RUN_KEY}" "Vespra" "$INSTDIR\vespra.exe"
  CreateDirectory "$SMPROGRAMS\钟卫"
  CreateShortcut "$SMPROGRAMS\钟卫\钟卫.lnk" "$INSTDIR\vespra.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "钟卫 Vespra"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  Goto done
  setup_failed:
    MessageBox MB_ICONEXCLAMATION|MB_OK "无法建立设置文件 set.db（vespra-setup.exe 退出码 $0）。" /SD IDOK
    Abort
  done:
SectionEnd

Section "Uninstall"
  SetRegView 64
  DeleteRegValue HKLM "${RUN_KEY}" "Vespra"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$SMPROGRAMS\钟卫\钟卫.lnk"
  RMDir "$SMPROGRAMS\钟卫"
  Delete "$INSTDIR\vespra.exe"
  Delete "$INSTDIR\vespra-setup.exe"
  Delete "$INSTDIR\*.dll"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  Delete "$INSTDIR\uninstall.exe"
  ; The store holds today's count and the password: kept unless asked.
  ${GetParameters} $R0
  ${GetOptions} $R0 "/PURGE" $R1
  IfErrors keep_store
    Delete "$INSTDIR\set.db"
    Delete "$INSTDIR\set.db-wal"
    Delete "$INSTDIR\set.db-shm"
    Delete "$INSTDIR\vespra.ini"
  keep_store:
  RMDir "$INSTDIR"
SectionEnd
