; Device profile of the maintenance demo unit (model 820, family 4, hardware 1),
; identification 0000000401070334 (korvel-sim --model unit820). The english and deutsch profiles
; differ only in shown names. [WartungPage] Enabled=true offers the maintenance tool (F12).
;
; Device section [Device LT 1]: node address 1.
;   R1..R3 function 4  input registers 0..268   -> datalog fields 3..271   (field = 3 + register)
;   R4..R6 function 3  holding registers 0..368 -> datalog fields 272..640 (field = 272 + register)
;   W1     function 6  one holding register; the register comes from the write slot
;   Every setpoint row stands in the section of R1 or R4 (a row names its datalog field); the
;   sections the other requests name hold none, so the setpoint tree lists each group once.
;
; Fields the maintenance tool reads (In = input register n, Hn = holding register n;
; temperatures in hundredths of a degree, signed; simulator seed and behaviour):
;   3, 4     I0, I1     supply / extract fan speed: 1450 / 1380 rpm; under the output override 0,
;                       1500 with code 1050 (supply), 1450 with code 1051 (extract)
;   8        I5         HP software version 1245 (the start step reads I5 itself)
;   44       I41        ZBP temperature 2150
;   51..54   I48..I51   error bits, 0
;   55       I52        NP software version 312
;   64       I61        slider position 0..4: H28 = 5 drives it to 0, 1..4 to that position, 2 s per step
;   67       I64        heat pump state: 0 off, 1 while the defrost valve switches (3 s), 3 running
;   72, 111  I69, I108  pressures P19 120, P14 4500 (3800 while the heat pump runs), thousandths
;   80..86   I77..I83   T5 1000, T6 300, T8 after pre-heater, T12 2200, T10 2100, T13 2500, T9 1000
;   95       I92        compressor speed: 4500 rpm while the heat pump runs
;   100..103 I97..I100  T1 supply 1950, T7 extract 2150, T4 exhaust 1100, T3 fresh 800 (+-1.5 K, slow)
;   108..110 I105..I107 valve positions cooling / heating / pre-heat; under the override 100 for codes
;                       1003 / 1005 / 1002, else 0
;   112, 113 I109, I110 T14 1800, T11 500
;   126      I123       defrost valve: 1 for 3 s when a heat-pump run starts, or with code 1013
;   127      I124       bypass: H21 = 2 moves it up (1 "Hoch" once there, 4 s), 1 down (0 "Oben")
;   128      I125       four-way valve: 1 while cooling, or with code 1012
;   165      I162       start block, 0 (the start step reads I162 itself; above 1 it waits)
;   168, 169 I165, I166 T2.1 2100, T2.2 2050
;   290      H18        1 = cooling module installed: the checklist takes its optional steps
;   371, 386 H99, H114  pre-heat settings 1200, 1500
;   640      H368       ZBP software version 107
; Output codes in H108 act only while H109 holds the override code ([ControllerCodes]
; OutputOverrideCode); 1000 switches every output off. H69 = 1 with the heat-pump run code in H111
; heats: T1 rises 1 K/s towards 48 C; H69 = 2 cools: T1 falls 1 K/s towards 8 C. H99 = H114 = 5000
; with H101 = 0 pre-heats: T8 rises 0.5 K/s towards T3 + 10 K (else T3 + 1 K). H449 = 2 ends
; every run. Operating-hour counters H470..H506 as every simulated node, H477 = 40000;
; flash areas 4 (hours snapshot) and 6 (ID number 60002412431000421213021, a service report).

[Device LT 1]
Enable=true
R1=1;4;0;125;LT Measurements;
R2=1;4;125;125;LT Measurements 2;
R3=1;4;250;19;LT Measurements 3;
R4=1;3;0;125;LT Setpoints;
R5=1;3;125;125;LT Setpoints 2;
R6=1;3;250;119;LT Setpoints 3;
W1=1;6;0;1;LT Setpoints;

[LT Setpoints]
H018=Cooling module installed;;0;1;0;0;18;290;0;;;;;;Service;;;401;
H021=Bypass command;;0;2;0;0;21;293;0;;;;;;Service;;;402;
H028=Slider command;;0;5;0;0;28;300;0;;;;;;Service;;;403;
H069=Heat pump mode;;0;2;0;0;69;341;0;;;;;;Service;;;404;
H099=Pre-heat setting 1;;-5000;9000;2;0;99;371;1;;;;;;Pre-heater;;;405;
H114=Pre-heat setting 2;;-5000;9000;2;0;114;386;1;;;;;;Pre-heater;;;406;
H368=ZBP software version;;0;9999;0;0;368;640;0;;;;;;Service;;;407;

[LT Measurements]
I000=Supply fan speed;;0;5000;0;0;9999;3;3;;;;;;Fans;;;408;
I001=Extract fan speed;;0;5000;0;0;9999;4;3;;;;;;Fans;;;409;
I005=HP software version;;0;9999;0;0;9999;8;0;;;;;;Versions;;;410;
I041=ZBP temperature;;-5000;9000;2;0;9999;44;1;;;;;;Temperatures;;;411;
I048=Error bits 1;;0;65535;0;0;9999;51;0;;;;;;Errors;;;412;
I049=Error bits 2;;0;65535;0;0;9999;52;0;;;;;;Errors;;;413;
I050=Error bits 3;;0;65535;0;0;9999;53;0;;;;;;Errors;;;414;
I051=Error bits 4;;0;65535;0;0;9999;54;0;;;;;;Errors;;;415;
I052=NP software version;;0;9999;0;0;9999;55;0;;;;;;Versions;;;416;
I061=Slider position;;0;4;0;0;9999;64;0;;;;;;Outputs;;;417;
I064=Heat pump state;;0;4;0;0;9999;67;0;;;;;;Heat pump;;;418;
I069=Pressure P19 defrost;;0;10000;3;0;9999;72;0;;;;;;Heat pump;;;419;
I077=T5 before evaporator;;-5000;9000;2;0;9999;80;1;;;;;;Temperatures;;;420;
I078=T6 evaporator;;-5000;9000;2;0;9999;81;1;;;;;;Temperatures;;;421;
I079=T8 after pre-heater;;-5000;9000;2;0;9999;82;1;;;;;;Temperatures;;;422;
I080=T12 before condenser;;-5000;9000;2;0;9999;83;1;;;;;;Temperatures;;;423;
I081=T10 condenser;;-5000;9000;2;0;9999;84;1;;;;;;Temperatures;;;424;
I082=T13 compressor;;-5000;9000;2;0;9999;85;1;;;;;;Temperatures;;;425;
I083=T9 ground heat exchanger;;-5000;9000;2;0;9999;86;1;;;;;;Temperatures;;;426;
I092=Compressor speed;;0;9000;0;0;9999;95;3;;;;;;Heat pump;;;427;
I097=T1 supply air;;-5000;9000;2;0;9999;100;1;;;;;;Temperatures;;;428;
I098=T7 extract air;;-5000;9000;2;0;9999;101;1;;;;;;Temperatures;;;429;
I099=T4 exhaust air;;-5000;9000;2;0;9999;102;1;;;;;;Temperatures;;;430;
I100=T3 fresh air;;-5000;9000;2;0;9999;103;1;;;;;;Temperatures;;;431;
I105=Valve cooling position;;0;100;0;0;9999;108;2;;;;;;Outputs;;;432;
I106=Valve heating position;;0;100;0;0;9999;109;2;;;;;;Outputs;;;433;
I107=Valve pre-heat position;;0;100;0;0;9999;110;2;;;;;;Outputs;;;434;
I108=Pressure P14 evaporator;;0;20000;3;0;9999;111;0;;;;;;Heat pump;;;435;
I109=T14 suction gas after condenser;;-5000;9000;2;0;9999;112;1;;;;;;Temperatures;;;436;
I110=T11 suction gas after evaporator;;-5000;9000;2;0;9999;113;1;;;;;;Temperatures;;;437;
I123=Defrost valve;;0;1;0;0;9999;126;0;;;;;;Outputs;;;438;
I124=Bypass;;0;1;0;0;9999;127;0;;;;;;Outputs;;;439;
I125=Four-way valve cooling;;0;1;0;0;9999;128;0;;;;;;Outputs;;;440;
I162=Start block;;0;99;0;0;9999;165;0;;;;;;Heat pump;;;441;
I165=T2.1 zone 1;;-5000;9000;2;0;9999;168;1;;;;;;Temperatures;;;442;
I166=T2.2 zone 2;;-5000;9000;2;0;9999;169;1;;;;;;Temperatures;;;443;

[GraphPoints]
27=T1 supply air;1;clRed;100;0;2;0;;;;;;1;
28=T3 fresh air;1;clBlue;103;0;2;0;;;;;;1;
29=T7 extract air;1;clGreen;101;0;2;0;;;;;;1;
30=T4 exhaust air;1;clFuchsia;102;0;2;0;;;;;;1;
31=T8 after pre-heater;1;clOlive;82;0;2;0;;;;;;1;
32=T10 condenser;1;clMaroon;84;0;2;0;;;;;;1;

[VisibleGraph]
graph 0=1
graph 1=1
graph 2=1
graph 3=1
graph 4=1
graph 5=1

[TestPage]
UnitTestFile=

[IBNTPage]
Autoshow=false
IBNTFileName=

[WartungPage]
Enabled=true

[DisableWritingForbidden]
Enabled=false
SNUM=42
MADR=39
ThresholdValue=1
EnableValue=1

[ErrorlogQestions]
ErrorLogEnable=false
DebugLog=false

[Ostvang]
PCToolType=none
