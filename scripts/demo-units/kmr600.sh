# The KMR600 unit: its profile selects the PC-tool window, which shows in place of the main window once the system
# file's switch says so too. The window starts logging itself when it is shown.
system="$root/cfg/system_demo.inn"
sed -i '/^\[Ostvang\]/,/^\[/ s/^PCTool=false/PCTool=true/' "$system"
# Firmware starts Senlo from sw_upgrade/; its senlo.ini maps COM1 like the system file (the simulated controller
# speaks no bootloader: Senlo opens the port and finds no target).
cmake --build "$build" --parallel "$(nproc)" --target senlo
mkdir -p "$root/sw_upgrade"
cp "$build/src/senlo" "$root/sw_upgrade/senlo"
printf '[SerialPorts]\r\nCOM1=%s\r\n' "$ports/COM1" >"$root/sw_upgrade/senlo.ini"
