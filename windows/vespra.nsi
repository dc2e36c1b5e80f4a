; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer: vespra.exe, the guard vespra-guard.exe and their
; parts into Program Files (or the folder chosen, given Program Files'
; rights); the guard's store in %ProgramData%\Vespra (a folder for SYSTEM and
; Administrators alone) made by vespra-setup.exe --guard when there is none,
; with the allowance, password and parents' accounts asked on the installer's
; page; the service vespra-guard created and started; the Run
; value that starts the window at every log-on; a Start-menu entry and an
; uninstaller. Built on Linux by scripts/windows-app.sh with Debian's makensis:
;   makensis -DVERSION=0.2.0 -DDIST=<folder> -DCHECK=<install_check.exe> -DOUT=<installer.exe> vespra.nsi
; /S installs silently (60:00 and the initial password; /PARENTS=mum,dad
; names the parents' accounts, never counted; /ZONE=<zone> the zone the
; guard's day follows, "China Standard Time", else the system's at a first
; install and the one kept at an upgrade), /D=<folder> chooses the folder;
; an upgrade keeps the store; the uninstaller removes the service and keeps
; the store unless given /PURGE.
Target amd64-unicode
SetCompressor /SOLID lzma
!include FileFunc.nsh
!include LogicLib.nsh
!include nsDialogs.nsh

Name "钟卫 Vespra ${VERSION}"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Vespra"
RequestExecutionLevel admin
ShowInstDetails show

!define RUN_KEY "SOFTWARE\Microsoft\windows\CurrentVersion\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vespra"

Var Allowance
Var Password
Var AllowanceBox
Var PasswordBox
Var Parents
Var ParentsBox
Var Zone
Var ZoneBox

Page directory "" "" DirectoryLeave
Page custom FirstSettingsPage FirstSettingsLeave
Page custom ZonePage ZoneLeave
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The installer's words in the user's language: the program's own Chinese,
; loaded first, where Windows speaks a language with no translation here;
; English where it speaks English. A third language is one more
; LoadLanguageFile and its LangString lines.
LoadLanguageFile "${NSISDIR}\Contrib\Language files\SimpChinese.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
LangString FirstSettings ${LANG_SIMPCHINESE} "每天可以用多长时间（分:秒，至少 20:00），和家长的密码（只能是数字；留空则为初始密码 480759）。"
LangString FirstSettings ${LANG_ENGLISH} "How long this computer may be used each day (minutes:seconds, at least 20:00), and the parent's PIN (digits only; left empty, the initial 480759)."
LangString AllowanceLabel ${LANG_SIMPCHINESE} "每天的时间："
LangString AllowanceLabel ${LANG_ENGLISH} "Time a day:"
LangString PasswordLabel ${LANG_SIMPCHINESE} "密码："
LangString PasswordLabel ${LANG_ENGLISH} "PIN:"
LangString ParentsLabel ${LANG_SIMPCHINESE} "家长的账户："
LangString ParentsLabel ${LANG_ENGLISH} "Parents' accounts:"
LangString ParentsNote ${LANG_SIMPCHINESE} "家长的账户从不计时（用户名，用逗号隔开；可留空）。管理员不会自动算作家长。"
LangString ParentsNote ${LANG_ENGLISH} "Parents' accounts are never counted (user names, separated by commas; may be left empty). An administrator is not made a parent unless named here."
LangString ZoneNote ${LANG_SIMPCHINESE} "每天的时间从这个时区的零点开始算，允许的时段也按它。任何账户都能改系统的时区，计时却一直按这里选定的，直到再运行安装程序选另一个。"
LangString ZoneNote ${LANG_ENGLISH} "Each day's time starts at midnight in this time zone, and the allowed hours follow it. Any account may change the system's time zone; the count keeps to the one chosen here until the installer is run again to choose another."
LangString ZoneNotChosen ${LANG_SIMPCHINESE} "请选一个时区：每天的时间按它计算。"
LangString ZoneNotChosen ${LANG_ENGLISH} "Choose a time zone: each day's time follows it."
LangString ZoneLabel ${LANG_SIMPCHINESE} "时区："
LangString ZoneLabel ${LANG_ENGLISH} "Time zone:"
LangString RightsFailed ${LANG_SIMPCHINESE} "无法设定程序文件夹“$INSTDIR”的访问权限（错误 $0）：没有安装。请换一个文件夹，或装到 Program Files 里。"
LangString RightsFailed ${LANG_ENGLISH} "Could not set the access rights of the program folder “$INSTDIR” (error $0): nothing was installed. Choose another folder, or install into Program Files."
LangString SetupFailed ${LANG_SIMPCHINESE} "无法建立计时服务的设置文件 set.db（vespra-setup.exe 退出码 $0）：每天的时间至少 20:00，密码只能是数字，家长的账户必须是这台电脑上的用户，时区必须是这台电脑认识的；文件夹 %ProgramData%\Vespra 不能是指向别处的链接。"
LangString SetupFailed ${LANG_ENGLISH} "Could not make the time guard's settings file set.db (vespra-setup.exe exit code $0): the time a day is at least 20:00, the PIN is digits only, and the parents' accounts are users of this computer, the time zone is one this computer knows; the folder %ProgramData%\Vespra may not be a link to somewhere else."
LangString ServiceFailed ${LANG_SIMPCHINESE} "无法安装或启动计时服务 vespra-guard（退出码 $0）。"
LangString ServiceFailed ${LANG_ENGLISH} "Could not install or start the time guard service vespra-guard (exit code $0)."
LangString FolderMadeByAnother ${LANG_SIMPCHINESE} "文件夹“$INSTDIR”已经存在，而且不是钟卫以前的安装：没有安装。请选一个还不存在的文件夹（安装程序会建立它），或者装到 Program Files 里。"
LangString FolderMadeByAnother ${LANG_ENGLISH} "The folder “$INSTDIR” exists already and is not an earlier install of Vespra: nothing was installed. Choose a folder that does not exist yet (the installer makes it), or install into Program Files."
LangString FolderWritable ${LANG_SIMPCHINESE} "以前安装钟卫的文件夹“$INSTDIR”可以被管理员以外的账户改写：没有安装。请先卸载，再装到一个新的文件夹。"
LangString FolderWritable ${LANG_ENGLISH} "The folder of the earlier install, “$INSTDIR”, may be changed by accounts other than administrators: nothing was installed. Uninstall it first, then install into a new folder."
LangString FolderLink ${LANG_SIMPCHINESE} "“$INSTDIR”的路径经过一个指向别处的链接：没有安装。请换一个文件夹。"
LangString FolderLink ${LANG_ENGLISH} "The path of “$INSTDIR” goes through a link to somewhere else: nothing was installed. Choose another folder."
LangString FolderMovable ${LANG_SIMPCHINESE} "“$INSTDIR”上面的一个文件夹可以被管理员以外的账户移动或改权限：没有安装。请换一个文件夹，或者装到 Program Files 里。"
LangString FolderMovable ${LANG_ENGLISH} "A folder above “$INSTDIR” may be moved or given other rights by accounts other than administrators: nothing was installed. Choose another folder, or install into Program Files."
LangString FolderUnreadable ${LANG_SIMPCHINESE} "无法检查程序文件夹“$INSTDIR”和它上面的文件夹的访问权限（$0）：没有安装。"
LangString FolderUnreadable ${LANG_ENGLISH} "Could not check the access rights of the program folder “$INSTDIR” and the folders above it ($0): nothing was installed."

Function .onInit
  StrCpy $Allowance "60:00"
  StrCpy $Password ""
  ; /PARENTS=mum,dad names them for a silent install too.
  ${GetParameters} $R0
  ${GetOptions} $R0 "/PARENTS=" $Parents
  IfErrors 0 +2
    StrCpy $Parents ""
  ; /ZONE= for a silent install; none, and vespra-setup keeps the zone
  ; already chosen (or, at a first install, takes the system's).
  ${GetOptions} $R0 "/ZONE=" $Zone
  IfErrors 0 +2
    StrCpy $Zone ""
FunctionEnd

; Asked unless this is an upgrade, which keeps the parent's settings: the
; service an earlier install registered (only an administrator can) and its
; store. A store alone proves nothing: any account may make
; ProgramData\Vespra before the install, and vespra-setup moves such a folder
; aside whole.
Function FirstSettingsPage
  ReadRegStr $1 HKLM "SYSTEM\CurrentControlSet\Services\vespra-guard" "ImagePath"
  StrCmp $1 "" ask_first_settings
  ReadEnvStr $0 PROGRAMDATA
  IfFileExists "$0\Vespra\set.db" 0 ask_first_settings
    Abort
  ask_first_settings:
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "$(FirstSettings)"
  Pop $0
  ${NSD_CreateLabel} 0 30u 30% 12u "$(AllowanceLabel)"
  Pop $0
  ${NSD_CreateText} 32% 28u 30% 12u "$Allowance"
  Pop $AllowanceBox
  ${NSD_CreateLabel} 0 48u 30% 12u "$(PasswordLabel)"
  Pop $0
  ${NSD_CreatePassword} 32% 46u 30% 12u ""
  Pop $PasswordBox
  ${NSD_CreateLabel} 0 66u 30% 12u "$(ParentsLabel)"
  Pop $0
  ${NSD_CreateText} 32% 64u 60% 12u "$Parents"
  Pop $ParentsBox
  ${NSD_CreateLabel} 0 82u 100% 24u "$(ParentsNote)"
  Pop $0
  nsDialogs::Show
FunctionEnd

; Whether the program may go in $INSTDIR, before anything is run or copied
; there: a folder that is there already must be an earlier install (named
; by its uninstall entry, an administrator's) that no one else may write,
; and no folder on its path a link or one another account may move. The
; check runs from this installer's own temporary folder. $3: "--make " to
; make a folder not there yet, or "". $0: its verdict (0 yes); $1 the
; message when not.
Function CheckInstallFolder
  SetRegView 64
  InitPluginsDir
  File "/oname=$PLUGINSDIR\install_check.exe" "${CHECK}"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "UninstallString"
  ; Its quotes off: one argument.
  StrCpy $2 $1 1
  ${If} $2 == '"'
    StrCpy $1 $1 "" 1
    StrCpy $1 $1 -1
  ${EndIf}
  ExecWait '"$PLUGINSDIR\install_check.exe" $3"$INSTDIR" "$1"' $0
  ${Switch} $0
    ${Case} 0
      StrCpy $1 ""
      ${Break}
    ${Case} 3
      StrCpy $1 "$(FolderMadeByAnother)"
      ${Break}
    ${Case} 4
      StrCpy $1 "$(FolderWritable)"
      ${Break}
    ${Case} 5
      StrCpy $1 "$(FolderLink)"
      ${Break}
    ${Case} 6
      StrCpy $1 "$(FolderMovable)"
      ${Break}
    ${Default}
      StrCpy $1 "$(FolderUnreadable)"
  ${EndSwitch}
FunctionEnd

; The folder's page stays until a folder that may be installed in is chosen.
Function DirectoryLeave
  StrCpy $3 ""
  Call CheckInstallFolder
  ${If} $0 != 0
    MessageBox MB_ICONEXCLAMATION|MB_OK "$1"
    Abort
  ${EndIf}
FunctionEnd

; Shown at every install the parent goes through: the zone kept by the
; guard (an upgrade; only an administrator writes its key) chosen first,
; else the system's as it is now, which a child's account may have set.
Function ZonePage
  SetRegView 64
  ${If} $Zone == ""
    ReadRegStr $Zone HKLM "SOFTWARE\Vespra\Guard" "TimeZone"
  ${EndIf}
  ${If} $Zone == ""
    ReadRegStr $Zone HKLM "SYSTEM\CurrentControlSet\Control\TimeZoneInformation" "TimeZoneKeyName"
  ${EndIf}
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "$(ZoneNote)"
  Pop $0
  ${NSD_CreateLabel} 0 44u 30% 12u "$(ZoneLabel)"
  Pop $0
  ${NSD_CreateDropList} 32% 42u 66% 120u ""
  Pop $ZoneBox
  StrCpy $1 0
  zones:
    EnumRegKey $2 HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Time Zones" $1
    StrCmp $2 "" zones_listed
    ${NSD_CB_AddString} $ZoneBox $2
    IntOp $1 $1 + 1
    Goto zones
  zones_listed:
  ${NSD_CB_SelectString} $ZoneBox $Zone
  nsDialogs::Show
FunctionEnd

; A zone must be chosen: none (the preselected one not in the list, a name
; the system was given that is no zone) would leave the count on the system's.
Function ZoneLeave
  ${NSD_GetText} $ZoneBox $Zone
  ${If} $Zone == ""
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(ZoneNotChosen)"
    Abort
  ${EndIf}
FunctionEnd

Function FirstSettingsLeave
  ${NSD_GetText} $AllowanceBox $Allowance
  ${NSD_GetText} $PasswordBox $Password
  ${NSD_GetText} $ParentsBox $Parents
FunctionEnd

Section "Vespra"
  ; Asked again here, a silent install (/S, /D=) showing no page, and a
  ; folder not there yet made at once, with its rights: no one else makes
  ; it meanwhile, nor could move it.
  StrCpy $3 "--make "
  Call CheckInstallFolder
  ${If} $0 != 0
    MessageBox MB_ICONEXCLAMATION|MB_OK "$1" /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ; An upgrade: the running guard stops (saving its count) before its files are replaced.
  ; $9: whether it was stopped, so that an upgrade that fails starts it again.
  StrCpy $9 ""
  IfFileExists "$INSTDIR\vespra-guard.exe" 0 +3
    ExecWait '"$INSTDIR\vespra-guard.exe" --stop'
    StrCpy $9 "stopped"
  ; The program's folder has Program Files' rights before anything is copied
  ; into it, wherever it is (a folder under C:\ would let every account
  ; replace the guard's programs and DLLs, which run as SYSTEM): owner
  ; Administrators; SYSTEM and Administrators full, Users read and run;
  ; nothing inherited from above. A new one was made with them; an earlier
  ; install's are set again.
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", i 1, *p .r1, p 0) i .r0'
  StrCmp $0 "0" rights_failed
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r2, *p .r3, *i .r4) i .r0'
  System::Call 'advapi32::GetSecurityDescriptorOwner(p r1, *p .r5, *i .r4) i .r0'
  ; SE_FILE_OBJECT; OWNER, DACL and PROTECTED_DACL_SECURITY_INFORMATION.
  System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR", i 1, i 0x80000005, p r5, p 0, p r3, p 0) i .r0'
  System::Call 'kernel32::LocalFree(p r1)'
  StrCmp $0 "0" 0 rights_failed
  SetOutPath "$INSTDIR"
  File /r "${DIST}\*.*"
  ; The guard's folder and store: vespra-setup takes the folder (one another
  ; account made first is moved aside whole, and what the guard's own holds
  ; that is not an administrator's is set aside), keeps a store that is there (an upgrade)
  ; and makes one otherwise. The password goes in a file of this
  ; administrator's own temporary folder, never on a command line.
  InitPluginsDir
  StrCpy $2 ""
  ${If} $Parents != ""
    StrCpy $2 ' --parents "$Parents"'
  ${EndIf}
  ${If} $Zone != ""
    StrCpy $2 '$2 --time-zone "$Zone"'
  ${EndIf}
  ${If} $Password == ""
    ExecWait '"$INSTDIR\vespra-setup.exe" --guard --keep --allowance "$Allowance"$2' $0
  ${Else}
    FileOpen $1 "$PLUGINSDIR\first-password" w
    FileWrite $1 "$Password"
    FileClose $1
    ExecWait '"$INSTDIR\vespra-setup.exe" --guard --keep --allowance "$Allowance"$2 --password-file "$PLUGINSDIR\first-password"' $0
    Delete "$PLUGINSDIR\first-password"
  ${EndIf}
  StrCmp $0 "0" 0 setup_failed
  ExecWait '"$INSTDIR\vespra-guard.exe" --install' $0
  StrCmp $0 "0" 0 service_failed
  WriteRegStr HKLM "${RUN_KEY}" "Vespra" "$INSTDIR\vespra.exe"
  CreateDirectory "$SMPROGRAMS\钟卫"
  CreateShortcut "$SMPROGRAMS\钟卫\钟卫.lnk" "$INSTDIR\vespra.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "钟卫 Vespra"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  Goto done
  rights_failed:
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(RightsFailed)" /SD IDOK
    Goto failed
  setup_failed:
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(SetupFailed)" /SD IDOK
    Goto failed
  service_failed:
    MessageBox MB_ICONEXCLAMATION|MB_OK "$(ServiceFailed)" /SD IDOK
  failed:
    ; A failed upgrade leaves the guard that was there counting, not stopped until the next boot.
    ${If} $9 == "stopped"
      ExecWait '"$SYSDIR\sc.exe" start vespra-guard'
    ${EndIf}
    Abort
  done:
SectionEnd

Section "Uninstall"
  SetRegView 64
  ExecWait '"$INSTDIR\vespra-guard.exe" --uninstall'
  DeleteRegValue HKLM "${RUN_KEY}" "Vespra"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$SMPROGRAMS\钟卫\钟卫.lnk"
  RMDir "$SMPROGRAMS\钟卫"
  Delete "$INSTDIR\vespra.exe"
  Delete "$INSTDIR\vespra-guard.exe"
  Delete "$INSTDIR\vespra-setup.exe"
  Delete "$INSTDIR\vespractl.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\qt.conf"
  Delete "$INSTDIR\*.dll"
  RMDir /r "$INSTDIR\platforms"
  RMDir /r "$INSTDIR\styles"
  RMDir /r "$INSTDIR\translations"
  Delete "$INSTDIR\uninstall.exe"
  ; The store holds today's count and the password: kept unless asked.
  ${GetParameters} $R0
  ${GetOptions} $R0 "/PURGE" $R1
  IfErrors keep_store
    ReadEnvStr $R2 PROGRAMDATA
    RMDir /r "$R2\Vespra"
    ; A store of an earlier, portable install beside the program.
    Delete "$INSTDIR\set.db"
    Delete "$INSTDIR\set.db-wal"
    Delete "$INSTDIR\set.db-shm"
    Delete "$INSTDIR\vespra.ini"
  keep_store:
  RMDir "$INSTDIR"
SectionEnd
