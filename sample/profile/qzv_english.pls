; Device profile of the commissioning unit QZV (model 610, family 4, hardware 1), identification
; 0000000401070262. The english and deutsch profiles differ only in shown names. Its commissioning file is
; cfg/commissioning_qzv.ini ([IBNTPage]); korvel-sim --model qzv seeds and drives the unit.
;
; Device section [Device QZV]: node address 1, its write request first.
;   R1..R5  function 3  holding registers 0..619 (at most 125 a request)  -> datalog fields 3 + register
;   R6, R7  function 4  input registers 0..193                         -> datalog fields 623 + register
;   R8, R9  function 3  holding registers 620..829 (room names)         -> datalog fields 197 + register
; Holding 0..61 air balancing, passwords, energy controller; 200..330 rooms and heating modules;
; 340..345 sensors; 400..432 operating-hour counters; 451..456 the clock.
; Input 7 and 10 + 3 x (r - 1) room temperatures (0.1 C), 100 display temperature (0.01 C), 101/102
; communication faults, 110..114 humidity, 120..124 CO2 of sensors 1..5.

[Device QZV]
Enable=true
W1=1;6;0;1;QZV Setpoints 1;
R1=1;3;0;125;QZV Setpoints 1;
R2=1;3;125;125;QZV Setpoints 2;
R3=1;3;250;125;QZV Setpoints 3;
R4=1;3;375;125;QZV Setpoints 4;
R5=1;3;500;120;QZV Setpoints 5;
R6=1;4;0;125;QZV Measurements 1;
R7=1;4;125;69;QZV Measurements 2;
R8=1;3;620;125;QZV Room names 1;
R9=1;3;745;85;QZV Room names 2;

[QZV Setpoints 1]
H000=Operating mode;;0;9;0;0;0;3;0;;;;;;Air balancing;;;1001;
H001=Current fan stage;;0;4;0;0;1;4;0;;;;;;Air balancing;;;1002;
H002=Cooling threshold;;30;80;1;0;2;5;1;;;;;;Air balancing;;;1003;
H003=M615 link;;0;1;0;0;3;6;0;;;;;;Air balancing;;;1004;
H010=Supply air stage 1;;0;100;0;0;10;13;2;;;;;;Air balancing;;;1005;
H011=Supply air stage 2;;0;100;0;0;11;14;2;;;;;;Air balancing;;;1006;
H012=Supply air stage 3;;0;100;0;0;12;15;2;;;;;;Air balancing;;;1007;
H013=Supply air stage 4;;0;100;0;0;13;16;2;;;;;;Air balancing;;;1008;
H014=Extract air stage 1;;0;100;0;0;14;17;2;;;;;;Air balancing;;;1009;
H015=Extract air stage 2;;0;100;0;0;15;18;2;;;;;;Air balancing;;;1010;
H016=Extract air stage 3;;0;100;0;0;16;19;2;;;;;;Air balancing;;;1011;
H017=Extract air stage 4;;0;100;0;0;17;20;2;;;;;;Air balancing;;;1012;
H020=Balancing mode;;0;9;0;0;20;23;0;;;;;;Air balancing;;;1013;
H021=Balancing supply;;0;9;0;0;21;24;0;;;;;;Air balancing;;;1014;
H022=Energy controller position;;0;9;0;0;22;25;0;;;;;;Air balancing;;;1015;
H023=Balancing extract;;0;9;0;0;23;26;0;;;;;;Air balancing;;;1016;
H024=Balancing bypass;;0;9;0;0;24;27;0;;;;;;Air balancing;;;1017;
H030=Room control on;;0;1;0;0;30;33;0;;;;;;Service;;;1018;
H031=Filter interval months;;3;12;0;0;31;34;0;;;;;;Service;;;1019;
H032=Master password;;0;9999;0;0;32;35;0;;;;;;Service;;;1020;
H033=Display password;;0;9999;0;0;33;36;0;;;;;;Service;;;1021;
H040=Energy controller position 1;;1;10;1;0;40;43;0;;;;;;Energy controller;;;1022;
H041=Energy controller position 2;;1;10;1;0;41;44;0;;;;;;Energy controller;;;1023;
H042=Energy controller position 3;;1;10;1;0;42;45;0;;;;;;Energy controller;;;1024;
H043=Energy controller position 4;;1;10;1;0;43;46;0;;;;;;Energy controller;;;1025;
H044=Energy controller inverted;;0;1;0;0;44;47;0;;;;;;Energy controller;;;1026;
H050=Heat pump max. heating power;;50;100;0;0;50;53;2;;;;;;Heat pump;;;1027;
H051=Heat pump max. cooling power;;50;100;0;0;51;54;2;;;;;;Heat pump;;;1028;
H060=Air volume at 30%;;0;500;0;0;60;63;5;;;;;;Air balancing;;;1029;
H061=Air volume at 90%;;0;800;0;0;61;64;5;;;;;;Air balancing;;;1030;

[QZV Setpoints 2]
H200=Room mask 1-16;;0;65535;0;0;200;203;0;;;;;;Rooms;;;1031;
H201=Room mask 17-20;;0;15;0;0;201;204;0;;;;;;Rooms;;;1032;
H202=Heating modules;;0;3;0;0;202;205;0;;;;;;Rooms;;;1033;
H203=Setpoint room 20;;10;30;0;0;203;206;0;;;;;;Rooms;;;1034;
H204=Setpoint room 1;;10;30;0;0;204;207;0;;;;;;Rooms;;;1035;
H205=Setpoint room 2;;10;30;0;0;205;208;0;;;;;;Rooms;;;1036;
H206=Setpoint room 3;;10;30;0;0;206;209;0;;;;;;Rooms;;;1037;
H207=Setpoint room 4;;10;30;0;0;207;210;0;;;;;;Rooms;;;1038;
H208=Setpoint room 5;;10;30;0;0;208;211;0;;;;;;Rooms;;;1039;
H209=Setpoint room 6;;10;30;0;0;209;212;0;;;;;;Rooms;;;1040;
H210=Setpoint room 7;;10;30;0;0;210;213;0;;;;;;Rooms;;;1041;
H211=Setpoint room 8;;10;30;0;0;211;214;0;;;;;;Rooms;;;1042;
H212=Setpoint room 9;;10;30;0;0;212;215;0;;;;;;Rooms;;;1043;
H213=Setpoint room 10;;10;30;0;0;213;216;0;;;;;;Rooms;;;1044;
H214=Setpoint room 11;;10;30;0;0;214;217;0;;;;;;Rooms;;;1045;
H215=Setpoint room 12;;10;30;0;0;215;218;0;;;;;;Rooms;;;1046;
H216=Setpoint room 13;;10;30;0;0;216;219;0;;;;;;Rooms;;;1047;
H217=Setpoint room 14;;10;30;0;0;217;220;0;;;;;;Rooms;;;1048;
H218=Setpoint room 15;;10;30;0;0;218;221;0;;;;;;Rooms;;;1049;
H219=Setpoint room 16;;10;30;0;0;219;222;0;;;;;;Rooms;;;1050;
H220=Setpoint room 17;;10;30;0;0;220;223;0;;;;;;Rooms;;;1051;
H221=Setpoint room 18;;10;30;0;0;221;224;0;;;;;;Rooms;;;1052;
H222=Setpoint room 19;;10;30;0;0;222;225;0;;;;;;Rooms;;;1053;
H223=Setpoint correction room 20;;-3;3;0;0;223;226;0;;;;;;Rooms;;;1054;
H224=Setpoint correction room 1;;-3;3;0;0;224;227;0;;;;;;Rooms;;;1055;
H225=Setpoint correction room 2;;-3;3;0;0;225;228;0;;;;;;Rooms;;;1056;
H226=Setpoint correction room 3;;-3;3;0;0;226;229;0;;;;;;Rooms;;;1057;
H227=Setpoint correction room 4;;-3;3;0;0;227;230;0;;;;;;Rooms;;;1058;
H228=Setpoint correction room 5;;-3;3;0;0;228;231;0;;;;;;Rooms;;;1059;
H229=Setpoint correction room 6;;-3;3;0;0;229;232;0;;;;;;Rooms;;;1060;
H230=Setpoint correction room 7;;-3;3;0;0;230;233;0;;;;;;Rooms;;;1061;
H231=Setpoint correction room 8;;-3;3;0;0;231;234;0;;;;;;Rooms;;;1062;
H232=Setpoint correction room 9;;-3;3;0;0;232;235;0;;;;;;Rooms;;;1063;
H233=Setpoint correction room 10;;-3;3;0;0;233;236;0;;;;;;Rooms;;;1064;
H234=Setpoint correction room 11;;-3;3;0;0;234;237;0;;;;;;Rooms;;;1065;
H235=Setpoint correction room 12;;-3;3;0;0;235;238;0;;;;;;Rooms;;;1066;
H236=Setpoint correction room 13;;-3;3;0;0;236;239;0;;;;;;Rooms;;;1067;
H237=Setpoint correction room 14;;-3;3;0;0;237;240;0;;;;;;Rooms;;;1068;
H238=Setpoint correction room 15;;-3;3;0;0;238;241;0;;;;;;Rooms;;;1069;
H239=Setpoint correction room 16;;-3;3;0;0;239;242;0;;;;;;Rooms;;;1070;
H240=Setpoint correction room 17;;-3;3;0;0;240;243;0;;;;;;Rooms;;;1071;
H241=Setpoint correction room 18;;-3;3;0;0;241;244;0;;;;;;Rooms;;;1072;
H242=Setpoint correction room 19;;-3;3;0;0;242;245;0;;;;;;Rooms;;;1073;
H243=Heat release room 20;;0;1;0;0;243;246;0;;;;;;Rooms;;;1074;
H244=Heat release room 1;;0;1;0;0;244;247;0;;;;;;Rooms;;;1075;
H245=Heat release room 2;;0;1;0;0;245;248;0;;;;;;Rooms;;;1076;
H246=Heat release room 3;;0;1;0;0;246;249;0;;;;;;Rooms;;;1077;
H247=Heat release room 4;;0;1;0;0;247;250;0;;;;;;Rooms;;;1078;
H248=Heat release room 5;;0;1;0;0;248;251;0;;;;;;Rooms;;;1079;
H249=Heat release room 6;;0;1;0;0;249;252;0;;;;;;Rooms;;;1080;

[QZV Setpoints 3]
H250=Heat release room 7;;0;1;0;0;250;253;0;;;;;;Room settings;;;1081;
H251=Heat release room 8;;0;1;0;0;251;254;0;;;;;;Room settings;;;1082;
H252=Heat release room 9;;0;1;0;0;252;255;0;;;;;;Room settings;;;1083;
H253=Heat release room 10;;0;1;0;0;253;256;0;;;;;;Room settings;;;1084;
H254=Heat release room 11;;0;1;0;0;254;257;0;;;;;;Room settings;;;1085;
H255=Heat release room 12;;0;1;0;0;255;258;0;;;;;;Room settings;;;1086;
H256=Heat release room 13;;0;1;0;0;256;259;0;;;;;;Room settings;;;1087;
H257=Heat release room 14;;0;1;0;0;257;260;0;;;;;;Room settings;;;1088;
H258=Heat release room 15;;0;1;0;0;258;261;0;;;;;;Room settings;;;1089;
H259=Heat release room 16;;0;1;0;0;259;262;0;;;;;;Room settings;;;1090;
H260=Heat release room 17;;0;1;0;0;260;263;0;;;;;;Room settings;;;1091;
H261=Heat release room 18;;0;1;0;0;261;264;0;;;;;;Room settings;;;1092;
H262=Heat release room 19;;0;1;0;0;262;265;0;;;;;;Room settings;;;1093;
H263=Key lock room 20;;0;1;0;0;263;266;0;;;;;;Room settings;;;1094;
H264=Key lock room 1;;0;1;0;0;264;267;0;;;;;;Room settings;;;1095;
H265=Key lock room 2;;0;1;0;0;265;268;0;;;;;;Room settings;;;1096;
H266=Key lock room 3;;0;1;0;0;266;269;0;;;;;;Room settings;;;1097;
H267=Key lock room 4;;0;1;0;0;267;270;0;;;;;;Room settings;;;1098;
H268=Key lock room 5;;0;1;0;0;268;271;0;;;;;;Room settings;;;1099;
H269=Key lock room 6;;0;1;0;0;269;272;0;;;;;;Room settings;;;1100;
H270=Key lock room 7;;0;1;0;0;270;273;0;;;;;;Room settings;;;1101;
H271=Key lock room 8;;0;1;0;0;271;274;0;;;;;;Room settings;;;1102;
H272=Key lock room 9;;0;1;0;0;272;275;0;;;;;;Room settings;;;1103;
H273=Key lock room 10;;0;1;0;0;273;276;0;;;;;;Room settings;;;1104;
H274=Key lock room 11;;0;1;0;0;274;277;0;;;;;;Room settings;;;1105;
H275=Key lock room 12;;0;1;0;0;275;278;0;;;;;;Room settings;;;1106;
H276=Key lock room 13;;0;1;0;0;276;279;0;;;;;;Room settings;;;1107;
H277=Key lock room 14;;0;1;0;0;277;280;0;;;;;;Room settings;;;1108;
H278=Key lock room 15;;0;1;0;0;278;281;0;;;;;;Room settings;;;1109;
H279=Key lock room 16;;0;1;0;0;279;282;0;;;;;;Room settings;;;1110;
H280=Key lock room 17;;0;1;0;0;280;283;0;;;;;;Room settings;;;1111;
H281=Key lock room 18;;0;1;0;0;281;284;0;;;;;;Room settings;;;1112;
H282=Key lock room 19;;0;1;0;0;282;285;0;;;;;;Room settings;;;1113;
H283=Heating module 1 K1;;0;20;0;0;283;286;0;;;;;;Heating modules;;;1114;
H284=Heating module 1 K2;;0;20;0;0;284;287;0;;;;;;Heating modules;;;1115;
H285=Heating module 1 K3;;0;20;0;0;285;288;0;;;;;;Heating modules;;;1116;
H286=Heating module 1 K4;;0;20;0;0;286;289;0;;;;;;Heating modules;;;1117;
H287=Heating module 1 K5;;0;20;0;0;287;290;0;;;;;;Heating modules;;;1118;
H288=Heating module 1 K6;;0;20;0;0;288;291;0;;;;;;Heating modules;;;1119;
H289=Heating module 1 K7;;0;20;0;0;289;292;0;;;;;;Heating modules;;;1120;
H290=Heating module 1 K8;;0;20;0;0;290;293;0;;;;;;Heating modules;;;1121;
H291=Heating module 1 K9;;0;20;0;0;291;294;0;;;;;;Heating modules;;;1122;
H292=Heating module 1 K10;;0;20;0;0;292;295;0;;;;;;Heating modules;;;1123;
H293=Heating module 2 K1;;0;20;0;0;293;296;0;;;;;;Heating modules;;;1124;
H294=Heating module 2 K2;;0;20;0;0;294;297;0;;;;;;Heating modules;;;1125;
H295=Heating module 2 K3;;0;20;0;0;295;298;0;;;;;;Heating modules;;;1126;
H296=Heating module 2 K4;;0;20;0;0;296;299;0;;;;;;Heating modules;;;1127;
H297=Heating module 2 K5;;0;20;0;0;297;300;0;;;;;;Heating modules;;;1128;
H298=Heating module 2 K6;;0;20;0;0;298;301;0;;;;;;Heating modules;;;1129;
H299=Heating module 2 K7;;0;20;0;0;299;302;0;;;;;;Heating modules;;;1130;
H300=Heating module 2 K8;;0;20;0;0;300;303;0;;;;;;Heating modules;;;1131;
H301=Heating module 2 K9;;0;20;0;0;301;304;0;;;;;;Heating modules;;;1132;
H302=Heating module 2 K10;;0;20;0;0;302;305;0;;;;;;Heating modules;;;1133;
H303=Heating module 1 E1;;0;3;0;0;303;306;0;;;;;;Heating modules;;;1134;
H304=Heating module 1 E2;;0;3;0;0;304;307;0;;;;;;Heating modules;;;1135;
H305=Heating module 2 E1;;0;3;0;0;305;308;0;;;;;;Heating modules;;;1136;
H306=Heating module 2 E2;;0;3;0;0;306;309;0;;;;;;Heating modules;;;1137;
H307=Heaters without heat pump 1-16;;0;65535;0;0;307;310;0;;;;;;Room settings;;;1138;
H308=Heaters without heat pump 17-21;;0;31;0;0;308;311;0;;;;;;Room settings;;;1139;
H309=Control mode room 20;;0;3;0;0;309;312;0;;;;;;Room settings;;;1140;
H310=Control mode room 1;;0;3;0;0;310;313;0;;;;;;Room settings;;;1141;
H311=Control mode room 2;;0;3;0;0;311;314;0;;;;;;Room settings;;;1142;
H312=Control mode room 3;;0;3;0;0;312;315;0;;;;;;Room settings;;;1143;
H313=Control mode room 4;;0;3;0;0;313;316;0;;;;;;Room settings;;;1144;
H314=Control mode room 5;;0;3;0;0;314;317;0;;;;;;Room settings;;;1145;
H315=Control mode room 6;;0;3;0;0;315;318;0;;;;;;Room settings;;;1146;
H316=Control mode room 7;;0;3;0;0;316;319;0;;;;;;Room settings;;;1147;
H317=Control mode room 8;;0;3;0;0;317;320;0;;;;;;Room settings;;;1148;
H318=Control mode room 9;;0;3;0;0;318;321;0;;;;;;Room settings;;;1149;
H319=Control mode room 10;;0;3;0;0;319;322;0;;;;;;Room settings;;;1150;
H320=Control mode room 11;;0;3;0;0;320;323;0;;;;;;Room settings;;;1151;
H321=Control mode room 12;;0;3;0;0;321;324;0;;;;;;Room settings;;;1152;
H322=Control mode room 13;;0;3;0;0;322;325;0;;;;;;Room settings;;;1153;
H323=Control mode room 14;;0;3;0;0;323;326;0;;;;;;Room settings;;;1154;
H324=Control mode room 15;;0;3;0;0;324;327;0;;;;;;Room settings;;;1155;
H325=Control mode room 16;;0;3;0;0;325;328;0;;;;;;Room settings;;;1156;
H326=Control mode room 17;;0;3;0;0;326;329;0;;;;;;Room settings;;;1157;
H327=Control mode room 18;;0;3;0;0;327;330;0;;;;;;Room settings;;;1158;
H328=Control mode room 19;;0;3;0;0;328;331;0;;;;;;Room settings;;;1159;
H329=Display calibration;;-50;50;1;0;329;332;0;;;;;;Room settings;;;1160;
H330=Room control release;;0;1;0;0;330;333;0;;;;;;Room settings;;;1161;
H340=Sensor mask;;0;31;0;0;340;343;0;;;;;;Sensors;;;1162;
H341=Room pointer sensor 1;;0;21;0;0;341;344;0;;;;;;Sensors;;;1163;
H342=Room pointer sensor 2;;0;21;0;0;342;345;0;;;;;;Sensors;;;1164;
H343=Room pointer sensor 3;;0;21;0;0;343;346;0;;;;;;Sensors;;;1165;
H344=Room pointer sensor 4;;0;21;0;0;344;347;0;;;;;;Sensors;;;1166;
H345=Room pointer sensor 5;;0;21;0;0;345;348;0;;;;;;Sensors;;;1167;

[QZV Setpoints 4]
H400=Operating hours 1;;0;65535;0;0;400;403;6;;;;;;Hour counters;;;1168;
H401=Operating hours 2;;0;65535;0;0;401;404;6;;;;;;Hour counters;;;1169;
H402=Unit filter hours;;0;65535;0;0;402;405;6;;;;;;Hour counters;;;1170;
H403=Operating hours 4;;0;65535;0;0;403;406;6;;;;;;Hour counters;;;1171;
H404=Operating hours 5;;0;65535;0;0;404;407;6;;;;;;Hour counters;;;1172;
H405=Operating hours 6;;0;65535;0;0;405;408;6;;;;;;Hour counters;;;1173;
H406=Operating hours 7;;0;65535;0;0;406;409;6;;;;;;Hour counters;;;1174;
H407=Operating hours 8;;0;65535;0;0;407;410;6;;;;;;Hour counters;;;1175;
H408=Operating hours 9;;0;65535;0;0;408;411;6;;;;;;Hour counters;;;1176;
H409=Operating hours 10;;0;65535;0;0;409;412;6;;;;;;Hour counters;;;1177;
H410=Operating hours 11;;0;65535;0;0;410;413;6;;;;;;Hour counters;;;1178;
H411=Operating hours 12;;0;65535;0;0;411;414;6;;;;;;Hour counters;;;1179;
H412=Operating hours 13;;0;65535;0;0;412;415;6;;;;;;Hour counters;;;1180;
H413=Operating hours 14;;0;65535;0;0;413;416;6;;;;;;Hour counters;;;1181;
H414=Operating hours 15;;0;65535;0;0;414;417;6;;;;;;Hour counters;;;1182;
H415=Operating hours 16;;0;65535;0;0;415;418;6;;;;;;Hour counters;;;1183;
H416=Operating hours 17;;0;65535;0;0;416;419;6;;;;;;Hour counters;;;1184;
H417=Operating hours 18;;0;65535;0;0;417;420;6;;;;;;Hour counters;;;1185;
H418=Operating hours 19;;0;65535;0;0;418;421;6;;;;;;Hour counters;;;1186;
H419=Operating hours 20;;0;65535;0;0;419;422;6;;;;;;Hour counters;;;1187;
H420=Operating hours 21;;0;65535;0;0;420;423;6;;;;;;Hour counters;;;1188;
H421=Operating hours 22;;0;65535;0;0;421;424;6;;;;;;Hour counters;;;1189;
H422=Operating hours 23;;0;65535;0;0;422;425;6;;;;;;Hour counters;;;1190;
H423=Operating hours 24;;0;65535;0;0;423;426;6;;;;;;Hour counters;;;1191;
H424=Operating hours 25;;0;65535;0;0;424;427;6;;;;;;Hour counters;;;1192;
H425=Operating hours 26;;0;65535;0;0;425;428;6;;;;;;Hour counters;;;1193;
H426=Operating hours 27;;0;65535;0;0;426;429;6;;;;;;Hour counters;;;1194;
H427=Operating hours 28;;0;65535;0;0;427;430;6;;;;;;Hour counters;;;1195;
H428=Operating hours 29;;0;65535;0;0;428;431;6;;;;;;Hour counters;;;1196;
H429=Operating hours 30;;0;65535;0;0;429;432;6;;;;;;Hour counters;;;1197;
H430=Operating hours 31;;0;65535;0;0;430;433;6;;;;;;Hour counters;;;1198;
H431=Operating hours 32;;0;65535;0;0;431;434;6;;;;;;Hour counters;;;1199;
H432=Operating hours 33;;0;65535;0;0;432;435;6;;;;;;Hour counters;;;1200;

[QZV Setpoints 5]

[QZV Measurements 1]
I007=Room temperature room 20;;-200;600;1;0;9999;630;1;;;;;;Room temperatures;;;1201;
I010=Room temperature room 1;;-200;600;1;0;9999;633;1;;;;;;Room temperatures;;;1202;
I013=Room temperature room 2;;-200;600;1;0;9999;636;1;;;;;;Room temperatures;;;1203;
I016=Room temperature room 3;;-200;600;1;0;9999;639;1;;;;;;Room temperatures;;;1204;
I019=Room temperature room 4;;-200;600;1;0;9999;642;1;;;;;;Room temperatures;;;1205;
I022=Room temperature room 5;;-200;600;1;0;9999;645;1;;;;;;Room temperatures;;;1206;
I025=Room temperature room 6;;-200;600;1;0;9999;648;1;;;;;;Room temperatures;;;1207;
I028=Room temperature room 7;;-200;600;1;0;9999;651;1;;;;;;Room temperatures;;;1208;
I031=Room temperature room 8;;-200;600;1;0;9999;654;1;;;;;;Room temperatures;;;1209;
I034=Room temperature room 9;;-200;600;1;0;9999;657;1;;;;;;Room temperatures;;;1210;
I037=Room temperature room 10;;-200;600;1;0;9999;660;1;;;;;;Room temperatures;;;1211;
I040=Room temperature room 11;;-200;600;1;0;9999;663;1;;;;;;Room temperatures;;;1212;
I043=Room temperature room 12;;-200;600;1;0;9999;666;1;;;;;;Room temperatures;;;1213;
I046=Room temperature room 13;;-200;600;1;0;9999;669;1;;;;;;Room temperatures;;;1214;
I049=Room temperature room 14;;-200;600;1;0;9999;672;1;;;;;;Room temperatures;;;1215;
I052=Room temperature room 15;;-200;600;1;0;9999;675;1;;;;;;Room temperatures;;;1216;
I055=Room temperature room 16;;-200;600;1;0;9999;678;1;;;;;;Room temperatures;;;1217;
I058=Room temperature room 17;;-200;600;1;0;9999;681;1;;;;;;Room temperatures;;;1218;
I061=Room temperature room 18;;-200;600;1;0;9999;684;1;;;;;;Room temperatures;;;1219;
I064=Room temperature room 19;;-200;600;1;0;9999;687;1;;;;;;Room temperatures;;;1220;
I100=Display temperature;;-2000;6000;2;0;9999;723;1;;;;;;Room temperatures;;;1221;
I101=Communication faults 1-16;;0;65535;0;0;9999;724;0;;;;;;Room temperatures;;;1222;
I102=Communication faults 17-20;;0;15;0;0;9999;725;0;;;;;;Room temperatures;;;1223;
I110=Humidity sensor 1;;0;100;0;0;9999;733;12;;;;;;Sensor values;;;1224;
I111=Humidity sensor 2;;0;100;0;0;9999;734;12;;;;;;Sensor values;;;1225;
I112=Humidity sensor 3;;0;100;0;0;9999;735;12;;;;;;Sensor values;;;1226;
I113=Humidity sensor 4;;0;100;0;0;9999;736;12;;;;;;Sensor values;;;1227;
I114=Humidity sensor 5;;0;100;0;0;9999;737;12;;;;;;Sensor values;;;1228;
I120=CO2 sensor 1;;0;5000;0;0;9999;743;11;;;;;;Sensor values;;;1229;
I121=CO2 sensor 2;;0;5000;0;0;9999;744;11;;;;;;Sensor values;;;1230;
I122=CO2 sensor 3;;0;5000;0;0;9999;745;11;;;;;;Sensor values;;;1231;
I123=CO2 sensor 4;;0;5000;0;0;9999;746;11;;;;;;Sensor values;;;1232;
I124=CO2 sensor 5;;0;5000;0;0;9999;747;11;;;;;;Sensor values;;;1233;

[QZV Measurements 2]

[QZV Room names 1]

[QZV Room names 2]

[GraphPoints]
80=Room temperature room 1;1;clRed;633;0;1;0;;;;;;1;
81=Room temperature room 20;1;clBlue;630;0;1;0;;;;;;1;
82=Room temperature room 3;1;clGreen;639;0;1;0;;;;;;1;
83=Humidity sensor 2;1;clTeal;734;0;0;0;;;;;;1;
84=CO2 sensor 2;2;clPurple;744;0;0;0;;;;;;1;

[VisibleGraph]
graph 0=1
graph 1=1
graph 2=1
graph 3=1
graph 4=1

[TestPage]
UnitTestFile=

[IBNTPage]
Autoshow=false
IBNTFileName=commissioning_qzv.ini

[WartungPage]
Enabled=false

[DisableWritingForbidden]
Enabled=false
SNUM=0
MADR=0
