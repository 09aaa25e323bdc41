; Device profile of the demo controller (model 600, family 4, hardware 1 or 2),
; identification 0000000401070258. The english and deutsch profiles differ only in shown names.
;
; Device section [Device Unit 1]: node address 1.
;   R1  function 3  holding registers 0..39 (40)  -> datalog fields 3..42 (field = 3 + register)
;   R2  function 4  input registers 0..15 (16)    -> datalog fields 43..58 (field = 43 + register)
;   W1  function 6  one holding register; the register comes from the write slot
;   Error log: function 3, holding registers 540..579: A words 540..559, B words 560..579
;
; Simulator seed and live behaviour (Hn = holding register n, In = input register n,
; T1..T4 = I0..I3; temperatures in 0.1 C, signed):
;   H0   seed      2  Operating mode  (store; 0 Off 1 Away 2 Normal 3 Boost 4 Auto)
;   H1   seed    210  Room temperature setpoint  (store)
;   H2   seed    160  Supply air min. temperature  (store)
;   H3   seed    280  Supply air max. temperature  (store)
;   H4   seed    220  Bypass opening temperature  (store)
;   H5   seed   -150  Heat pump min. outdoor temp.  (store)
;   H6   seed    -30  Defrost start temperature  (store)
;   H7   seed    -50  Frost protection limit  (store)
;   H8   seed     30  Supply fan speed low  (store)
;   H9   seed     55  Supply fan speed normal  (store)
;   H10  seed     90  Supply fan speed boost  (store)
;   H11  seed     30  Extract fan speed low  (store)
;   H12  seed     55  Extract fan speed normal  (store)
;   H13  seed     90  Extract fan speed boost  (store)
;   H14  seed     30  Boost duration  (store)
;   H15  seed   4380  Filter change interval  (store)
;   H16  seed     63  Function enable  (store; bit 0 Bypass .. bit 15 Service)
;   H17  seed  22091  Unit code  (store; two characters, low byte first ("KV"))
;   H18  seed     45  Humidity setpoint  (store)
;   H19  seed    900  CO2 setpoint  (store)
;   H20  seed      1  Modbus address  (store only (the node address stays 1))
;   H39  seed      1  Write enable  (store; watched by the [DisableWritingForbidden] rule)
;   H21..H38 seed 0, not listed
;   I0   seed     50  Outdoor temperature T1: slow sine, 5.0 C +-3.0 C, period about 10 min
;   I1   seed    214  Supply air temperature T2: T1 + 0.85 x (T3 - T1), plus 2.0 C while the heat pump heats; clamp to [H2, H3]
;   I2   seed    220  Extract air temperature T3: room setpoint H1 + 1.0 C +-0.3 C drift
;   I3   seed     46  Exhaust air temperature T4: T3 - 0.85 x (T3 - T1), minus 3.0 C while the heat pump heats
;   I4   seed   1650  Supply fan speed: 30 x I13 +-20 rpm
;   I5   seed   1600  Extract fan speed: 29 x I14 +-20 rpm
;   I6   seed      1  Heat pump state: 0 off, 1 heating (T1 < H1 and T1 > H5), 2 cooling (T1 > H4 + 5.0 C), 3 defrost (30 s every 5 min while T4 < H6); 0 in mode Off or without bit 1 of H16
;   I7   seed    350  Condenser temperature: 35.0 C while heating, 12.0 C while cooling, else T3
;   I8   seed     42  Relative humidity: 42 %RH +-5, slow
;   I9   seed    650  CO2 concentration: 650 ppm +-150, slow
;   I10  seed      0  Bypass position: 100 when T1 > H4 and T3 > H1 and bit 0 of H16, else 0
;   I11  seed      0  Alarm code: 0; a fault injection may set it
;   I12  seed     39  Status bits: bit 0 running (mode > 0), 1 supply fan, 2 extract fan, 3 boost, 4 bypass open, 5 HP heating, 6 HP cooling, 7 defrost
;   I13  seed     55  Supply fan output: by mode: Off 0, Away H8, Normal/Auto H9, Boost H10
;   I14  seed     55  Extract fan output: by mode: Off 0, Away H11, Normal/Auto H12, Boost H13
;   I15  seed    130  Firmware version: constant 130 (shown 1.30)
;   H540..H579 error log, seed the first three entries, the rest 0:
;     H540 = -20072  H560 = 10905   (03/11 2024 07:05, error 12, ON)
;     H541 = -20072  H561 = 14616   (03/11 2024 09:30, error 12, OFF)
;     H542 =   6041  H562 = -30581  (15/01 2025 22:45, error 5, ON)
; Bit names list bit 15 first. Setpoint writes are stored as written (no clamping).

[Device Unit 1]
Enable=true
R1=1;3;0;40;Unit 1 Setpoints;
R2=1;4;0;16;Unit 1 Measurements;
W1=1;6;0;1;Unit 1 Setpoints;

[Unit 1 Setpoints]
H000=Betriebsart;;0;4;0;0;0;3;7;;;;;;Betrieb;;;201;
H001=Sollwert Raumtemperatur;;150;300;1;0;1;4;1;;;;;;Temperaturen;;;202;
H002=Zulufttemperatur min.;;-50;250;1;0;2;5;1;;;;;;Temperaturen;;;203;
H003=Zulufttemperatur max.;;150;400;1;0;3;6;1;;;;;;Temperaturen;;;204;
H004=Bypass Öffnungstemperatur;;50;300;1;0;4;7;1;;;;;;Temperaturen;;;205;
H005=Wärmepumpe min. Außentemp.;;-250;100;1;0;5;8;1;;;;;;Wärmepumpe;;;206;
H006=Abtaubeginn Temperatur;;-100;50;1;0;6;9;1;;;;;;Wärmepumpe;;;207;
H007=Frostschutzgrenze;;-200;50;1;0;7;10;1;;;;;;Temperaturen;;;208;
H008=Zuluftventilator Stufe niedrig;;20;100;0;0;8;11;2;;;;;;Ventilatoren;;;209;
H009=Zuluftventilator Stufe normal;;20;100;0;0;9;12;2;;;;;;Ventilatoren;;;210;
H010=Zuluftventilator Stufe Boost;;20;100;0;0;10;13;2;;;;;;Ventilatoren;;;211;
H011=Abluftventilator Stufe niedrig;;20;100;0;0;11;14;2;;;;;;Ventilatoren;;;212;
H012=Abluftventilator Stufe normal;;20;100;0;0;12;15;2;;;;;;Ventilatoren;;;213;
H013=Abluftventilator Stufe Boost;;20;100;0;0;13;16;2;;;;;;Ventilatoren;;;214;
H014=Dauer Stoßlüftung;;5;120;0;0;14;17;9;;;;;;Betrieb;;;215;
H015=Filterwechselintervall;;500;9000;0;0;15;18;6;;;;;;Service;;;216;
H016=Funktionsfreigaben;;0;65535;0;0;16;19;100;Service,Sperre,Fernbed.,Filteralm,Sommer,Brand,Nachheiz.,Vorheiz.,Nachtkühl,CO2,Feuchte,Boost,Frostsch.,Abtauen,Wärmepump,Bypass;;;;;Service;;;217;
H017=Gerätekennung;;0;65535;0;0;17;20;102;;;;;;Service;;;218;
H018=Sollwert Feuchte;;20;80;0;0;18;21;12;;;;;;Luftqualität;;;219;
H019=Sollwert CO2;;400;2000;0;0;19;22;11;;;;;;Luftqualität;;;220;
H020=Modbus-Adresse;;1;247;0;0;20;23;0;;;;;;Kommunikation;;;221;
H039=Schreibfreigabe;;0;1;0;0;39;42;0;;;;;;Service;;;222;

[Unit 1 Measurements]
I000=Außentemperatur T1;;-500;600;1;0;9999;43;1;;;;;;Messwerte;;;301;
I001=Zulufttemperatur T2;;-500;800;1;0;9999;44;1;;;;;;Messwerte;;;302;
I002=Ablufttemperatur T3;;-500;800;1;0;9999;45;1;;;;;;Messwerte;;;303;
I003=Fortlufttemperatur T4;;-500;800;1;0;9999;46;1;;;;;;Messwerte;;;304;
I004=Drehzahl Zuluftventilator;;0;5000;0;0;9999;47;3;;;;;;Messwerte;;;305;
I005=Drehzahl Abluftventilator;;0;5000;0;0;9999;48;3;;;;;;Messwerte;;;306;
I006=Zustand Wärmepumpe;;0;3;0;0;9999;49;0;;;;;;Messwerte;;;307;
I007=Kondensatortemperatur;;-500;1000;1;0;9999;50;1;;;;;;Messwerte;;;308;
I008=Relative Feuchte;;0;100;0;0;9999;51;12;;;;;;Messwerte;;;309;
I009=CO2-Konzentration;;0;5000;0;0;9999;52;11;;;;;;Messwerte;;;310;
I010=Bypassstellung;;0;100;0;0;9999;53;2;;;;;;Messwerte;;;311;
I011=Alarmcode;;0;255;0;0;9999;54;0;;;;;;Messwerte;;;312;
I012=Statusbits;;0;65535;0;0;9999;55;100;Service,Alarm,Filter,Sommer,Nachtkühl,CO2 hoch,rF hoch,Frostsch.,Abtauen,WP kühlt,WP heizt,Bypass,Boost,AbluftVt,ZuluftVt,Betrieb;;;;;Messwerte;;;313;
I013=Ansteuerung Zuluftventilator;;0;100;0;0;9999;56;2;;;;;;Messwerte;;;314;
I014=Ansteuerung Abluftventilator;;0;100;0;0;9999;57;2;;;;;;Messwerte;;;315;
I015=Firmwareversion;;0;9999;2;0;9999;58;0;;;;;;Messwerte;;;316;

[GraphPoints]
27=Außentemperatur;1;clBlue;43;0;1;0;;;;;;1;
28=Zulufttemperatur;1;clRed;44;0;1;0;;;;;;1;
29=Ablufttemperatur;1;clGreen;45;0;1;0;;;;;;1;
30=Fortlufttemperatur;1;clFuchsia;46;0;1;0;;;;;;1;
70=Drehzahl Zuluft;2;clNavy;47;0;0;200;;;;;;1;
71=Drehzahl Abluft;2;clMaroon;48;0;0;200;;;;;;1;
72=Zustand Wärmepumpe;1;clOlive;49;0;0;0;;;;;;1;
31=Relative Feuchte;1;clTeal;51;0;0;0;;;;;;1;
47=CO2-Konzentration;2;clPurple;52;0;0;200;;;;;;0;
73=Statusbits;1;clGray;55;0;0;100;Service,Alarm,Filter,Sommer,Nachtkühl,CO2 hoch,rF hoch,Frostsch.,Abtauen,WP kühlt,WP heizt,Bypass,Boost,AbluftVt,ZuluftVt,Betrieb;;;;;0;

[VisibleGraph]
graph 0=1
graph 1=1
graph 2=1
graph 3=1
graph 4=1
graph 5=1
graph 6=1
graph 7=1

[TestPage]
UnitTestFile=

[IBNTPage]
Autoshow=false
IBNTFileName=

[WartungPage]
Enabled=false

[DisableWritingForbidden]
Enabled=false
SNUM=42
MADR=39
ThresholdValue=1
EnableValue=1

[ErrorlogQestions]
ErrorLogEnable=true
DebugLog=false
Q1=1;3;540;40;Unit 1 Errorlog;Device Unit 1;

[Ostvang]
PCToolType=none

