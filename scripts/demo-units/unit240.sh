# The production unit: Korvel runs in production test mode. F5 finds the unit, loads its profile and shows the
# production test station; the station starts and stops logging itself.
system="$root/cfg/system_demo.inn"
sed -i '/^\[TestPage\]/,/^\[/ s/^Enabled=false/Enabled=true/' "$system"
sed -i '/^\[TestPage\]/,/^\[/ s/^AutoShow=false/AutoShow=true/' "$system"
sed -i '/^\[LogAutoStart\]/,/^\[/ s/^Enabled=true/Enabled=false/' "$system"
