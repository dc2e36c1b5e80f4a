<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>Chart</name>
    <message>
        <source>使用超出当天的时间加时平均每天 00:00</source>
        <translation>UsedOverTime a dayExtraAverage a day 00:00</translation>
    </message>
    <message>
        <source>使用</source>
        <translation>Used</translation>
    </message>
    <message>
        <source>超出</source>
        <translation>Over</translation>
    </message>
    <message>
        <source>当天的时间</source>
        <translation>Time a day</translation>
    </message>
    <message>
        <source>加时</source>
        <translation>Extra</translation>
    </message>
    <message>
        <source>平均每天 %1</source>
        <translation>Average a day %1</translation>
    </message>
    <message>
        <source>%1：用了 %2</source>
        <translation>%1: used %2</translation>
    </message>
    <message>
        <source>，当天的时间 %1</source>
        <translation>, time a day %1</translation>
    </message>
    <message>
        <source>，加时 %1</source>
        <translation>, extra %1</translation>
    </message>
    <message>
        <source>，超出 %1</source>
        <translation>, over by %1</translation>
    </message>
    <message>
        <source>今天</source>
        <translation>Today</translation>
    </message>
</context>
<context>
    <name>Family</name>
    <message>
        <source>星期一</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>星期二</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>星期三</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>星期四</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>星期五</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>星期六</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>星期日</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>限时</source>
        <translation>Limited</translation>
    </message>
    <message>
        <source>不限时（家长）</source>
        <translation>Unlimited (parent)</translation>
    </message>
    <message>
        <source>本机计时</source>
        <translation>This computer&apos;s time</translation>
    </message>
    <message>
        <source>家长</source>
        <translation>Parent</translation>
    </message>
    <message>
        <source>家庭</source>
        <translation>Family</translation>
    </message>
    <message>
        <source>再试一次</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>家长的密码：</source>
        <translation>Parent&apos;s PIN:</translation>
    </message>
    <message>
        <source>每天的时间（时:分）</source>
        <translation>Time a day (h:mm)</translation>
    </message>
    <message>
        <source>每天都照星期一</source>
        <translation>Every day as Monday</translation>
    </message>
    <message>
        <source>工作日照星期一</source>
        <translation>Weekdays as Monday</translation>
    </message>
    <message>
        <source>星期日照星期六</source>
        <translation>Sunday as Saturday</translation>
    </message>
    <message>
        <source>今天加时</source>
        <translation>Add time today</translation>
    </message>
    <message>
        <source>收回</source>
        <translation>Take back</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>类别：</source>
        <translation>Kind:</translation>
    </message>
    <message>
        <source>最近 14 天的使用：</source>
        <translation>Use in the last 14 days:</translation>
    </message>
    <message>
        <source>本机（未列入的账户）</source>
        <translation>This computer (accounts not listed)</translation>
    </message>
    <message>
        <source>对“%1”的改动还没有保存。要保存吗？</source>
        <translation>The changes to “%1” are not saved. Save them?</translation>
    </message>
    <message>
        <source>本机（未列入家庭的账户共用）每天 %1，今天还剩 %2%3。</source>
        <translation>This computer (shared by the accounts not in the family): %1 a day, %2 left today%3.</translation>
    </message>
    <message>
        <source>，正在计时</source>
        <translation>, counting</translation>
    </message>
    <message>
        <source>家长的账户从不计时，也不受每天的时间限制。</source>
        <translation>A parent&apos;s account is never counted and has no daily limit.</translation>
    </message>
    <message>
        <source>今天已用 %1，还剩 %2（加时 %3）%4。</source>
        <translation>Used today %1, left %2 (extra %3)%4.</translation>
    </message>
    <message>
        <source>未列入家庭：用本机的时间（见“本机”）。</source>
        <translation>Not in the family: uses this computer&apos;s time (see “This computer”).</translation>
    </message>
    <message>
        <source> 已登录的会话：%1 个。</source>
        <translation> Sessions logged on: %1.</translation>
    </message>
    <message>
        <source>
注意：这个账户是管理员，可以自己批准（停止计时服务、改设置），限时对它不算数。请把它改为标准账户。</source>
        <translation>
Note: this account is an administrator: it can approve for itself (stop the time guard, change the settings), so a limit means nothing to it. Make it a standard account.</translation>
    </message>
    <message>
        <source>%1每天的时间“%2”不是“时:分”（例如 1:30），或超过了一整天（24:00）。</source>
        <translation>%1: the time a day “%2” is not h:mm (for example 1:30), or is more than a whole day (24:00).</translation>
    </message>
    <message>
        <source>已保存。</source>
        <translation>Saved.</translation>
    </message>
    <message>
        <source>今天加了 %1。</source>
        <translation>Added %1 today.</translation>
    </message>
    <message>
        <source>今天收回了 %1。</source>
        <translation>Took back %1 today.</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>这个账户刚在别处改过。你的改动还在这里，保存就用你填的。</source>
        <translation>This account was just changed elsewhere. Your changes are still here; Save keeps what you typed.</translation>
    </message>
    <message>
        <source>本机每天的时间（时:分，至少 0:20）：</source>
        <translation>This computer, daily (h:mm, at least 0:20):</translation>
    </message>
    <message>
        <source>加时（时:分）：</source>
        <translation>Extra (h:mm):</translation>
    </message>
    <message>
        <source>本机每天的时间至少 0:20。</source>
        <translation>This computer&apos;s daily time is at least 0:20.</translation>
    </message>
    <message>
        <source>本机每天的时间“%1”不是“时:分”的时间，例如 1:00。</source>
        <translation>This computer&apos;s daily time “%1” is no time in hours and minutes, for example 1:00.</translation>
    </message>
    <message>
        <source>加时必须是“时:分”，例如 0:10。</source>
        <translation>Extra time is in hours and minutes, for example 0:10.</translation>
    </message>
    <message>
        <source>每天从这个时区的零点开始：%1（系统的时区改了也不变；要改，请再运行一次安装程序）。</source>
        <translation>Each day starts at midnight in this time zone: %1 (a change of the system’s time zone does not change it; to change it, run the installer again).</translation>
    </message>
    <message>
        <source>最近 14 天的使用（本周 %1，上周 %2）：</source>
        <translation>Use in the last 14 days (this week %1, last week %2):</translation>
    </message>
    <message>
        <source>家庭（管理员）</source>
        <translation>Family (administrator)</translation>
    </message>
    <message>
        <source>允许的时段（可以几段，用逗号隔开）</source>
        <translation>Allowed hours (a few stretches, by commas)</translation>
    </message>
    <message>
        <source>%1允许的时段：%2</source>
        <translation>%1&apos;s allowed hours: %2</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>PIN:</translation>
    </message>
    <message>
        <source>初始密码为：480759。
如更改密码，请记牢！
^_^</source>
        <translation>The initial PIN is 480759.
If you change it, remember it!
^_^</translation>
    </message>
    <message>
        <source>关机时间(分:秒)：</source>
        <translation>Daily (mm:ss):</translation>
    </message>
    <message>
        <source>最大设置值：99:99
最小设置值：20:00
请按格式设置！</source>
        <translation>At most 99:99
At least 20:00
Please keep to the form!</translation>
    </message>
    <message>
        <source>新密码：</source>
        <translation>New PIN:</translation>
    </message>
    <message>
        <source>仅限数字</source>
        <translation>Digits only</translation>
    </message>
    <message>
        <source>确认新密码：</source>
        <translation>Confirm PIN:</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>家庭…</source>
        <translation>Family…</translation>
    </message>
    <message>
        <source>每个孩子自己的时间、允许的时段、今天加时、最近的使用</source>
        <translation>Each child&apos;s own time, allowed hours, extra time today and recent use</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>密码不对。</source>
        <translation>Wrong PIN.</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>

家长可以用管理员密码解除这个限制。</source>
        <translation>

A parent can lift this limit with the administrator&apos;s password.</translation>
    </message>
    <message>
        <source>管理员验证…</source>
        <translation>Administrator…</translation>
    </message>
    <message>
        <source>本软件用途：防止少儿长时间使用电脑。
&#x3000;初始密码：480759。
&#x3000;&#x3000;&#x3000;设置：点左上角的“☆”，输入密码后可改每天的时间和密码。
&#x3000;&#x3000;&#x3000;使用说明：见文件夹 %1 中的 README。</source>
        <translation>What this program is for: to keep children from using the computer for too long.
  The initial PIN: 480759.
  Settings: click the “☆” at the top left and enter the PIN to change the time a day and the PIN.
  Instructions: see the README in the folder %1.</translation>
    </message>
    <message>
        <source>钟卫</source>
        <translation>Vespra</translation>
    </message>
    <message>
        <source>距离今天关机时间还有(分:秒)：</source>
        <translation>Left today (min:sec):</translation>
    </message>
    <message>
        <source>开始倒计时</source>
        <translation>Start the count</translation>
    </message>
    <message>
        <source>注意：当天关机时间是累计的，重启也不会失效。请及时保存你的工作，本程序到时将强制关机。</source>
        <translation>Note: the time adds up; a restart does not reset it. Save your work: at zero it forces a shutdown.</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>PIN:</translation>
    </message>
    <message>
        <source>取消关机</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>☆</source>
        <translation>☆</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>这个不是关闭，是最小化哦！</source>
        <translation>This does not close the program, it only minimises it!</translation>
    </message>
    <message>
        <source>每天限时 · 到点关机</source>
        <translation>Shutdown at zero</translation>
    </message>
    <message>
        <source>%1：家长的账户</source>
        <translation>%1: a parent&apos;s account</translation>
    </message>
    <message>
        <source>家长的账户从不计时，也不受每天的时间限制。</source>
        <translation>A parent&apos;s account is never counted and has no daily limit.</translation>
    </message>
    <message>
        <source>家长 · 不计时</source>
        <translation>Not counted</translation>
    </message>
    <message>
        <source>%1 今天还剩(分:秒)：</source>
        <translation>%1, left today (min:sec):</translation>
    </message>
    <message>
        <source>注意：今天的时间是累计的，重启也不会失效。时间到了，你的会话会被注销；别人也都没有时间时，电脑会关机。请及时保存你的工作。</source>
        <translation>Note: the time adds up, even over a restart. At zero you are logged off; when everyone is out of time, the computer shuts down. Save your work.</translation>
    </message>
    <message>
        <source>暂停计时</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>每天限时 · 到点注销</source>
        <translation>Log-off at zero</translation>
    </message>
    <message>
        <source>关机时间(分:秒)：</source>
        <translation>Daily (mm:ss):</translation>
    </message>
    <message>
        <source>本机的时间(分:秒)：</source>
        <translation>This PC (mm:ss):</translation>
    </message>
    <message>
        <source>这是未列入家庭的账户共用的每天的时间；%1 自己的时间在“家庭…”里设定。</source>
        <translation>This is the time a day the accounts not in the family share; %1&apos;s own time is set in “Family…”.</translation>
    </message>
    <message>
        <source>密码错了，再试试！</source>
        <translation>Wrong PIN, try again!</translation>
    </message>
    <message>
        <source>设置已保存：每天 %1</source>
        <translation>Settings saved: %1 a day</translation>
    </message>
    <message>
        <source>显示窗口</source>
        <translation>Show the window</translation>
    </message>
    <message>
        <source>计时服务不在</source>
        <translation>Guard away</translation>
    </message>
    <message>
        <source>本软件用途：防止少儿长时间使用电脑。
</source>
        <translation>What this program is for: to keep children from using the computer for too long.
</translation>
    </message>
    <message>
        <source>&#x3000;你每天的时间由家长设定：时间用完，你的会话会被注销。
&#x3000;&#x3000;&#x3000;家长可以点“☆”、输入密码后在“家庭…”里更改，也可以用 vespractl。
</source>
        <translation>  Your time a day is set by a parent: when it is used up, you are logged off.
  A parent changes it with “☆”, the PIN, then “Family…”, or with vespractl.
</translation>
    </message>
    <message>
        <source>&#x3000;这是家长的账户：从不计时。
&#x3000;&#x3000;&#x3000;设置：点“☆”，输入密码后可改本机的时间、密码和家庭（“家庭…”）；也可以用 vespractl。
</source>
        <translation>  This is a parent&apos;s account: never counted.
  Settings: “☆” and the PIN change this computer&apos;s time, the PIN and the family (“Family…”); so does vespractl.
</translation>
    </message>
    <message>
        <source>&#x3000;这台电脑的时间由计时服务（vespra-guard）保管。
&#x3000;&#x3000;&#x3000;设置：点“☆”，输入密码后可改每天的时间、密码和家庭（“家庭…”）；也可以用 vespractl。
</source>
        <translation>  This computer&apos;s time is kept by the time guard (vespra-guard).
  Settings: “☆” and the PIN change the time a day, the PIN and the family (“Family…”); so does vespractl.
</translation>
    </message>
    <message>
        <source>&#x3000;&#x3000;&#x3000;使用说明：见文件夹 %1 中的 README。</source>
        <translation>  Instructions: see the README in the folder %1.</translation>
    </message>
    <message>
        <source>这个窗口只在管理员批准（UAC）之后打开：请用“管理员验证…”。</source>
        <translation>This window opens only once an administrator has approved it (UAC): use “Administrator…”.</translation>
    </message>
    <message>
        <source>&#x3000;这个账户没有列入家庭：和其他未列入的账户共用本机的时间；时间用完，你的会话会被注销，别人也都没有时间时电脑会关机。
&#x3000;&#x3000;&#x3000;家长可以点“☆”、输入密码后在“家庭…”里更改，也可以用 vespractl。
</source>
        <translation>  This account is not in the family: it shares this computer&apos;s time with the others not in it. When it is used up, you are logged off; when everyone is out of time, the computer shuts down.
  A parent changes it with “☆”, the PIN, then “Family…”, or with vespractl.
</translation>
    </message>
    <message>
        <source>本机今天还剩(分:秒)：</source>
        <translation>Shared time left (min:sec):</translation>
    </message>
    <message>
        <source>注意：未列入家庭的账户共用本机的时间，重启也不会失效。时间到了，你的会话会被注销；别人也都没有时间时，电脑会关机。请及时保存你的工作。</source>
        <translation>Note: shared time, kept over a restart. At zero you are logged off; when everyone is out of time, the computer shuts down. Save your work.</translation>
    </message>
    <message>
        <source>这是未列入家庭的账户（也是这个账户）共用的每天的时间。</source>
        <translation>This is the time a day the accounts not in the family (this one too) share.</translation>
    </message>
</context>
<context>
    <name>std</name>
    <message>
        <source>倒计时显示的“%1”不是“分:秒”格式的时间。</source>
        <translation>The count shows “%1”, which is not a time in min:sec.</translation>
    </message>
    <message>
        <source>距离关机还有：%1</source>
        <translation>Until shutdown: %1</translation>
    </message>
    <message>
        <source>今天还剩：%1</source>
        <translation>Left today: %1</translation>
    </message>
    <message>
        <source>钟卫已暂停</source>
        <translation>Vespra is paused</translation>
    </message>
    <message>
        <source>无法初始化密码库（libsodium）。</source>
        <translation>Could not start the password library (libsodium).</translation>
    </message>
    <message>
        <source>无法生成密码的散列值：内存不足。</source>
        <translation>Could not hash the password: out of memory.</translation>
    </message>
    <message>
        <source>里没有“设置”表</source>
        <translation>has no table “设置”</translation>
    </message>
    <message>
        <source>的“设置”表缺少需要的列</source>
        <translation>has a table “设置” that lacks a needed column</translation>
    </message>
    <message>
        <source>打不开：数据库密码（DbPassword）不对，或者它不是设置数据库</source>
        <translation>cannot be opened: the database password (DbPassword) is wrong, or it is not a settings database</translation>
    </message>
    <message>
        <source>已经损坏</source>
        <translation>is damaged</translation>
    </message>
    <message>
        <source>正被另一个程序占用</source>
        <translation>is in use by another program</translation>
    </message>
    <message>
        <source>是只读的，不能写入</source>
        <translation>is read-only and cannot be written</translation>
    </message>
    <message>
        <source>没有访问权限</source>
        <translation>may not be accessed</translation>
    </message>
    <message>
        <source>所在的磁盘已满</source>
        <translation>is on a full disk</translation>
    </message>
    <message>
        <source>打不开（文件夹没有写入权限，或者文件不能访问）</source>
        <translation>cannot be opened (its folder may not be written, or the file may not be accessed)</translation>
    </message>
    <message>
        <source>读写出错（磁盘错误）</source>
        <translation>could not be read or written (a disk error)</translation>
    </message>
    <message>
        <source>出错</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>找不到设置文件“%1”。请用 vespra-setup 建立它。</source>
        <translation>The settings file “%1” is missing. Make it with vespra-setup.</translation>
    </message>
    <message>
        <source>设置文件“%1”的“设置”表里没有数据行。</source>
        <translation>The table “设置” of the settings file “%1” has no row.</translation>
    </message>
    <message>
        <source>设置文件“%1”的“设置”表里有不止一行数据，本程序只用第一行。请用 vespra-setup --force 重建它。</source>
        <translation>The table “设置” of the settings file “%1” has more than one row, and this program uses only the first. Make it again with vespra-setup --force.</translation>
    </message>
    <message>
        <source>设置文件“%1”的“设置”表缺少“%2”列。</source>
        <translation>The table “设置” of the settings file “%1” has no column “%2”.</translation>
    </message>
    <message>
        <source>无法%1设置文件“%2”：文件%3。（数据库信息：%4）</source>
        <translation>Could not %1 the settings file “%2”: the file %3. (The database said: %4)</translation>
    </message>
    <message>
        <source>不限时</source>
        <translation>Unlimited</translation>
    </message>
    <message>
        <source>钟卫：不限时</source>
        <translation>Vespra: unlimited</translation>
    </message>
    <message>
        <source>钟卫</source>
        <translation>Vespra</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>无法启动服务 vespra-guard</source>
        <translation>Could not start the service vespra-guard</translation>
    </message>
    <message>
        <source>无法打开服务管理器</source>
        <translation>Could not open the service manager</translation>
    </message>
    <message>
        <source>无法打开服务 vespra-guard</source>
        <translation>Could not open the service vespra-guard</translation>
    </message>
    <message>
        <source>无法更改服务 vespra-guard</source>
        <translation>Could not change the service vespra-guard</translation>
    </message>
    <message>
        <source>无法建立服务 vespra-guard</source>
        <translation>Could not create the service vespra-guard</translation>
    </message>
    <message>
        <source>无法设定服务 vespra-guard 失败后的重启</source>
        <translation>Could not set how the service vespra-guard restarts after a failure</translation>
    </message>
    <message>
        <source>无法建立服务 vespra-guard 的访问权限</source>
        <translation>Could not make the access rights of the service vespra-guard</translation>
    </message>
    <message>
        <source>无法设定服务 vespra-guard 的访问权限</source>
        <translation>Could not set the access rights of the service vespra-guard</translation>
    </message>
    <message>
        <source>无法停止服务 vespra-guard</source>
        <translation>Could not stop the service vespra-guard</translation>
    </message>
    <message>
        <source>服务 vespra-guard 半分钟内没有停下来。</source>
        <translation>The service vespra-guard did not stop within half a minute.</translation>
    </message>
    <message>
        <source>无法删除服务 vespra-guard</source>
        <translation>Could not delete the service vespra-guard</translation>
    </message>
    <message>
        <source>无法删除服务 vespra-guard 的安全模式设置：%1</source>
        <translation>Could not remove the Safe Mode setting of the service vespra-guard: %1</translation>
    </message>
    <message>
        <source>无法让服务 vespra-guard 在安全模式下也启动：%1</source>
        <translation>Could not set the service vespra-guard to start in Safe Mode too: %1</translation>
    </message>
    <message>
        <source>无法为设置文件生成随机的数据库密码（DbPassword）。</source>
        <translation>Could not make a random database password (DbPassword) for the settings file.</translation>
    </message>
    <message>
        <source>没有写入权限（%1）（错误 %2）</source>
        <translation>No permission to write (%1) (error %2)</translation>
    </message>
    <message>
        <source>%1（错误 %2）</source>
        <translation>%1 (error %2)</translation>
    </message>
    <message>
        <source>无法写入文件“%1”。</source>
        <translation>Could not write the file “%1”.</translation>
    </message>
    <message>
        <source>存储文件“%1”不见了。</source>
        <translation>The store file “%1” is missing.</translation>
    </message>
    <message>
        <source>无法读取设置文件“%1”。</source>
        <translation>Could not read the settings file “%1”.</translation>
    </message>
    <message>
        <source>“%1”不是“时:分”的时间（时、分、秒要以冒号分开，最多 24:00）；若指 %2 分 %3 秒，请写 %4。</source>
        <translation>“%1” is no time in hours and minutes (H:MM, at most 24:00); for %2 minutes %3 seconds, write %4.</translation>
    </message>
    <message>
        <source>DbPassword（数据库密码）不能为空。</source>
        <translation>DbPassword (the database password) cannot be empty.</translation>
    </message>
    <message>
        <source>ShutdownCommand（关机命令）的引号不成对，或以单独的反斜杠结尾。</source>
        <translation>ShutdownCommand (the shutdown command) has unpaired quotes, or ends in a lone backslash.</translation>
    </message>
    <message>
        <source>ShutdownCommand（关机命令）不能为空。</source>
        <translation>ShutdownCommand (the shutdown command) cannot be empty.</translation>
    </message>
    <message>
        <source>%1 应为 1 到 100000 之间的整数。</source>
        <translation>%1 is a whole number from 1 to 100000.</translation>
    </message>
    <message>
        <source>%1 应为 true 或 false。</source>
        <translation>%1 is true or false.</translation>
    </message>
    <message>
        <source>TimeZone（时区）应为时区的名称，例如 China Standard Time 或 Asia/Shanghai。</source>
        <translation>TimeZone (the time zone) is a time zone&apos;s name, for example China Standard Time or Asia/Shanghai.</translation>
    </message>
    <message>
        <source>CountedSessionTypes（计时的会话类型）不能为空，例如 x11,wayland,mir,tty。</source>
        <translation>CountedSessionTypes (the kinds of session counted) cannot be empty, for example x11,wayland,mir,tty.</translation>
    </message>
    <message>
        <source>CountedSessionTypes 里的“%1”不是会话类型（小写字母和数字，例如 tty）。</source>
        <translation>“%1” in CountedSessionTypes is not a kind of session (lower-case letters and digits, for example tty).</translation>
    </message>
</context>
<context>
    <name>std::filesystem</name>
    <message>
        <source>无法确定本程序所在的文件夹（/proc/self/exe）：%1</source>
        <translation>Could not tell which folder this program is in (/proc/self/exe): %1</translation>
    </message>
    <message>
        <source>无法确定本程序所在的文件夹（GetModuleFileNameW）。</source>
        <translation>Could not tell which folder this program is in (GetModuleFileNameW).</translation>
    </message>
    <message>
        <source>文件%1不是管理员的（可能是别的账户放进来的），无法把它移开：%2</source>
        <translation>The file %1 is not the administrators&apos; (another account may have put it there), and it could not be moved away: %2</translation>
    </message>
    <message>
        <source>无法确定 ProgramData 文件夹在哪里。</source>
        <translation>Could not tell where the ProgramData folder is.</translation>
    </message>
    <message>
        <source>“%1”不是管理员的（可能是别的账户放进来的），已移开，不会使用。</source>
        <translation>“%1” is not the administrators&apos; (another account may have put it there); it was moved away and is not used.</translation>
    </message>
    <message>
        <source>文件夹%1是别的账户先建的（它可以改动里面的东西），无法把它整个移开：%2。请关掉用着它的程序（或者重新启动），再安装一次。</source>
        <translation>The folder %1 was made first by another account (which can change what is in it) and could not be moved aside whole: %2. Close the program that uses it (or restart), then install again.</translation>
    </message>
    <message>
        <source>文件夹“%1”是别的账户先建的：已整个移到“%2”，不会使用；新建的文件夹只属于管理员和系统。</source>
        <translation>The folder “%1” was made first by another account: it was moved aside whole to “%2” and will not be used; the new folder belongs to Administrators and the system alone.</translation>
    </message>
    <message>
        <source>“%1”不是这台电脑认识的时区（--time-zone），例如 China Standard Time。</source>
        <translation>“%1” is not a time zone this computer knows (--time-zone), such as China Standard Time.</translation>
    </message>
</context>
<context>
    <name>vespra</name>
    <message>
        <source>参数太长，没有读它。</source>
        <translation>An argument was too long, and it was not read.</translation>
    </message>
    <message>
        <source>设置文件中的“%1”不是“分:秒”格式的时间（mm:ss）：“%2”。</source>
        <translation>In the settings file, “%1” is not a time in min:sec (mm:ss): “%2”.</translation>
    </message>
    <message>
        <source>关机时间设置最小值为20:00！</source>
        <translation>The time a day is at least 20:00!</translation>
    </message>
    <message>
        <source>关机时间请填写完整的分和秒，例如 45:00！</source>
        <translation>Fill in both the minutes and the seconds of the time a day, for example 45:00!</translation>
    </message>
    <message>
        <source>新密码两次输入不相同，再试试！</source>
        <translation>The two new PINs differ, try again!</translation>
    </message>
    <message>
        <source>密码错了，再试试！</source>
        <translation>Wrong PIN, try again!</translation>
    </message>
    <message>
        <source>密码只能是数字（最多 64 位）。</source>
        <translation>A PIN is digits only (at most 64).</translation>
    </message>
    <message>
        <source>受限账户的剩余时间保存不了，在能保存之前按时间已到处理。</source>
        <translation>The time left of a limited account cannot be saved; until it can, its time is taken as used up.</translation>
    </message>
    <message>
        <source>无法确定是哪个账户在询问。</source>
        <translation>Could not tell which account is asking.</translation>
    </message>
    <message>
        <source>这台电脑的计时服务不管理家庭账户。</source>
        <translation>The time guard of this computer keeps no family&apos;s accounts.</translation>
    </message>
    <message>
        <source>只有家长可以更改这些设置：请先输入密码。</source>
        <translation>Only a parent may change these settings: enter the PIN first.</translation>
    </message>
    <message>
        <source>只能查看自己账户的使用记录。</source>
        <translation>Only your own account&apos;s use may be seen.</translation>
    </message>
    <message>
        <source>%1（错误 %2）</source>
        <translation>%1 (error %2)</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>所在的文件系统是只读的</source>
        <translation>its file system is read-only</translation>
    </message>
    <message>
        <source>写入出错</source>
        <translation>writing failed</translation>
    </message>
    <message>
        <source>无法写入开机自动启动项“%1”：%2（%3）。本程序仍在计时，但下次登录时不会自动启动。安装时的这一步由管理员（root）运行 vespra-setup --autostart 完成。</source>
        <translation>Could not write the autostart entry “%1”: %2 (%3). This program is still counting, but it will not start by itself at the next log-on. At install an administrator (root) does this step, with vespra-setup --autostart.</translation>
    </message>
    <message>
        <source>设置文件“%1”第 %2 行：%3</source>
        <translation>The settings file “%1”, line %2: %3</translation>
    </message>
    <message>
        <source>设置文件“%1”太大（超过 64 KiB），它不像是本程序的设置文件。</source>
        <translation>The settings file “%1” is too large (over 64 KiB): it does not look like this program&apos;s settings file.</translation>
    </message>
    <message>
        <source>设置文件“%1”不是 UTF-8 编码的文本。</source>
        <translation>The settings file “%1” is not UTF-8 text.</translation>
    </message>
    <message>
        <source>应为“名称=值”的形式，例如 DbPassword=kestr_vy。</source>
        <translation>A line is “name=value”, for example DbPassword=kestr_vy.</translation>
    </message>
    <message>
        <source>%1 的值太长。</source>
        <translation>The value of %1 is too long.</translation>
    </message>
    <message>
        <source>%1 的值含有控制字符。</source>
        <translation>The value of %1 has a control character.</translation>
    </message>
    <message>
        <source>%1 设置了两次。</source>
        <translation>%1 is set twice.</translation>
    </message>
    <message>
        <source>不认识的设置“%1”（只有 DbPassword、ShutdownCommand、CountedSessionTypes、CheckBurst、CheckEverySeconds、ChecksPerDay、PauseWhenLocked、CountRemoteDesktop 和 TimeZone）。</source>
        <translation>An unknown setting “%1” (there are only DbPassword, ShutdownCommand, CountedSessionTypes, CheckBurst, CheckEverySeconds, ChecksPerDay, PauseWhenLocked, CountRemoteDesktop and TimeZone).</translation>
    </message>
    <message>
        <source>无法建立文件夹%1的访问权限：%2</source>
        <translation>Could not make the access rights of the folder %1: %2</translation>
    </message>
    <message>
        <source>无法建立文件夹%1：%2</source>
        <translation>Could not create the folder %1: %2</translation>
    </message>
    <message>
        <source>无法打开文件夹%1：%2</source>
        <translation>Could not open the folder %1: %2</translation>
    </message>
    <message>
        <source>无法读取文件夹%1：%2</source>
        <translation>Could not read the folder %1: %2</translation>
    </message>
    <message>
        <source>%1是一个指向别处的链接，不是计时服务自己的文件夹（可能是别的账户做的），没有使用它。请删除它，再安装一次。</source>
        <translation>%1 is a link to somewhere else, not the time guard&apos;s own folder (another account may have made it), and it was not used. Delete it and install again.</translation>
    </message>
    <message>
        <source>%1是一个文件，不是文件夹，没有使用它。请删除它，再安装一次。</source>
        <translation>%1 is a file, not a folder, and it was not used. Delete it and install again.</translation>
    </message>
    <message>
        <source>无法设定文件夹%1的访问权限：%2</source>
        <translation>Could not set the access rights of the folder %1: %2</translation>
    </message>
    <message>
        <source>无法把文件%1的所有者设为管理员：%2</source>
        <translation>Could not give the file %1 to the administrators: %2</translation>
    </message>
    <message>
        <source>无法写入设置文件“%1”。</source>
        <translation>Could not write the settings file “%1”.</translation>
    </message>
    <message>
        <source>钟卫仍在计时。点这里，或从菜单再次打开钟卫，即可显示窗口。</source>
        <translation>Vespra is still counting. Click here, or open Vespra from the menu again, to show its window.</translation>
    </message>
    <message>
        <source>计时服务（vespra-guard）没有回应，请稍后再试。</source>
        <translation>The time guard (vespra-guard) did not answer; try again later.</translation>
    </message>
    <message>
        <source>钟卫：计时服务（vespra-guard）不在，正在等它回来</source>
        <translation>Vespra: the time guard (vespra-guard) is away; waiting for it to come back</translation>
    </message>
    <message>
        <source>vespra.ini 里的 TimeZone（%1）不是这台电脑认识的时区：暂按系统的时区计算。</source>
        <translation>The TimeZone in vespra.ini (%1) is not a time zone this computer knows: the system&apos;s time zone is kept for now.</translation>
    </message>
    <message>
        <source>程序文件夹“%1”可以被管理员以外的账户（%2）改写，别人可以换掉其中的程序。请重新安装（安装程序会设好它的权限），或装到 Program Files 里。</source>
        <translation>The program folder “%1” may be written by accounts other than the administrators (%2), who could replace its programs. Install again (the installer sets its rights), or install into Program Files.</translation>
    </message>
    <message>
        <source>加时必须在一秒到一整天之间。</source>
        <translation>Extra time is from one second to a whole day.</translation>
    </message>
    <message>
        <source>剩余的时间必须在零到一整天之间。</source>
        <translation>The time left is from none to a whole day.</translation>
    </message>
    <message>
        <source>收回的时间必须在一秒到一整天之间。</source>
        <translation>Time taken back is from one second to a whole day.</translation>
    </message>
    <message>
        <source>文件夹%1刚移开又被别的程序建了一个：没有使用它。请再安装一次。</source>
        <translation>The folder %1 was made again by another program just after it was moved aside: it was not used. Install again.</translation>
    </message>
    <message>
        <source>无法列出文件夹%1里的文件：%2。没有使用它。</source>
        <translation>Could not list the files in the folder %1: %2. It was not used.</translation>
    </message>
    <message>
        <source>设置文件“%1”不见了。</source>
        <translation>The settings file “%1” is missing.</translation>
    </message>
    <message>
        <source>计时服务的设置或存储无法使用（%1）。在管理员用 vespra-setup 修复之前，每个账户都按本机每天的时间 %2 一起计时，用完就关机。</source>
        <translation>The time guard’s settings or store cannot be used (%1). Until an administrator repairs them with vespra-setup, every account counts together on this computer’s daily time, %2, and the computer shuts down when it is used up.</translation>
    </message>
    <message>
        <source>无法写入注册表 HKEY_LOCAL_MACHINE\%1：%2。</source>
        <translation>Could not write the registry key HKEY_LOCAL_MACHINE\%1: %2.</translation>
    </message>
    <message>
        <source>系统的时区（%1）不是计时所用的时区（%2）：每天的时间和允许的时段仍按 %2 计算。要改，请管理员再运行一次安装程序，在“时区”一页选定。</source>
        <translation>The system’s time zone (%1) is not the one the count follows (%2): each day’s time and the allowed hours still follow %2. To change it, an administrator runs the installer again and chooses on its “Time zone” page.</translation>
    </message>
    <message>
        <source>没有选定计时所用的时区：暂按系统的时区计算，而任何账户都能改系统的时区。请管理员再运行一次安装程序，在“时区”一页选定。</source>
        <translation>No time zone was chosen for the count: it follows the system’s for now, which any account may change. An administrator should run the installer again and choose one on its “Time zone” page.</translation>
    </message>
    <message>
        <source>一天最多 %1 个时段。</source>
        <translation>a day may have at most %1 stretches.</translation>
    </message>
    <message>
        <source>“%1”不是“时:分-时:分”的时段（例如 07:00-20:30）。</source>
        <translation>“%1” is not a stretch “HH:MM-HH:MM” (such as 07:00-20:30).</translation>
    </message>
    <message>
        <source>时段 %1 结束得不比开始晚：结束要晚于开始。</source>
        <translation>the stretch %1 does not end after it begins: its end must be later than its start.</translation>
    </message>
    <message>
        <source>没有填允许的时段（例如 07:00-20:30）。</source>
        <translation>no allowed hours were filled in (such as 07:00-20:30).</translation>
    </message>
    <message>
        <source>时段 %1 和 %2 重叠了。</source>
        <translation>the stretches %1 and %2 overlap.</translation>
    </message>
</context>
<context>
    <name>vespra-setup</name>
    <message>
        <source>这台电脑上没有名为“%1”的账户（--parents）。</source>
        <translation>This computer has no account named “%1” (--parents).</translation>
    </message>
    <message>
        <source>系统自己的账户“%1”不能列入家庭（--parents）。</source>
        <translation>The system&apos;s own account “%1” cannot be in the family (--parents).</translation>
    </message>
    <message>
        <source>每天的时间“%1”不能用：%2</source>
        <translation>The time a day “%1” cannot be used: %2</translation>
    </message>
    <message>
        <source>密码只能是数字（1 到 64 位）。</source>
        <translation>A PIN is digits only (1 to 64).</translation>
    </message>
    <message>
        <source>设置文件“%1”正被计时服务（vespra-guard）使用，没有重建。请先停止它（systemctl stop vespra-guard），再运行本工具。</source>
        <translation>The settings file “%1” is in use by the time guard (vespra-guard), and was not made again. Stop it first (systemctl stop vespra-guard), then run this tool.</translation>
    </message>
    <message>
        <source>无法建立文件夹“%1”：%2</source>
        <translation>Could not create the folder “%1”: %2</translation>
    </message>
    <message>
        <source>无法建立设置文件“%1”：%2</source>
        <translation>Could not make the settings file “%1”: %2</translation>
    </message>
    <message>
        <source>已写入开机自动启动项：%1</source>
        <translation>Wrote the autostart entry: %1</translation>
    </message>
    <message>
        <source>文件夹“%1”不存在。</source>
        <translation>The folder “%1” does not exist.</translation>
    </message>
    <message>
        <source>设置文件“%1”已经存在，保留它。</source>
        <translation>The settings file “%1” is there already; it is kept.</translation>
    </message>
    <message>
        <source>设置文件“%1”已经存在，不会覆盖它（里面有今天的剩余时间和密码）。确实要重建，请加 --force。</source>
        <translation>The settings file “%1” is there already and is not overwritten (it holds today&apos;s time left and the PIN). To make it again, add --force.</translation>
    </message>
    <message>
        <source>已建立设置文件“%1”：每天 %2，密码为刚设的。</source>
        <translation>Made the settings file “%1”: %2 a day, with the PIN just given.</translation>
    </message>
    <message>
        <source>已建立设置文件“%1”：每天 %2，初始密码 480759。</source>
        <translation>Made the settings file “%1”: %2 a day, the initial PIN 480759.</translation>
    </message>
</context>
<context>
    <name>vespra::BusChannel</name>
    <message>
        <source>无法连接系统总线。</source>
        <translation>Could not connect to the system bus.</translation>
    </message>
</context>
<context>
    <name>vespra::CallerGate</name>
    <message>
        <source>同时的请求太多了，请等前面的有了回答再问。</source>
        <translation>Too many requests at once: wait until the earlier ones are answered.</translation>
    </message>
    <message>
        <source>无法确定是哪个账户在询问密码。</source>
        <translation>Could not tell which account is asking with the PIN.</translation>
    </message>
    <message>
        <source>密码试得太频繁了，请过一会儿再试。</source>
        <translation>Too many PIN tries: try again in a while.</translation>
    </message>
    <message>
        <source>管理员验证请求得太频繁了，请过一会儿再试。</source>
        <translation>The administrator was asked too often: try again in a while.</translation>
    </message>
</context>
<context>
    <name>vespra::FamilyCalls</name>
    <message>
        <source>账户的类别必须是 limited、exempt 或 machine。</source>
        <translation>An account&apos;s kind is limited, exempt or machine.</translation>
    </message>
    <message>
        <source>系统自己的账户不能列入家庭。</source>
        <translation>The system&apos;s own accounts cannot be in the family.</translation>
    </message>
    <message>
        <source>每天的时间必须是“分:秒”（例如 60:00），或者从星期一到星期日的七个，用逗号隔开。</source>
        <translation>The time a day is min:sec (for example 60:00), or seven of them from Monday to Sunday, separated by commas.</translation>
    </message>
    <message>
        <source>天数必须在 1 到 400 之间。</source>
        <translation>The number of days is from 1 to 400.</translation>
    </message>
    <message>
        <source>查看使用记录太频繁了，请过一会儿再试。</source>
        <translation>The use was asked for too often: try again in a while.</translation>
    </message>
    <message>
        <source>允许的时段必须是“时:分-时:分”（例如 07:00-20:30；一天几段用空格隔开，互不重叠），或者七天的，用逗号隔开。</source>
        <translation>Allowed hours must be “HH:MM-HH:MM” (such as 07:00-20:30; a few stretches of one day by spaces, none overlapping), or seven days of them separated by commas.</translation>
    </message>
</context>
<context>
    <name>vespra::FamilyGuard</name>
    <message>
        <source>这个账户不限时，无需加时。</source>
        <translation>This account is unlimited: it needs no extra time.</translation>
    </message>
    <message>
        <source>这个账户不限时，没有剩余的时间可改。</source>
        <translation>This account is unlimited: it has no time left to change.</translation>
    </message>
</context>
<context>
    <name>vespra::GuardLogic</name>
    <message>
        <source>关机时间必须是“分:秒”格式（mm:ss）。</source>
        <translation>The time a day is min:sec (mm:ss).</translation>
    </message>
</context>
<context>
    <name>vespra::HouseholdFolder</name>
    <message>
        <source>无法写入家庭组的文件“%1”。</source>
        <translation>The household's file “%1” cannot be written.</translation>
    </message>
</context>
<context>
    <name>vespra::PipeChannel</name>
    <message>
        <source>找不到计时服务 vespra-guard。</source>
        <translation>The time guard vespra-guard was not found.</translation>
    </message>
    <message>
        <source>没有回应。</source>
        <translation>No answer.</translation>
    </message>
</context>
<context>
    <name>vespra::PipeServer</name>
    <message>
        <source>（占用它的是进程 %1）。计时照常，管道空出后就收回</source>
        <translation> (process %1 holds it). The count goes on, and the pipe is taken back once it is free</translation>
    </message>
    <message>
        <source>无法建立管道的访问权限</source>
        <translation>Could not make the pipe&apos;s access rights</translation>
    </message>
    <message>
        <source>管道 \\.\pipe\org.vespra.Guard 已被另一个程序占用</source>
        <translation>The pipe \\.\pipe\org.vespra.Guard is held by another program</translation>
    </message>
    <message>
        <source>无法建立管道</source>
        <translation>Could not create the pipe</translation>
    </message>
    <message>
        <source>无法等待管道的连接</source>
        <translation>Could not wait for the pipe&apos;s connections</translation>
    </message>
</context>
<context>
    <name>vespra::PowerOffRetries</name>
    <message>
        <source>接受了关机，但%1 秒后还没有关机</source>
        <translation>the power-off was accepted, but the computer was still on %1 seconds later</translation>
    </message>
    <message>
        <source>时间到了，但系统拒绝关机（%1：%2），%3 秒后再试。</source>
        <translation>The time is up, but the system refused to power off (%1: %2); trying again in %3 seconds.</translation>
    </message>
</context>
<context>
    <name>vespra::RegistryAutostart</name>
    <message>
        <source>无法写入开机自动启动项（注册表 HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\windows\CurrentVersion\Run 的“Vespra”）：%1。本程序仍在计时，但下次登录时不会自动启动；请以管理员身份运行一次本程序。</source>
        <translation>Could not write the autostart entry (“Vespra” in the registry&apos;s HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\windows\CurrentVersion\Run): %1. This program is still counting, but it will not start by itself at the next log-on; run it once as an administrator.</translation>
    </message>
</context>
<context>
    <name>vespra::ShutdownExePowerOff</name>
    <message>
        <source>退出码 %1</source>
        <translation>exit code %1</translation>
    </message>
    <message>
        <source>没有设置关机命令</source>
        <translation>no shutdown command is set</translation>
    </message>
    <message>
        <source>无法启动（错误 %1）</source>
        <translation>could not be started (error %1)</translation>
    </message>
</context>
<context>
    <name>vespra::SocketChannel</name>
    <message>
        <source>没有回应。</source>
        <translation>No answer.</translation>
    </message>
    <message>
        <source>找不到计时服务 vespra-guard。</source>
        <translation>The time guard vespra-guard was not found.</translation>
    </message>
    <message>
        <source>套接字 %1 不是计时服务的：没有用它。</source>
        <translation>The socket %1 is not the time guard&apos;s: it was not used.</translation>
    </message>
</context>
<context>
    <name>vespra::SqlCipherStore</name>
    <message>
        <source>设置文件中账户“%1”的设置已损坏（%2）。</source>
        <translation>The settings of the account “%1” in the settings file are damaged (%2).</translation>
    </message>
    <message>
        <source>读取账户从</source>
        <translation>read the accounts from</translation>
    </message>
    <message>
        <source>设置文件中的账户表已损坏（%1）。</source>
        <translation>The accounts&apos; table in the settings file is damaged (%1).</translation>
    </message>
    <message>
        <source>保存账户到</source>
        <translation>save the accounts to</translation>
    </message>
    <message>
        <source>保存账户的剩余时间到</source>
        <translation>save the accounts&apos; time left to</translation>
    </message>
    <message>
        <source>读取使用时间从</source>
        <translation>read the use from</translation>
    </message>
    <message>
        <source>删除旧的使用时间从</source>
        <translation>delete the old use from</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>open</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>read</translation>
    </message>
    <message>
        <source>保存今天的日期到</source>
        <translation>save today&apos;s date to</translation>
    </message>
    <message>
        <source>保存剩余时间到</source>
        <translation>save the time left to</translation>
    </message>
    <message>
        <source>保存关机时间到</source>
        <translation>save the time a day to</translation>
    </message>
    <message>
        <source>保存密码到</source>
        <translation>save the PIN to</translation>
    </message>
    <message>
        <source>保存设置到</source>
        <translation>save the settings to</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>save</translation>
    </message>
    <message>
        <source>读取密码检查次数从</source>
        <translation>read the PIN checks from</translation>
    </message>
    <message>
        <source>保存密码检查次数到</source>
        <translation>save the PIN checks to</translation>
    </message>
    <message>
        <source>设置文件中本机的家庭组密钥已损坏（%1）。</source>
        <translation>This computer&apos;s household key in the settings file is damaged (%1).</translation>
    </message>
    <message>
        <source>读取家庭组密钥从</source>
        <translation>read the household key from</translation>
    </message>
    <message>
        <source>保存家庭组密钥到</source>
        <translation>save the household key to</translation>
    </message>
    <message>
        <source>设置文件中已经有本机的家庭组密钥（%1）。</source>
        <translation>The settings file already holds this computer&apos;s household key (%1).</translation>
    </message>
    <message>
        <source>读取家庭组记录从</source>
        <translation>read the household&apos;s records from</translation>
    </message>
    <message>
        <source>保存家庭组记录到</source>
        <translation>save the household&apos;s records to</translation>
    </message>
    <message>
        <source>删除家庭组成员的记录从</source>
        <translation>remove a household member&apos;s records from</translation>
    </message>
</context>
<context>
    <name>vespractl</name>
    <message>
        <source>status 后面不再跟别的</source>
        <translation>status takes nothing more</translation>
    </message>
    <message>
        <source>grant 要一个账户和 时:分、+时:分、-时:分 或 =时:分</source>
        <translation>grant takes an ACCOUNT and H:MM, +H:MM, -H:MM or =H:MM</translation>
    </message>
    <message>
        <source>set 要一个账户、它每天的时间，也可以再加时段</source>
        <translation>set takes an ACCOUNT, its ALLOWANCES and perhaps HOURS</translation>
    </message>
    <message>
        <source>limit 要一个账户</source>
        <translation>limit takes one ACCOUNT</translation>
    </message>
    <message>
        <source>exempt 要一个账户</source>
        <translation>exempt takes one ACCOUNT</translation>
    </message>
    <message>
        <source>unlist 要一个账户</source>
        <translation>unlist takes one ACCOUNT</translation>
    </message>
    <message>
        <source>history 要一个账户</source>
        <translation>history takes one ACCOUNT</translation>
    </message>
    <message>
        <source>show 要一个账户</source>
        <translation>show takes one ACCOUNT</translation>
    </message>
    <message>
        <source>账户</source>
        <translation>account</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>name</translation>
    </message>
    <message>
        <source>类别</source>
        <translation>kind</translation>
    </message>
    <message>
        <source>每天的时间</source>
        <translation>week</translation>
    </message>
    <message>
        <source>允许的时段</source>
        <translation>hours</translation>
    </message>
    <message>
        <source>加时</source>
        <translation>extra</translation>
    </message>
    <message>
        <source>已用</source>
        <translation>used</translation>
    </message>
    <message>
        <source>还剩</source>
        <translation>left</translation>
    </message>
    <message>
        <source>计时中</source>
        <translation>counting</translation>
    </message>
    <message>
        <source>vespractl：%1；见 vespractl --help。</source>
        <translation>vespractl: %1; see &apos;vespractl --help&apos;.</translation>
    </message>
    <message>
        <source>是</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>no</translation>
    </message>
    <message>
        <source>限时</source>
        <translation>limited</translation>
    </message>
    <message>
        <source>家长</source>
        <translation>parent</translation>
    </message>
    <message>
        <source>本机计时</source>
        <translation>machine</translation>
    </message>
    <message>
        <source>--hours 只用于 set</source>
        <translation>--hours is for set</translation>
    </message>
    <message>
        <source>set 的时段只能给一次</source>
        <translation>set takes its HOURS once</translation>
    </message>
    <message>
        <source>没有“%1”这个命令</source>
        <translation>no command &quot;%1&quot;</translation>
    </message>
    <message>
        <source>没有名为“%1”的账户。</source>
        <translation>No account is named “%1”.</translation>
    </message>
    <message>
        <source>钟卫的密码：</source>
        <translation>Vespra&apos;s PIN: </translation>
    </message>
    <message>
        <source>管理员没有同意（polkit 的 org.vespra.Guard.manage）。</source>
        <translation>The administrator did not agree (polkit&apos;s org.vespra.Guard.manage).</translation>
    </message>
    <message>
        <source>计时服务（vespra-guard）没有运行，或者没有回应；请看 systemctl status vespra-guard（Windows：服务 vespra-guard）。</source>
        <translation>The time guard (vespra-guard) is not running, or does not answer; see systemctl status vespra-guard (on Windows: the service vespra-guard).</translation>
    </message>
    <message>
        <source>注意：%1 是管理员，可以自己批准（停止计时服务、改设置），限时对它不算数。请把它改为标准账户。</source>
        <translation>Note: %1 is an administrator: it can approve for itself (stop the time guard, change the settings), so a limit means nothing to it. Make it a standard account.</translation>
    </message>
    <message>
        <source>注意：%1</source>
        <translation>Note: %1</translation>
    </message>
    <message>
        <source>账户 %1 不在计时服务的列表里（不是这台电脑上的人）。</source>
        <translation>The account %1 is not on the time guard&apos;s list (not a person on this computer).</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>date</translation>
    </message>
    <message>
        <source>星期</source>
        <translation>day</translation>
    </message>
    <message>
        <source>当天的时间</source>
        <translation>allowance</translation>
    </message>
    <message>
        <source>缺少 %1 的值</source>
        <translation>missing the value of %1</translation>
    </message>
    <message>
        <source>不认识的选项 %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>没有给出命令</source>
        <translation>no command given</translation>
    </message>
    <message>
        <source>--days 要 1 到 400 之间的天数</source>
        <translation>--days takes a number of days from 1 to 400</translation>
    </message>
    <message>
        <source>--days 只用于 history</source>
        <translation>--days is for history</translation>
    </message>
    <message>
        <source>--csv 只用于 status 和 history</source>
        <translation>--csv is for status and history</translation>
    </message>
    <message>
        <source>--json 只用于 status 和 history</source>
        <translation>--json is for status and history</translation>
    </message>
    <message>
        <source>--csv 和 --json 只能用一个</source>
        <translation>one of --csv and --json</translation>
    </message>
    <message>
        <source>%1 是家长的账户，从不计时：set 没有改变它。要限制它，先用 vespractl limit %1。</source>
        <translation>%1 is a parent&apos;s account, never counted: set did not change it. To limit it, use vespractl limit %1 first.</translation>
    </message>
    <message>
        <source>时间必须是“时:分”（例如 0:10、+0:10、-0:05 或 =1:30），加减时不为零。</source>
        <translation>The time is H:MM (for example 0:10, +0:10, -0:05 or =1:30), and not zero when it adds or takes back.</translation>
    </message>
    <message>
        <source>“%1”不是每天的时间（“时:分”，例如 1:00，或从星期一起的七个，用逗号隔开）。</source>
        <translation>“%1” is no time a day (H:MM, for example 1:00, or seven from Monday, separated by commas).</translation>
    </message>
    <message>
        <source>只有家长能查看别的账户：你看得到的只有你自己的（%1 不是）。</source>
        <translation>Only a parent sees other accounts: you see your own alone (%1 is not yours).</translation>
    </message>
    <message>
        <source>本周 %1，上周 %2</source>
        <translation>This week %1, last week %2</translation>
    </message>
    <message>
        <source>vespractl 不是以管理员身份运行的：请在“以管理员身份运行”的命令提示符里运行它，或者加 --ask-password 输入钟卫的密码。</source>
        <translation>vespractl is not running as an administrator: run it from a command prompt started with “Run as administrator”, or add --ask-password and type Vespra’s PIN.</translation>
    </message>
    <message>
        <source>用法：vespractl [--ask-password] [--socket 路径 | --bus 地址] 命令
      vespractl --help | --version
计时服务（vespra-guard）上的家庭账户：
  status [--csv | --json]         每个账户：类别、今天还剩的时间、是否正在计时
  show 账户                       账户的类别、每周的时间、允许的时段、加时、今天的使用和剩余
  grant 账户 [+|-|=]时:分         只限今天：加时、收回时间，或者设定还剩多少
                                  （账户写 machine：本机的计时）
  set 账户 每天的时间 [时段 | --hours 时段]
                                  限制这个账户：每天的时间如“1:00”，或者从星期一起的七个，
                                  用逗号隔开；时段如“07:00-20:30”，一天几段用空格隔开
                                  （07:00-08:00 15:00-20:30），或者同样七天的
                                  （不写：保留原来的时段，没有就是全天）
  limit 账户                      限制这个账户（一周照旧，没有就是每天 1:00、全天）
  exempt 账户                     家长的账户：从不计时，从不注销
  unlist 账户                     重新按本机的时间计时
  history 账户 [--days N] [--csv | --json]  最近 N 天（默认 14 天）的使用，今天在最后
时间都是“时:分”（1:30 是一个半小时；要秒就写 0:00:30）。
账户是登录名或者数字。更改是家长的事：以 root 运行，或者用 --ask-password 给出钟卫的
密码（从标准输入读），或者通过 polkit 请管理员同意（org.vespra.Guard.manage）。
任何人都可以查看自己的账户。
退出码：0 完成，1 被拒绝或失败（原因在标准错误上），2 用法错误。
</source>
        <translation>usage: vespractl [--ask-password] [--socket PATH | --bus ADDRESS] COMMAND
       vespractl --help | --version
The family&apos;s accounts on the time guard (vespra-guard):
  status [--csv | --json]         every account: kind, time left today, counting or not
  show ACCOUNT                    the account&apos;s kind, week, hours, extra, use and time left today
  grant ACCOUNT [+|-|=]H:MM       today only: add extra time, take time back, or set what is left
                                  (ACCOUNT &quot;machine&quot;: the machine&apos;s row)
  set ACCOUNT ALLOWANCES [HOURS | --hours HOURS]
                                  limits the account: ALLOWANCES &quot;1:00&quot; or seven from Monday,
                                  by commas; HOURS &quot;07:00-20:30&quot;, a day&apos;s stretches by spaces
                                  (07:00-08:00 15:00-20:30), or seven days likewise (left out:
                                  the hours it had, or all day)
  limit ACCOUNT                   limits the account (its week as it was, or 1:00 all day)
  exempt ACCOUNT                  a parent&apos;s account: never counted, never ended
  unlist ACCOUNT                  counted on the machine&apos;s row again
  history ACCOUNT [--days N] [--csv | --json]  the use of the last N days (default 14), today last
Every time is in hours and minutes, H:MM (1:30 is an hour and a half; 0:00:30 for seconds).
ACCOUNT is a login name or a number. A change is the parent&apos;s: run as root, or give the
time limit&apos;s PIN with --ask-password (read from standard input), or the administrator
is asked through polkit (org.vespra.Guard.manage). Anyone may see their own account.
Exit status: 0 done, 1 refused or failed (the reason on standard error), 2 usage.
</translation>
    </message>
    <message>
        <source>“%1”是 %2 天的时段：要一天的（每天都一样）或者七天的，用逗号隔开；一天几段用空格隔开，例如 &quot;07:00-08:00 15:00-20:30&quot;。</source>
        <translation>“%1” is the hours of %2 days: give one day&apos;s (the same every day) or seven, by commas; a day&apos;s stretches go by spaces, such as &quot;07:00-08:00 15:00-20:30&quot;.</translation>
    </message>
    <message>
        <source>%1的时段：%2</source>
        <translation>%1&apos;s hours: %2</translation>
    </message>
</context>
</TS>
