; Device profile of the KMR600 compact unit (model 630, family 4, hardware 1 or 2), for the PC-tool window.
; Identification 0000000401030276 (hardware 1) or 0000000402030276 (hardware 2). The english and deutsch
; profiles differ only in shown names.
;
; Device section [Device KMR600]: node address 1.
;   R1  function 3  holding registers 0..95 (96)    -> datalog fields 3..98 (field = 3 + register)
;   R2  function 3  holding registers 122..127 (6)  -> datalog fields 99..104
;   R3  function 4  input registers 0..21 (22)      -> datalog fields 105..126 (field = 105 + register)
;   W1  function 6  one holding register; the register comes from the write slot
; Every setpoint's id (column 18) is its holding register; the PC-tool window finds its editors by it.
; Registers 129 and 130 (the user-panel lock) are not polled: a code must not land in the datalog.
;
; Simulator seed and live behaviour (Hn = holding register n, In = input register n; 0.1 C, signed):
;   H3   seed     1  Modbus address
;   H7   seed  2447  Production week
;   H8   seed     0  Manual heater
;   H9   seed     0  Manual mode
;   H10  seed     0  Manual bypass
;   H11  seed     0  Manual damper
;   H20  seed    50  Manual exhaust fan
;   H21  seed    50  Manual inlet fan
;   H22  seed   100  Max. output
;   H23  seed    50  P band
;   H24  seed   120  I time
;   H25  seed     0  D time
;   H26  seed     5  Sample time
;   H32  seed     0  Filter alarm reset
;   H33  seed     3  Humidity fan step
;   H34  seed  4380  Filter interval
;   H35  seed   120  Bypass min. outdoor temp.
;   H36  seed   900  CO2 limit
;   H37  seed    60  VOC limit
;   H38  seed   220  Bypass opening temp.
;   H39  seed   210  Room temperature
;   H40  seed     1  Defrost method
;   H41  seed     1  Defrost fan step
;   H42  seed    20  Defrost hysteresis
;   H43  seed     0  T1 correction
;   H44  seed     5  Defrost min. time
;   H45  seed     0  T4 correction
;   H46  seed    45  Humidity setpoint
;   H47  seed     1  Away fan step
;   H48  seed   100  Heating limit outdoor
;   H49  seed     2  CO2 Sensor
;   H51  seed   280  Supply air max. temp.
;   H53  seed    50  Air balancing
;   H54  seed     1  User mode
;   H55  seed     1  Fan type
;   H56  seed   100  Max. fan output
;   H58  seed   180  Heater setpoint
;   H59  seed    50  Heater frost limit
;   H60  seed    30  Exhaust fan step 1
;   H61  seed    50  Exhaust fan step 2
;   H62  seed    70  Exhaust fan step 3
;   H63  seed    90  Exhaust fan step 4
;   H64  seed    30  Inlet fan step 1
;   H65  seed    50  Inlet fan step 2
;   H66  seed    70  Inlet fan step 3
;   H67  seed    90  Inlet fan step 4
;   H68  seed     1  Unit size
;   H69  seed     6  Unit type
;   H70  seed     0  Manual alarm relay
;   H71  seed     0  Manual preheater
;   H72  seed    30  Boost time
;   H73  seed    10  Panel lock delay
;   H74  seed     0  Panel lock
;   H76  seed    15  Fireplace time
;   H77  seed     1  Heater type
;   H78  seed     0  Preheater
;   H79  seed     0  Condensate pump
;   H80  seed     0  Week program
;   H81  seed     3  Air quality fan step
;   H82  seed   160  Supply air min. temp.
;   H83  seed     0  User select 2
;   H84  seed     1  Night cooling
;   H85  seed     4  User select 2 step
;   H86  seed     1  User select 2 function
;   H87  seed     0  Summer mode
;   H88  seed    60  Display timeout
;   H89  seed    80  Display brightness
;   H90  seed   -30  Defrost start temp.
;   H91  seed    50  Defrost stop temp.
;   H92  seed    15  Defrost max. time
;   H93  seed   120  Defrost interval
;   H94  seed     0  T2 correction
;   H95  seed     0  T3 correction
;   H122 seed     2  CO2 function mode
;   H123 seed   800  CO2 ramp start
;   H124 seed     0  Mode Austria
;   H125 seed  1200  CO2 ramp end
;   H126 seed  1000  CO2 limit Austria
;   H127 seed     1  CO2 sensor
;   I0   Bypass: 0 closed, 1 open, 2 moving: open when T1 > bypass opening temp. (H38) and T3 > room temp. (H39); with manual mode (H9) it follows H10
;   I1   Heater output: 0..100 %, heats towards H58 while the user mode (H54) is 2 or 3
;   I2   T1 Outdoor: 8.0 C +-5.0 C, period about 10 min
;   I3   T2 Supply: T1 + 0.85 x (T3 - T1), plus the heater's share
;   I4   T3 Extract: room temp. H39 + 1.0 C +-0.3 C
;   I5   T4 Exhaust: T3 - 0.85 x (T3 - T1)
;   I6   RH %: 45 %RH +-5, slow
;   I7   T7 Heater: heater coil temperature: T2 + heater output / 4
;   I8   CO2 ppm: 650 ppm +-150, slow
;   I9   VOC %: 30 % +-10, slow
;   I10  Alarm 2: 0
;   I11  Alarm 1: 0
;   I12  Alarm 3: 0
;   I13  Info 3: 0
;   I14  Info 2: 0
;   I15  Info 1: 0
;   I16  Fan step: 2; 4 while the fireplace contact I17 is on or the user mode (H54) is 4
;   I17  Fireplace contact: 0
;   I18  Pressure difference: 20 Pa +-3
;   I19  Water valve: the heater output while the user mode (H54) is 2
;   I20  Fireplace time left: 0
;   I21  Heater temperature: T7 while the user mode (H54) is 3, else 0
; Setpoint writes are stored as written (no clamping).

[Device KMR600]
Enable=true
R1=1;3;0;96;KMR600 Setpoints;
R2=1;3;122;6;KMR600 CO2 control;
R3=1;4;0;22;KMR600 Measurements;
W1=1;6;0;1;KMR600 Setpoints;

[KMR600 Setpoints]
H003=Modbus address;;1;247;0;0;3;6;0;;;;;;Communication;;;3;
H007=Production week;;0;5352;0;0;7;10;0;;;;;;Factory;;;7;
H008=Manual heater;;0;100;0;0;8;11;2;;;;;;Manual;;;8;
H009=Manual mode;;0;1;0;0;9;12;0;;;;;;Manual;;;9;
H010=Manual bypass;;0;1;0;0;10;13;0;;;;;;Manual;;;10;
H011=Manual damper;;0;1;0;0;11;14;0;;;;;;Manual;;;11;
H020=Manual exhaust fan;;0;100;0;0;20;23;2;;;;;;Manual;;;20;
H021=Manual inlet fan;;0;100;0;0;21;24;2;;;;;;Manual;;;21;
H022=Max. output;;0;100;0;0;22;25;2;;;;;;PID;;;22;
H023=P band;;1;100;1;0;23;26;1;;;;;;PID;;;23;
H024=I time;;0;600;0;0;24;27;8;;;;;;PID;;;24;
H025=D time;;0;600;0;0;25;28;8;;;;;;PID;;;25;
H026=Sample time;;1;60;0;0;26;29;8;;;;;;PID;;;26;
H032=Filter alarm reset;;0;1;0;0;32;35;0;;;;;;Filter;;;32;
H033=Humidity fan step;;1;4;0;0;33;36;0;;;;;;Humidity;;;33;
H034=Filter interval;;500;9000;0;0;34;37;6;;;;;;Filter;;;34;
H035=Bypass min. outdoor temp.;;0;250;1;0;35;38;1;;;;;;Bypass;;;35;
H036=CO2 limit;;400;2000;0;0;36;39;11;;;;;;Air quality;;;36;
H037=VOC limit;;0;100;0;0;37;40;2;;;;;;Air quality;;;37;
H038=Bypass opening temp.;;150;300;1;0;38;41;1;;;;;;Bypass;;;38;
H039=Room temperature;;150;300;1;0;39;42;1;;;;;;Temperatures;;;39;
H040=Defrost method;;0;2;0;0;40;43;0;;;;;;Service defrost;;;40;
H041=Defrost fan step;;0;4;0;0;41;44;0;;;;;;Service defrost;;;41;
H042=Defrost hysteresis;;0;100;1;0;42;45;1;;;;;;Service defrost;;;42;
H043=T1 correction;;-50;50;1;0;43;46;1;;;;;;Factory;;;43;
H044=Defrost min. time;;1;30;0;0;44;47;9;;;;;;Service defrost;;;44;
H045=T4 correction;;-50;50;1;0;45;48;1;;;;;;Factory;;;45;
H046=Humidity setpoint;;20;80;0;0;46;49;12;;;;;;Humidity;;;46;
H047=Away fan step;;0;4;0;0;47;50;0;;;;;;User mode;;;47;
H048=Heating limit outdoor;;-200;200;1;0;48;51;1;;;;;;Temperatures;;;48;
H049=CO2 Sensor;;0;2;0;0;49;52;0;;;;;;Air quality;;;49;
H051=Supply air max. temp.;;150;400;1;0;51;54;1;;;;;;Temperatures;;;51;
H053=Air balancing;;0;100;0;0;53;56;2;;;;;;Fans;;;53;
H054=User mode;;1;4;0;0;54;57;0;;;;;;User mode;;;54;
H055=Fan type;;0;3;0;0;55;58;0;;;;;;Factory;;;55;
H056=Max. fan output;;50;100;0;0;56;59;2;;;;;;Factory;;;56;
H058=Heater setpoint;;100;400;1;0;58;61;1;;;;;;Heater;;;58;
H059=Heater frost limit;;0;150;1;0;59;62;1;;;;;;Heater;;;59;
H060=Exhaust fan step 1;;20;100;0;0;60;63;2;;;;;;Fans;;;60;
H061=Exhaust fan step 2;;20;100;0;0;61;64;2;;;;;;Fans;;;61;
H062=Exhaust fan step 3;;20;100;0;0;62;65;2;;;;;;Fans;;;62;
H063=Exhaust fan step 4;;20;100;0;0;63;66;2;;;;;;Fans;;;63;
H064=Inlet fan step 1;;20;100;0;0;64;67;2;;;;;;Fans;;;64;
H065=Inlet fan step 2;;20;100;0;0;65;68;2;;;;;;Fans;;;65;
H066=Inlet fan step 3;;20;100;0;0;66;69;2;;;;;;Fans;;;66;
H067=Inlet fan step 4;;20;100;0;0;67;70;2;;;;;;Fans;;;67;
H068=Unit size;;0;3;0;0;68;71;0;;;;;;Factory;;;68;
H069=Unit type;;0;9;0;0;69;72;0;;;;;;Factory;;;69;
H070=Manual alarm relay;;0;1;0;0;70;73;0;;;;;;Manual;;;70;
H071=Manual preheater;;0;100;0;0;71;74;2;;;;;;Manual;;;71;
H072=Boost time;;5;120;0;0;72;75;9;;;;;;User mode;;;72;
H073=Panel lock delay;;1;60;0;0;73;76;9;;;;;;Panel lock;;;73;
H074=Panel lock;;0;1;0;0;74;77;0;;;;;;Panel lock;;;74;
H076=Fireplace time;;5;60;0;0;76;79;9;;;;;;User mode;;;76;
H077=Heater type;;0;2;0;0;77;80;0;;;;;;Factory;;;77;
H078=Preheater;;0;1;0;0;78;81;0;;;;;;Factory;;;78;
H079=Condensate pump;;0;1;0;0;79;82;0;;;;;;Factory;;;79;
H080=Week program;;0;1;0;0;80;83;0;;;;;;User mode;;;80;
H081=Air quality fan step;;1;4;0;0;81;84;0;;;;;;Air quality;;;81;
H082=Supply air min. temp.;;-50;250;1;0;82;85;1;;;;;;Temperatures;;;82;
H083=User select 2;;0;1;0;0;83;86;0;;;;;;User mode;;;83;
H084=Night cooling;;0;1;0;0;84;87;0;;;;;;User mode;;;84;
H085=User select 2 step;;1;4;0;0;85;88;0;;;;;;User select 2;;;85;
H086=User select 2 function;;0;3;0;0;86;89;0;;;;;;User select 2;;;86;
H087=Summer mode;;0;1;0;0;87;90;0;;;;;;User mode;;;87;
H088=Display timeout;;10;600;0;0;88;91;8;;;;;;User panel;;;88;
H089=Display brightness;;10;100;0;0;89;92;2;;;;;;User panel;;;89;
H090=Defrost start temp.;;-100;50;1;0;90;93;1;;;;;;Defrost;;;90;
H091=Defrost stop temp.;;0;150;1;0;91;94;1;;;;;;Defrost;;;91;
H092=Defrost max. time;;1;60;0;0;92;95;9;;;;;;Defrost;;;92;
H093=Defrost interval;;30;480;0;0;93;96;9;;;;;;Defrost;;;93;
H094=T2 correction;;-50;50;1;0;94;97;1;;;;;;Factory;;;94;
H095=T3 correction;;-50;50;1;0;95;98;1;;;;;;Factory;;;95;

[KMR600 CO2 control]
H122=CO2 function mode;;0;3;0;0;122;99;0;;;;;;CO2 control;;;122;
H123=CO2 ramp start;;400;2000;0;0;123;100;11;;;;;;CO2 control;;;123;
H124=Mode Austria;;0;1;0;0;124;101;0;;;;;;CO2 control;;;124;
H125=CO2 ramp end;;400;2000;0;0;125;102;11;;;;;;CO2 control;;;125;
H126=CO2 limit Austria;;400;2000;0;0;126;103;11;;;;;;CO2 control;;;126;
H127=CO2 sensor;;0;1;0;0;127;104;0;;;;;;CO2 control;;;127;

[KMR600 Measurements]
I000=Bypass;;0;65535;0;0;9999;105;0;;;;;;Measurements;;;;
I001=Heater output;;0;65535;0;0;9999;106;0;;;;;;Measurements;;;;
I002=T1 Outdoor;;0;65535;1;0;9999;107;0;;;;;;Measurements;;;;
I003=T2 Supply;;0;65535;1;0;9999;108;0;;;;;;Measurements;;;;
I004=T3 Extract;;0;65535;1;0;9999;109;0;;;;;;Measurements;;;;
I005=T4 Exhaust;;0;65535;1;0;9999;110;0;;;;;;Measurements;;;;
I006=RH %;;0;65535;0;0;9999;111;0;;;;;;Measurements;;;;
I007=T7 Heater;;0;65535;1;0;9999;112;0;;;;;;Measurements;;;;
I008=CO2 ppm;;0;65535;0;0;9999;113;0;;;;;;Measurements;;;;
I009=VOC %;;0;65535;0;0;9999;114;0;;;;;;Measurements;;;;
I010=Alarm 2;;0;65535;0;0;9999;115;0;;;;;;Measurements;;;;
I011=Alarm 1;;0;65535;0;0;9999;116;0;;;;;;Measurements;;;;
I012=Alarm 3;;0;65535;0;0;9999;117;0;;;;;;Measurements;;;;
I013=Info 3;;0;65535;0;0;9999;118;0;;;;;;Measurements;;;;
I014=Info 2;;0;65535;0;0;9999;119;0;;;;;;Measurements;;;;
I015=Info 1;;0;65535;0;0;9999;120;0;;;;;;Measurements;;;;
I016=Fan step;;0;65535;0;0;9999;121;0;;;;;;Measurements;;;;
I017=Fireplace contact;;0;65535;0;0;9999;122;0;;;;;;Measurements;;;;
I018=Pressure difference;;0;65535;0;0;9999;123;0;;;;;;Measurements;;;;
I019=Water valve;;0;65535;0;0;9999;124;0;;;;;;Measurements;;;;
I020=Fireplace time left;;0;65535;0;0;9999;125;0;;;;;;Measurements;;;;
I021=Heater temperature;;0;65535;1;0;9999;126;0;;;;;;Measurements;;;;

[GraphPoints]
23=Bypass;1;clGray;105;0;0;0;;;;;;0;
26=Heater output;1;clMaroon;106;0;0;200;;;;;;0;
27=T1 Outdoor;1;clBlue;107;0;1;0;;;;;;1;
28=T2 Supply;1;clRed;108;0;1;0;;;;;;1;
29=T3 Extract;1;clGreen;109;0;1;0;;;;;;1;
30=T4 Exhaust;1;clFuchsia;110;0;1;0;;;;;;1;
31=RH %;1;clTeal;111;0;0;0;;;;;;1;
45=T7 Heater;1;clOlive;112;0;1;0;;;;;;0;
47=CO2 ppm;2;clPurple;113;0;0;200;;;;;;1;
48=VOC %;1;clNavy;114;0;0;200;;;;;;0;
51=Alarm 2;1;clBlack;115;0;0;0;;;;;;0;
52=Alarm 1;1;clBlack;116;0;0;0;;;;;;0;
53=Alarm 3;1;clBlack;117;0;0;0;;;;;;0;
56=Info 3;1;clBlack;118;0;0;0;;;;;;0;
57=Info 2;1;clBlack;119;0;0;0;;;;;;0;
58=Info 1;1;clBlack;120;0;0;0;;;;;;0;
63=Fan step;1;clLime;121;0;0;0;;;;;;1;
100=Fireplace contact;1;clBlack;122;0;0;0;;;;;;0;
104=Pressure difference;1;clBlack;123;0;0;0;;;;;;0;
105=Water valve;1;clBlack;124;0;0;200;;;;;;0;
106=Fireplace time left;1;clBlack;125;0;0;0;;;;;;0;
109=Heater temperature;1;clBlack;126;0;1;0;;;;;;0;

[VisibleGraph]
graph 0=1
graph 1=1
graph 2=1
graph 3=1
graph 4=1
graph 5=1
graph 6=1

[TestPage]
UnitTestFile=

[IBNTPage]
Autoshow=false
IBNTFileName=

[WartungPage]
Enabled=false

[DisableWritingForbidden]
Enabled=false
SNUM=0
MADR=0
ThresholdValue=0
EnableValue=0

[ErrorlogQestions]
ErrorLogEnable=false
DebugLog=false

[Ostvang]
PCToolType=PCToolKMR600
