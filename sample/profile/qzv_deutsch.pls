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
H000=Betriebsart;;0;9;0;0;0;3;0;;;;;;Einregulierung;;;1001;
H001=Aktuelle Lüftungsstufe;;0;4;0;0;1;4;0;;;;;;Einregulierung;;;1002;
H002=Kühlschwelle;;30;80;1;0;2;5;1;;;;;;Einregulierung;;;1003;
H003=M615 Verbindung;;0;1;0;0;3;6;0;;;;;;Einregulierung;;;1004;
H010=Zuluft LS1;;0;100;0;0;10;13;2;;;;;;Einregulierung;;;1005;
H011=Zuluft LS2;;0;100;0;0;11;14;2;;;;;;Einregulierung;;;1006;
H012=Zuluft LS3;;0;100;0;0;12;15;2;;;;;;Einregulierung;;;1007;
H013=Zuluft LS4;;0;100;0;0;13;16;2;;;;;;Einregulierung;;;1008;
H014=Abluft LS1;;0;100;0;0;14;17;2;;;;;;Einregulierung;;;1009;
H015=Abluft LS2;;0;100;0;0;15;18;2;;;;;;Einregulierung;;;1010;
H016=Abluft LS3;;0;100;0;0;16;19;2;;;;;;Einregulierung;;;1011;
H017=Abluft LS4;;0;100;0;0;17;20;2;;;;;;Einregulierung;;;1012;
H020=Einregulierung Modus;;0;9;0;0;20;23;0;;;;;;Einregulierung;;;1013;
H021=Einregulierung Zuluft;;0;9;0;0;21;24;0;;;;;;Einregulierung;;;1014;
H022=Energieregler Position;;0;9;0;0;22;25;0;;;;;;Einregulierung;;;1015;
H023=Einregulierung Abluft;;0;9;0;0;23;26;0;;;;;;Einregulierung;;;1016;
H024=Einregulierung Bypass;;0;9;0;0;24;27;0;;;;;;Einregulierung;;;1017;
H030=Raumregelung aktiv;;0;1;0;0;30;33;0;;;;;;Service;;;1018;
H031=Filterintervall Monate;;3;12;0;0;31;34;0;;;;;;Service;;;1019;
H032=Masterpasswort;;0;9999;0;0;32;35;0;;;;;;Service;;;1020;
H033=ZBP Passwort;;0;9999;0;0;33;36;0;;;;;;Service;;;1021;
H040=Energieregler Position 1;;1;10;1;0;40;43;0;;;;;;Energieregler;;;1022;
H041=Energieregler Position 2;;1;10;1;0;41;44;0;;;;;;Energieregler;;;1023;
H042=Energieregler Position 3;;1;10;1;0;42;45;0;;;;;;Energieregler;;;1024;
H043=Energieregler Position 4;;1;10;1;0;43;46;0;;;;;;Energieregler;;;1025;
H044=Energieregler invertiert;;0;1;0;0;44;47;0;;;;;;Energieregler;;;1026;
H050=WP max. Heizleistung;;50;100;0;0;50;53;2;;;;;;Wärmepumpe;;;1027;
H051=WP max. Kühlleistung;;50;100;0;0;51;54;2;;;;;;Wärmepumpe;;;1028;
H060=Luftmenge bei 30%;;0;500;0;0;60;63;5;;;;;;Einregulierung;;;1029;
H061=Luftmenge bei 90%;;0;800;0;0;61;64;5;;;;;;Einregulierung;;;1030;

[QZV Setpoints 2]
H200=Raummaske 1-16;;0;65535;0;0;200;203;0;;;;;;Räume;;;1031;
H201=Raummaske 17-20;;0;15;0;0;201;204;0;;;;;;Räume;;;1032;
H202=Heizmodule;;0;3;0;0;202;205;0;;;;;;Räume;;;1033;
H203=Sollwert HNBP;;10;30;0;0;203;206;0;;;;;;Räume;;;1034;
H204=Sollwert NBP 1;;10;30;0;0;204;207;0;;;;;;Räume;;;1035;
H205=Sollwert NBP 2;;10;30;0;0;205;208;0;;;;;;Räume;;;1036;
H206=Sollwert NBP 3;;10;30;0;0;206;209;0;;;;;;Räume;;;1037;
H207=Sollwert NBP 4;;10;30;0;0;207;210;0;;;;;;Räume;;;1038;
H208=Sollwert NBP 5;;10;30;0;0;208;211;0;;;;;;Räume;;;1039;
H209=Sollwert NBP 6;;10;30;0;0;209;212;0;;;;;;Räume;;;1040;
H210=Sollwert NBP 7;;10;30;0;0;210;213;0;;;;;;Räume;;;1041;
H211=Sollwert NBP 8;;10;30;0;0;211;214;0;;;;;;Räume;;;1042;
H212=Sollwert NBP 9;;10;30;0;0;212;215;0;;;;;;Räume;;;1043;
H213=Sollwert NBP 10;;10;30;0;0;213;216;0;;;;;;Räume;;;1044;
H214=Sollwert NBP 11;;10;30;0;0;214;217;0;;;;;;Räume;;;1045;
H215=Sollwert NBP 12;;10;30;0;0;215;218;0;;;;;;Räume;;;1046;
H216=Sollwert NBP 13;;10;30;0;0;216;219;0;;;;;;Räume;;;1047;
H217=Sollwert NBP 14;;10;30;0;0;217;220;0;;;;;;Räume;;;1048;
H218=Sollwert NBP 15;;10;30;0;0;218;221;0;;;;;;Räume;;;1049;
H219=Sollwert NBP 16;;10;30;0;0;219;222;0;;;;;;Räume;;;1050;
H220=Sollwert NBP 17;;10;30;0;0;220;223;0;;;;;;Räume;;;1051;
H221=Sollwert NBP 18;;10;30;0;0;221;224;0;;;;;;Räume;;;1052;
H222=Sollwert NBP 19;;10;30;0;0;222;225;0;;;;;;Räume;;;1053;
H223=Sollwertkorrektur HNBP;;-3;3;0;0;223;226;0;;;;;;Räume;;;1054;
H224=Sollwertkorrektur NBP 1;;-3;3;0;0;224;227;0;;;;;;Räume;;;1055;
H225=Sollwertkorrektur NBP 2;;-3;3;0;0;225;228;0;;;;;;Räume;;;1056;
H226=Sollwertkorrektur NBP 3;;-3;3;0;0;226;229;0;;;;;;Räume;;;1057;
H227=Sollwertkorrektur NBP 4;;-3;3;0;0;227;230;0;;;;;;Räume;;;1058;
H228=Sollwertkorrektur NBP 5;;-3;3;0;0;228;231;0;;;;;;Räume;;;1059;
H229=Sollwertkorrektur NBP 6;;-3;3;0;0;229;232;0;;;;;;Räume;;;1060;
H230=Sollwertkorrektur NBP 7;;-3;3;0;0;230;233;0;;;;;;Räume;;;1061;
H231=Sollwertkorrektur NBP 8;;-3;3;0;0;231;234;0;;;;;;Räume;;;1062;
H232=Sollwertkorrektur NBP 9;;-3;3;0;0;232;235;0;;;;;;Räume;;;1063;
H233=Sollwertkorrektur NBP 10;;-3;3;0;0;233;236;0;;;;;;Räume;;;1064;
H234=Sollwertkorrektur NBP 11;;-3;3;0;0;234;237;0;;;;;;Räume;;;1065;
H235=Sollwertkorrektur NBP 12;;-3;3;0;0;235;238;0;;;;;;Räume;;;1066;
H236=Sollwertkorrektur NBP 13;;-3;3;0;0;236;239;0;;;;;;Räume;;;1067;
H237=Sollwertkorrektur NBP 14;;-3;3;0;0;237;240;0;;;;;;Räume;;;1068;
H238=Sollwertkorrektur NBP 15;;-3;3;0;0;238;241;0;;;;;;Räume;;;1069;
H239=Sollwertkorrektur NBP 16;;-3;3;0;0;239;242;0;;;;;;Räume;;;1070;
H240=Sollwertkorrektur NBP 17;;-3;3;0;0;240;243;0;;;;;;Räume;;;1071;
H241=Sollwertkorrektur NBP 18;;-3;3;0;0;241;244;0;;;;;;Räume;;;1072;
H242=Sollwertkorrektur NBP 19;;-3;3;0;0;242;245;0;;;;;;Räume;;;1073;
H243=Heizfreigabe HNBP;;0;1;0;0;243;246;0;;;;;;Räume;;;1074;
H244=Heizfreigabe NBP 1;;0;1;0;0;244;247;0;;;;;;Räume;;;1075;
H245=Heizfreigabe NBP 2;;0;1;0;0;245;248;0;;;;;;Räume;;;1076;
H246=Heizfreigabe NBP 3;;0;1;0;0;246;249;0;;;;;;Räume;;;1077;
H247=Heizfreigabe NBP 4;;0;1;0;0;247;250;0;;;;;;Räume;;;1078;
H248=Heizfreigabe NBP 5;;0;1;0;0;248;251;0;;;;;;Räume;;;1079;
H249=Heizfreigabe NBP 6;;0;1;0;0;249;252;0;;;;;;Räume;;;1080;

[QZV Setpoints 3]
H250=Heizfreigabe NBP 7;;0;1;0;0;250;253;0;;;;;;Raumeinstellungen;;;1081;
H251=Heizfreigabe NBP 8;;0;1;0;0;251;254;0;;;;;;Raumeinstellungen;;;1082;
H252=Heizfreigabe NBP 9;;0;1;0;0;252;255;0;;;;;;Raumeinstellungen;;;1083;
H253=Heizfreigabe NBP 10;;0;1;0;0;253;256;0;;;;;;Raumeinstellungen;;;1084;
H254=Heizfreigabe NBP 11;;0;1;0;0;254;257;0;;;;;;Raumeinstellungen;;;1085;
H255=Heizfreigabe NBP 12;;0;1;0;0;255;258;0;;;;;;Raumeinstellungen;;;1086;
H256=Heizfreigabe NBP 13;;0;1;0;0;256;259;0;;;;;;Raumeinstellungen;;;1087;
H257=Heizfreigabe NBP 14;;0;1;0;0;257;260;0;;;;;;Raumeinstellungen;;;1088;
H258=Heizfreigabe NBP 15;;0;1;0;0;258;261;0;;;;;;Raumeinstellungen;;;1089;
H259=Heizfreigabe NBP 16;;0;1;0;0;259;262;0;;;;;;Raumeinstellungen;;;1090;
H260=Heizfreigabe NBP 17;;0;1;0;0;260;263;0;;;;;;Raumeinstellungen;;;1091;
H261=Heizfreigabe NBP 18;;0;1;0;0;261;264;0;;;;;;Raumeinstellungen;;;1092;
H262=Heizfreigabe NBP 19;;0;1;0;0;262;265;0;;;;;;Raumeinstellungen;;;1093;
H263=Tastensperre HNBP;;0;1;0;0;263;266;0;;;;;;Raumeinstellungen;;;1094;
H264=Tastensperre NBP 1;;0;1;0;0;264;267;0;;;;;;Raumeinstellungen;;;1095;
H265=Tastensperre NBP 2;;0;1;0;0;265;268;0;;;;;;Raumeinstellungen;;;1096;
H266=Tastensperre NBP 3;;0;1;0;0;266;269;0;;;;;;Raumeinstellungen;;;1097;
H267=Tastensperre NBP 4;;0;1;0;0;267;270;0;;;;;;Raumeinstellungen;;;1098;
H268=Tastensperre NBP 5;;0;1;0;0;268;271;0;;;;;;Raumeinstellungen;;;1099;
H269=Tastensperre NBP 6;;0;1;0;0;269;272;0;;;;;;Raumeinstellungen;;;1100;
H270=Tastensperre NBP 7;;0;1;0;0;270;273;0;;;;;;Raumeinstellungen;;;1101;
H271=Tastensperre NBP 8;;0;1;0;0;271;274;0;;;;;;Raumeinstellungen;;;1102;
H272=Tastensperre NBP 9;;0;1;0;0;272;275;0;;;;;;Raumeinstellungen;;;1103;
H273=Tastensperre NBP 10;;0;1;0;0;273;276;0;;;;;;Raumeinstellungen;;;1104;
H274=Tastensperre NBP 11;;0;1;0;0;274;277;0;;;;;;Raumeinstellungen;;;1105;
H275=Tastensperre NBP 12;;0;1;0;0;275;278;0;;;;;;Raumeinstellungen;;;1106;
H276=Tastensperre NBP 13;;0;1;0;0;276;279;0;;;;;;Raumeinstellungen;;;1107;
H277=Tastensperre NBP 14;;0;1;0;0;277;280;0;;;;;;Raumeinstellungen;;;1108;
H278=Tastensperre NBP 15;;0;1;0;0;278;281;0;;;;;;Raumeinstellungen;;;1109;
H279=Tastensperre NBP 16;;0;1;0;0;279;282;0;;;;;;Raumeinstellungen;;;1110;
H280=Tastensperre NBP 17;;0;1;0;0;280;283;0;;;;;;Raumeinstellungen;;;1111;
H281=Tastensperre NBP 18;;0;1;0;0;281;284;0;;;;;;Raumeinstellungen;;;1112;
H282=Tastensperre NBP 19;;0;1;0;0;282;285;0;;;;;;Raumeinstellungen;;;1113;
H283=Heizmodul 1 K1;;0;20;0;0;283;286;0;;;;;;Heizmodule;;;1114;
H284=Heizmodul 1 K2;;0;20;0;0;284;287;0;;;;;;Heizmodule;;;1115;
H285=Heizmodul 1 K3;;0;20;0;0;285;288;0;;;;;;Heizmodule;;;1116;
H286=Heizmodul 1 K4;;0;20;0;0;286;289;0;;;;;;Heizmodule;;;1117;
H287=Heizmodul 1 K5;;0;20;0;0;287;290;0;;;;;;Heizmodule;;;1118;
H288=Heizmodul 1 K6;;0;20;0;0;288;291;0;;;;;;Heizmodule;;;1119;
H289=Heizmodul 1 K7;;0;20;0;0;289;292;0;;;;;;Heizmodule;;;1120;
H290=Heizmodul 1 K8;;0;20;0;0;290;293;0;;;;;;Heizmodule;;;1121;
H291=Heizmodul 1 K9;;0;20;0;0;291;294;0;;;;;;Heizmodule;;;1122;
H292=Heizmodul 1 K10;;0;20;0;0;292;295;0;;;;;;Heizmodule;;;1123;
H293=Heizmodul 2 K1;;0;20;0;0;293;296;0;;;;;;Heizmodule;;;1124;
H294=Heizmodul 2 K2;;0;20;0;0;294;297;0;;;;;;Heizmodule;;;1125;
H295=Heizmodul 2 K3;;0;20;0;0;295;298;0;;;;;;Heizmodule;;;1126;
H296=Heizmodul 2 K4;;0;20;0;0;296;299;0;;;;;;Heizmodule;;;1127;
H297=Heizmodul 2 K5;;0;20;0;0;297;300;0;;;;;;Heizmodule;;;1128;
H298=Heizmodul 2 K6;;0;20;0;0;298;301;0;;;;;;Heizmodule;;;1129;
H299=Heizmodul 2 K7;;0;20;0;0;299;302;0;;;;;;Heizmodule;;;1130;
H300=Heizmodul 2 K8;;0;20;0;0;300;303;0;;;;;;Heizmodule;;;1131;
H301=Heizmodul 2 K9;;0;20;0;0;301;304;0;;;;;;Heizmodule;;;1132;
H302=Heizmodul 2 K10;;0;20;0;0;302;305;0;;;;;;Heizmodule;;;1133;
H303=Heizmodul 1 E1;;0;3;0;0;303;306;0;;;;;;Heizmodule;;;1134;
H304=Heizmodul 1 E2;;0;3;0;0;304;307;0;;;;;;Heizmodule;;;1135;
H305=Heizmodul 2 E1;;0;3;0;0;305;308;0;;;;;;Heizmodule;;;1136;
H306=Heizmodul 2 E2;;0;3;0;0;306;309;0;;;;;;Heizmodule;;;1137;
H307=Wärmeele. ohne WP 1-16;;0;65535;0;0;307;310;0;;;;;;Raumeinstellungen;;;1138;
H308=Wärmeele. ohne WP 17-21;;0;31;0;0;308;311;0;;;;;;Raumeinstellungen;;;1139;
H309=Regelart HNBP;;0;3;0;0;309;312;0;;;;;;Raumeinstellungen;;;1140;
H310=Regelart NBP 1;;0;3;0;0;310;313;0;;;;;;Raumeinstellungen;;;1141;
H311=Regelart NBP 2;;0;3;0;0;311;314;0;;;;;;Raumeinstellungen;;;1142;
H312=Regelart NBP 3;;0;3;0;0;312;315;0;;;;;;Raumeinstellungen;;;1143;
H313=Regelart NBP 4;;0;3;0;0;313;316;0;;;;;;Raumeinstellungen;;;1144;
H314=Regelart NBP 5;;0;3;0;0;314;317;0;;;;;;Raumeinstellungen;;;1145;
H315=Regelart NBP 6;;0;3;0;0;315;318;0;;;;;;Raumeinstellungen;;;1146;
H316=Regelart NBP 7;;0;3;0;0;316;319;0;;;;;;Raumeinstellungen;;;1147;
H317=Regelart NBP 8;;0;3;0;0;317;320;0;;;;;;Raumeinstellungen;;;1148;
H318=Regelart NBP 9;;0;3;0;0;318;321;0;;;;;;Raumeinstellungen;;;1149;
H319=Regelart NBP 10;;0;3;0;0;319;322;0;;;;;;Raumeinstellungen;;;1150;
H320=Regelart NBP 11;;0;3;0;0;320;323;0;;;;;;Raumeinstellungen;;;1151;
H321=Regelart NBP 12;;0;3;0;0;321;324;0;;;;;;Raumeinstellungen;;;1152;
H322=Regelart NBP 13;;0;3;0;0;322;325;0;;;;;;Raumeinstellungen;;;1153;
H323=Regelart NBP 14;;0;3;0;0;323;326;0;;;;;;Raumeinstellungen;;;1154;
H324=Regelart NBP 15;;0;3;0;0;324;327;0;;;;;;Raumeinstellungen;;;1155;
H325=Regelart NBP 16;;0;3;0;0;325;328;0;;;;;;Raumeinstellungen;;;1156;
H326=Regelart NBP 17;;0;3;0;0;326;329;0;;;;;;Raumeinstellungen;;;1157;
H327=Regelart NBP 18;;0;3;0;0;327;330;0;;;;;;Raumeinstellungen;;;1158;
H328=Regelart NBP 19;;0;3;0;0;328;331;0;;;;;;Raumeinstellungen;;;1159;
H329=HBDE Messkalibrierung;;-50;50;1;0;329;332;0;;;;;;Raumeinstellungen;;;1160;
H330=Raumregelung Freigabe;;0;1;0;0;330;333;0;;;;;;Raumeinstellungen;;;1161;
H340=Sensormaske;;0;31;0;0;340;343;0;;;;;;Sensoren;;;1162;
H341=Raumzeiger Sensor 1;;0;21;0;0;341;344;0;;;;;;Sensoren;;;1163;
H342=Raumzeiger Sensor 2;;0;21;0;0;342;345;0;;;;;;Sensoren;;;1164;
H343=Raumzeiger Sensor 3;;0;21;0;0;343;346;0;;;;;;Sensoren;;;1165;
H344=Raumzeiger Sensor 4;;0;21;0;0;344;347;0;;;;;;Sensoren;;;1166;
H345=Raumzeiger Sensor 5;;0;21;0;0;345;348;0;;;;;;Sensoren;;;1167;

[QZV Setpoints 4]
H400=Betriebsstunden 1;;0;65535;0;0;400;403;6;;;;;;Betriebsstunden;;;1168;
H401=Betriebsstunden 2;;0;65535;0;0;401;404;6;;;;;;Betriebsstunden;;;1169;
H402=Gerätefilter Betriebsstunden;;0;65535;0;0;402;405;6;;;;;;Betriebsstunden;;;1170;
H403=Betriebsstunden 4;;0;65535;0;0;403;406;6;;;;;;Betriebsstunden;;;1171;
H404=Betriebsstunden 5;;0;65535;0;0;404;407;6;;;;;;Betriebsstunden;;;1172;
H405=Betriebsstunden 6;;0;65535;0;0;405;408;6;;;;;;Betriebsstunden;;;1173;
H406=Betriebsstunden 7;;0;65535;0;0;406;409;6;;;;;;Betriebsstunden;;;1174;
H407=Betriebsstunden 8;;0;65535;0;0;407;410;6;;;;;;Betriebsstunden;;;1175;
H408=Betriebsstunden 9;;0;65535;0;0;408;411;6;;;;;;Betriebsstunden;;;1176;
H409=Betriebsstunden 10;;0;65535;0;0;409;412;6;;;;;;Betriebsstunden;;;1177;
H410=Betriebsstunden 11;;0;65535;0;0;410;413;6;;;;;;Betriebsstunden;;;1178;
H411=Betriebsstunden 12;;0;65535;0;0;411;414;6;;;;;;Betriebsstunden;;;1179;
H412=Betriebsstunden 13;;0;65535;0;0;412;415;6;;;;;;Betriebsstunden;;;1180;
H413=Betriebsstunden 14;;0;65535;0;0;413;416;6;;;;;;Betriebsstunden;;;1181;
H414=Betriebsstunden 15;;0;65535;0;0;414;417;6;;;;;;Betriebsstunden;;;1182;
H415=Betriebsstunden 16;;0;65535;0;0;415;418;6;;;;;;Betriebsstunden;;;1183;
H416=Betriebsstunden 17;;0;65535;0;0;416;419;6;;;;;;Betriebsstunden;;;1184;
H417=Betriebsstunden 18;;0;65535;0;0;417;420;6;;;;;;Betriebsstunden;;;1185;
H418=Betriebsstunden 19;;0;65535;0;0;418;421;6;;;;;;Betriebsstunden;;;1186;
H419=Betriebsstunden 20;;0;65535;0;0;419;422;6;;;;;;Betriebsstunden;;;1187;
H420=Betriebsstunden 21;;0;65535;0;0;420;423;6;;;;;;Betriebsstunden;;;1188;
H421=Betriebsstunden 22;;0;65535;0;0;421;424;6;;;;;;Betriebsstunden;;;1189;
H422=Betriebsstunden 23;;0;65535;0;0;422;425;6;;;;;;Betriebsstunden;;;1190;
H423=Betriebsstunden 24;;0;65535;0;0;423;426;6;;;;;;Betriebsstunden;;;1191;
H424=Betriebsstunden 25;;0;65535;0;0;424;427;6;;;;;;Betriebsstunden;;;1192;
H425=Betriebsstunden 26;;0;65535;0;0;425;428;6;;;;;;Betriebsstunden;;;1193;
H426=Betriebsstunden 27;;0;65535;0;0;426;429;6;;;;;;Betriebsstunden;;;1194;
H427=Betriebsstunden 28;;0;65535;0;0;427;430;6;;;;;;Betriebsstunden;;;1195;
H428=Betriebsstunden 29;;0;65535;0;0;428;431;6;;;;;;Betriebsstunden;;;1196;
H429=Betriebsstunden 30;;0;65535;0;0;429;432;6;;;;;;Betriebsstunden;;;1197;
H430=Betriebsstunden 31;;0;65535;0;0;430;433;6;;;;;;Betriebsstunden;;;1198;
H431=Betriebsstunden 32;;0;65535;0;0;431;434;6;;;;;;Betriebsstunden;;;1199;
H432=Betriebsstunden 33;;0;65535;0;0;432;435;6;;;;;;Betriebsstunden;;;1200;

[QZV Setpoints 5]

[QZV Measurements 1]
I007=Raumtemperatur HNBP;;-200;600;1;0;9999;630;1;;;;;;Raumtemperaturen;;;1201;
I010=Raumtemperatur NBP 1;;-200;600;1;0;9999;633;1;;;;;;Raumtemperaturen;;;1202;
I013=Raumtemperatur NBP 2;;-200;600;1;0;9999;636;1;;;;;;Raumtemperaturen;;;1203;
I016=Raumtemperatur NBP 3;;-200;600;1;0;9999;639;1;;;;;;Raumtemperaturen;;;1204;
I019=Raumtemperatur NBP 4;;-200;600;1;0;9999;642;1;;;;;;Raumtemperaturen;;;1205;
I022=Raumtemperatur NBP 5;;-200;600;1;0;9999;645;1;;;;;;Raumtemperaturen;;;1206;
I025=Raumtemperatur NBP 6;;-200;600;1;0;9999;648;1;;;;;;Raumtemperaturen;;;1207;
I028=Raumtemperatur NBP 7;;-200;600;1;0;9999;651;1;;;;;;Raumtemperaturen;;;1208;
I031=Raumtemperatur NBP 8;;-200;600;1;0;9999;654;1;;;;;;Raumtemperaturen;;;1209;
I034=Raumtemperatur NBP 9;;-200;600;1;0;9999;657;1;;;;;;Raumtemperaturen;;;1210;
I037=Raumtemperatur NBP 10;;-200;600;1;0;9999;660;1;;;;;;Raumtemperaturen;;;1211;
I040=Raumtemperatur NBP 11;;-200;600;1;0;9999;663;1;;;;;;Raumtemperaturen;;;1212;
I043=Raumtemperatur NBP 12;;-200;600;1;0;9999;666;1;;;;;;Raumtemperaturen;;;1213;
I046=Raumtemperatur NBP 13;;-200;600;1;0;9999;669;1;;;;;;Raumtemperaturen;;;1214;
I049=Raumtemperatur NBP 14;;-200;600;1;0;9999;672;1;;;;;;Raumtemperaturen;;;1215;
I052=Raumtemperatur NBP 15;;-200;600;1;0;9999;675;1;;;;;;Raumtemperaturen;;;1216;
I055=Raumtemperatur NBP 16;;-200;600;1;0;9999;678;1;;;;;;Raumtemperaturen;;;1217;
I058=Raumtemperatur NBP 17;;-200;600;1;0;9999;681;1;;;;;;Raumtemperaturen;;;1218;
I061=Raumtemperatur NBP 18;;-200;600;1;0;9999;684;1;;;;;;Raumtemperaturen;;;1219;
I064=Raumtemperatur NBP 19;;-200;600;1;0;9999;687;1;;;;;;Raumtemperaturen;;;1220;
I100=Temperatur HBDE;;-2000;6000;2;0;9999;723;1;;;;;;Raumtemperaturen;;;1221;
I101=Kommunikationsfehler 1-16;;0;65535;0;0;9999;724;0;;;;;;Raumtemperaturen;;;1222;
I102=Kommunikationsfehler 17-20;;0;15;0;0;9999;725;0;;;;;;Raumtemperaturen;;;1223;
I110=Feuchte Sensor 1;;0;100;0;0;9999;733;12;;;;;;Sensorwerte;;;1224;
I111=Feuchte Sensor 2;;0;100;0;0;9999;734;12;;;;;;Sensorwerte;;;1225;
I112=Feuchte Sensor 3;;0;100;0;0;9999;735;12;;;;;;Sensorwerte;;;1226;
I113=Feuchte Sensor 4;;0;100;0;0;9999;736;12;;;;;;Sensorwerte;;;1227;
I114=Feuchte Sensor 5;;0;100;0;0;9999;737;12;;;;;;Sensorwerte;;;1228;
I120=CO2 Sensor 1;;0;5000;0;0;9999;743;11;;;;;;Sensorwerte;;;1229;
I121=CO2 Sensor 2;;0;5000;0;0;9999;744;11;;;;;;Sensorwerte;;;1230;
I122=CO2 Sensor 3;;0;5000;0;0;9999;745;11;;;;;;Sensorwerte;;;1231;
I123=CO2 Sensor 4;;0;5000;0;0;9999;746;11;;;;;;Sensorwerte;;;1232;
I124=CO2 Sensor 5;;0;5000;0;0;9999;747;11;;;;;;Sensorwerte;;;1233;

[QZV Measurements 2]

[QZV Room names 1]

[QZV Room names 2]

[GraphPoints]
80=Raumtemperatur NBP 1;1;clRed;633;0;1;0;;;;;;1;
81=Raumtemperatur HNBP;1;clBlue;630;0;1;0;;;;;;1;
82=Raumtemperatur NBP 3;1;clGreen;639;0;1;0;;;;;;1;
83=Feuchte Sensor 2;1;clTeal;734;0;0;0;;;;;;1;
84=CO2 Sensor 2;2;clPurple;744;0;0;0;;;;;;1;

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
