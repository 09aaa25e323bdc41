# The KMR600 unit: its profile selects the PC-tool window, which shows in place of the main window once the system
# file's switch says so too. The window starts logging itself when it is shown.
system="$root/cfg/system_demo.inn"
sed -i '/^\[Ostvang\]/,/^\[/ s/^PCTool=false/PCTool=true/' "$system"
