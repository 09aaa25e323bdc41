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
R1=1;4;0;125;Unit 240 Measurements;
R2=1;4;125;125;Unit 240 Inputs;
R3=1;4;250;125;Unit 240 Inputs;
R4=1;4;375;125;Unit 240 Inputs;
R5=1;4;500;125;Unit 240 Inputs;
R6=1;4;625;125;Unit 240 Inputs;
R7=1;4;750;125;Unit 240 Inputs;
R8=1;4;875;125;Unit 240 Inputs;
R9=1;4;1000;125;Unit 240 Inputs;
R10=1;4;1125;125;Unit 240 Inputs;
R11=1;4;1250;50;Unit 240 Inputs;
R12=1;3;0;108;Unit 240 Setpoints;
R13=1;3;112;8;Unit 240 Test registers;
W1=1;6;0;1;Unit 240 Setpoints;

[Unit 240 Setpoints]
H000=Operating mode;;0;4;0;0;0;1303;7;;;;;;Operation;;;401;
H001=Room temperature setpoint;;150;300;1;0;1;1304;1;;;;;;Temperatures;;;402;
H002=Supply air min. temperature;;-50;250;1;0;2;1305;1;;;;;;Temperatures;;;403;
H003=Supply air max. temperature;;150;400;1;0;3;1306;1;;;;;;Temperatures;;;404;
H004=Bypass opening temperature;;50;300;1;0;4;1307;1;;;;;;Temperatures;;;405;
H005=Heat pump min. outdoor temp.;;-250;100;1;0;5;1308;1;;;;;;Heat pump;;;406;
H006=Defrost start temperature;;-100;50;1;0;6;1309;1;;;;;;Heat pump;;;407;
H007=Frost protection limit;;-200;50;1;0;7;1310;1;;;;;;Temperatures;;;408;
H008=Supply fan speed low;;20;100;0;0;8;1311;2;;;;;;Fans;;;409;
H009=Supply fan speed normal;;20;100;0;0;9;1312;2;;;;;;Fans;;;410;
H010=Supply fan speed boost;;20;100;0;0;10;1313;2;;;;;;Fans;;;411;
H011=Extract fan speed low;;20;100;0;0;11;1314;2;;;;;;Fans;;;412;
H012=Extract fan speed normal;;20;100;0;0;12;1315;2;;;;;;Fans;;;413;
H013=Extract fan speed boost;;20;100;0;0;13;1316;2;;;;;;Fans;;;414;
H014=Boost duration;;5;120;0;0;14;1317;9;;;;;;Operation;;;415;
H015=Filter change interval;;500;9000;0;0;15;1318;6;;;;;;Service;;;416;
H016=Test mode;;0;9;0;0;16;1319;0;;;;;;Production;;;417;
H017=Unit type;;0;2;0;0;17;1320;0;;;;;;Production;;;418;
H018=Cooling;;0;1;0;0;18;1321;0;;;;;;Production;;;419;
H022=Unit operating mode;;0;4;0;0;22;1325;0;;;;;;Production;;;420;
H040=Compressor model;;0;3;0;0;40;1343;0;;;;;;Heat pump;;;421;
H041=Compressor min. speed;;0;1000;0;0;41;1344;0;;;;;;Heat pump;;;422;
H042=Compressor max. power;;0;1000;0;0;42;1345;0;;;;;;Heat pump;;;423;
H043=Defrost duration;;10;300;0;0;43;1346;9;;;;;;Heat pump;;;424;
H044=Defrost pause;;5;120;0;0;44;1347;9;;;;;;Heat pump;;;425;
H045=Pre-heater level;;0;10;0;0;45;1348;0;;;;;;Heat pump;;;426;
H046=Pre-heater delay;;0;600;0;0;46;1349;9;;;;;;Heat pump;;;427;
H047=Condensate pump;;0;1;0;0;47;1350;0;;;;;;Heat pump;;;428;

[Unit 240 Measurements]
I000=Fan 1 current;;0;5000;0;0;9999;3;0;;;;;;Measurements;;;501;
I001=Fan 2 current;;0;5000;0;0;9999;4;0;;;;;;Measurements;;;502;
I005=Firmware version;;0;9999;2;0;9999;8;0;;;;;;Measurements;;;503;
I019=Compressor power A;;0;2000;0;0;9999;22;0;;;;;;Measurements;;;504;
I020=Compressor power B;;0;2000;0;0;9999;23;0;;;;;;Measurements;;;505;
I024=Fan current;;0;5000;1;0;9999;27;0;;;;;;Measurements;;;506;
I052=Hardware code;;0;9999;0;0;9999;55;0;;;;;;Measurements;;;507;
I069=Duct pressure;;0;5000;0;0;9999;72;0;;;;;;Measurements;;;508;
I076=Heat pump running;;0;1;0;0;9999;79;0;;;;;;Measurements;;;509;
I077=Sensor T3 extract;;-5000;12000;2;0;9999;80;1;;;;;;Measurements;;;510;
I078=Sensor T4 exhaust;;-5000;12000;2;0;9999;81;1;;;;;;Measurements;;;511;
I079=Sensor T5 pre-heater;;-5000;12000;2;0;9999;82;1;;;;;;Measurements;;;512;
I080=Sensor T9 room;;-5000;12000;2;0;9999;83;1;;;;;;Measurements;;;513;
I081=Sensor T8 evaporator;;-5000;12000;2;0;9999;84;1;;;;;;Measurements;;;514;
I082=Sensor T10 condenser;;-5000;12000;2;0;9999;85;1;;;;;;Measurements;;;515;
I097=Sensor T6 hot gas;;-5000;12000;2;0;9999;100;1;;;;;;Measurements;;;516;
I098=Sensor T7 liquid;;-5000;12000;2;0;9999;101;1;;;;;;Measurements;;;517;
I099=Sensor T2 supply;;-5000;12000;2;0;9999;102;1;;;;;;Measurements;;;518;
I100=Sensor T1 outdoor;;-5000;12000;2;0;9999;103;1;;;;;;Measurements;;;519;
I109=Pressure supply;;0;5000;0;0;9999;112;0;;;;;;Measurements;;;520;
I110=Pressure extract;;0;5000;0;0;9999;113;0;;;;;;Measurements;;;521;
I148=Inverter DIP switch;;0;255;0;0;9999;151;0;;;;;;Measurements;;;522;
I286=Motor positions;;0;1;0;0;9999;289;0;;;;;;Measurements;;;523;
I805=Compressor power total;;0;20000;1;0;9999;808;0;;;;;;Measurements;;;524;

[TestPage]
UnitTestFile=unittest_unit240.ini

[GraphPoints]
1=Sensor T1 outdoor;1;clBlue;103;0;2;0;;;;;;1;
2=Sensor T2 supply;1;clRed;102;0;2;0;;;;;;1;
3=Sensor T10 condenser;1;clGreen;85;0;2;0;;;;;;1;
4=Sensor T5 pre-heater;1;clFuchsia;82;0;2;0;;;;;;1;
5=Pressure supply;2;clNavy;112;0;0;0;;;;;;1;
6=Pressure extract;2;clMaroon;113;0;0;0;;;;;;1;
7=Heat pump running;3;clOlive;79;0;0;0;;;;;;1;

