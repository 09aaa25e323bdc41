; Device profile of the production unit (controller RM240, model 240, family 4, hardware 1),
; identification 00000004010700F0. The english and deutsch profiles differ only in shown names.
; The production test station reads its spec file from [TestPage] UnitTestFile.
;
; Device section [Device Unit 1]: node address 1.
;   R1..R11  function 4  input registers 0..1299 in blocks of 125 -> datalog fields 3..1302
;            (field N = input register N - 3)
;   R12      function 3  holding registers 0..107 -> datalog fields 1303..1410 (field = 1303 + register)
;   R13      function 3  holding registers 112..119 -> datalog fields 1411..1418
;   W1       function 6  one holding register; the register comes from the write slot
; Registers 108, 109, 110, 111 (outputs and the controller codes) are written, never polled.
;
; Fields the production test reads (input register = field - 3):
;   3, 4     fan 1 / fan 2 current (high while 108 forces 1050 / 1051)
;   8        firmware version 130;  55 hardware code 240
;   22, 23   compressor power A and B;  808 their sum x 10 (+3) while the compressor runs
;   27       fan current (350 while 108 = 1050);  72 duct pressure (1500 while 108 = 1051)
;   79       1 once a forced heat-pump run (run code in 111, speed in 71) has gone on for 60 s
;   80..85, 100..103  temperature sensors in 0.01 C; 112, 113 pressures
;   151      inverter DIP switch: 2, 11 or 10 for compressor model 1, 2, 3 (holding 40)
;   289      motor positions: 1 = all in position
;   1291..1296  remote-access device id, two characters per register, high byte first

[Device Unit 1]
Enable=true
R1=1;4;0;125;Gerät 240 Messwerte;
R2=1;4;125;125;Gerät 240 Eingänge;
R3=1;4;250;125;Gerät 240 Eingänge;
R4=1;4;375;125;Gerät 240 Eingänge;
R5=1;4;500;125;Gerät 240 Eingänge;
R6=1;4;625;125;Gerät 240 Eingänge;
R7=1;4;750;125;Gerät 240 Eingänge;
R8=1;4;875;125;Gerät 240 Eingänge;
R9=1;4;1000;125;Gerät 240 Eingänge;
R10=1;4;1125;125;Gerät 240 Eingänge;
R11=1;4;1250;50;Gerät 240 Eingänge;
R12=1;3;0;108;Gerät 240 Sollwerte;
R13=1;3;112;8;Gerät 240 Testregister;
W1=1;6;0;1;Gerät 240 Sollwerte;

[Gerät 240 Sollwerte]
H000=Betriebsart;;0;4;0;0;0;1303;7;;;;;;Betrieb;;;401;
H001=Raumtemperatur Sollwert;;150;300;1;0;1;1304;1;;;;;;Temperaturen;;;402;
H002=Zuluft min. Temperatur;;-50;250;1;0;2;1305;1;;;;;;Temperaturen;;;403;
H003=Zuluft max. Temperatur;;150;400;1;0;3;1306;1;;;;;;Temperaturen;;;404;
H004=Bypass Öffnungstemperatur;;50;300;1;0;4;1307;1;;;;;;Temperaturen;;;405;
H005=Wärmepumpe min. Außentemp.;;-250;100;1;0;5;1308;1;;;;;;Wärmepumpe;;;406;
H006=Abtaustart Temperatur;;-100;50;1;0;6;1309;1;;;;;;Wärmepumpe;;;407;
H007=Frostschutzgrenze;;-200;50;1;0;7;1310;1;;;;;;Temperaturen;;;408;
H008=Zuluft Stufe niedrig;;20;100;0;0;8;1311;2;;;;;;Ventilatoren;;;409;
H009=Zuluft Stufe normal;;20;100;0;0;9;1312;2;;;;;;Ventilatoren;;;410;
H010=Zuluft Stufe Boost;;20;100;0;0;10;1313;2;;;;;;Ventilatoren;;;411;
H011=Abluft Stufe niedrig;;20;100;0;0;11;1314;2;;;;;;Ventilatoren;;;412;
H012=Abluft Stufe normal;;20;100;0;0;12;1315;2;;;;;;Ventilatoren;;;413;
H013=Abluft Stufe Boost;;20;100;0;0;13;1316;2;;;;;;Ventilatoren;;;414;
H014=Boost Dauer;;5;120;0;0;14;1317;9;;;;;;Betrieb;;;415;
H015=Filterwechsel Intervall;;500;9000;0;0;15;1318;6;;;;;;Service;;;416;
H016=Testmodus;;0;9;0;0;16;1319;0;;;;;;Produktion;;;417;
H017=Gerätetyp;;0;2;0;0;17;1320;0;;;;;;Produktion;;;418;
H018=Kühlung;;0;1;0;0;18;1321;0;;;;;;Produktion;;;419;
H022=Gerätebetriebsart;;0;4;0;0;22;1325;0;;;;;;Produktion;;;420;
H040=Kompressormodell;;0;3;0;0;40;1343;0;;;;;;Wärmepumpe;;;421;
H041=Kompressor min. Drehzahl;;0;1000;0;0;41;1344;0;;;;;;Wärmepumpe;;;422;
H042=Kompressor max. Leistung;;0;1000;0;0;42;1345;0;;;;;;Wärmepumpe;;;423;
H043=Abtaudauer;;10;300;0;0;43;1346;9;;;;;;Wärmepumpe;;;424;
H044=Abtaupause;;5;120;0;0;44;1347;9;;;;;;Wärmepumpe;;;425;
H045=Vorheizregister Stufe;;0;10;0;0;45;1348;0;;;;;;Wärmepumpe;;;426;
H046=Vorheizregister Verzögerung;;0;600;0;0;46;1349;9;;;;;;Wärmepumpe;;;427;
H047=Kondensatpumpe;;0;1;0;0;47;1350;0;;;;;;Wärmepumpe;;;428;

[Gerät 240 Messwerte]
I000=Lüfter 1 Strom;;0;5000;0;0;9999;3;0;;;;;;Messwerte;;;501;
I001=Lüfter 2 Strom;;0;5000;0;0;9999;4;0;;;;;;Messwerte;;;502;
I005=Firmware Version;;0;9999;2;0;9999;8;0;;;;;;Messwerte;;;503;
I019=Kompressorleistung A;;0;2000;0;0;9999;22;0;;;;;;Messwerte;;;504;
I020=Kompressorleistung B;;0;2000;0;0;9999;23;0;;;;;;Messwerte;;;505;
I024=Lüfterstrom;;0;5000;1;0;9999;27;0;;;;;;Messwerte;;;506;
I052=Hardwarekennung;;0;9999;0;0;9999;55;0;;;;;;Messwerte;;;507;
I069=Kanaldruck;;0;5000;0;0;9999;72;0;;;;;;Messwerte;;;508;
I076=Wärmepumpe läuft;;0;1;0;0;9999;79;0;;;;;;Messwerte;;;509;
I077=Fühler T3 Abluft;;-5000;12000;2;0;9999;80;1;;;;;;Messwerte;;;510;
I078=Fühler T4 Fortluft;;-5000;12000;2;0;9999;81;1;;;;;;Messwerte;;;511;
I079=Fühler T5 Vorheizung;;-5000;12000;2;0;9999;82;1;;;;;;Messwerte;;;512;
I080=Fühler T9 Raum;;-5000;12000;2;0;9999;83;1;;;;;;Messwerte;;;513;
I081=Fühler T8 Verdampfer;;-5000;12000;2;0;9999;84;1;;;;;;Messwerte;;;514;
I082=Fühler T10 Kondensator;;-5000;12000;2;0;9999;85;1;;;;;;Messwerte;;;515;
I097=Fühler T6 Heißgas;;-5000;12000;2;0;9999;100;1;;;;;;Messwerte;;;516;
I098=Fühler T7 Flüssigkeit;;-5000;12000;2;0;9999;101;1;;;;;;Messwerte;;;517;
I099=Fühler T2 Zuluft;;-5000;12000;2;0;9999;102;1;;;;;;Messwerte;;;518;
I100=Fühler T1 Außenluft;;-5000;12000;2;0;9999;103;1;;;;;;Messwerte;;;519;
I109=Druck Zuluft;;0;5000;0;0;9999;112;0;;;;;;Messwerte;;;520;
I110=Druck Abluft;;0;5000;0;0;9999;113;0;;;;;;Messwerte;;;521;
I148=FU DIP-Schalter;;0;255;0;0;9999;151;0;;;;;;Messwerte;;;522;
I286=Stellmotorposition;;0;1;0;0;9999;289;0;;;;;;Messwerte;;;523;
I805=Kompressorleistung gesamt;;0;20000;1;0;9999;808;0;;;;;;Messwerte;;;524;

[TestPage]
UnitTestFile=unittest_unit240.ini

[GraphPoints]
1=Fühler T1 Außenluft;1;clBlue;103;0;2;0;;;;;;1;
2=Fühler T2 Zuluft;1;clRed;102;0;2;0;;;;;;1;
3=Fühler T10 Kondensator;1;clGreen;85;0;2;0;;;;;;1;
4=Fühler T5 Vorheizung;1;clFuchsia;82;0;2;0;;;;;;1;
5=Druck Zuluft;2;clNavy;112;0;0;0;;;;;;1;
6=Druck Abluft;2;clMaroon;113;0;0;0;;;;;;1;
7=Wärmepumpe läuft;3;clOlive;79;0;0;0;;;;;;1;

