// The string table of the version-2 program: every text of its messages,
// captions and labels by number (500 to 1255), in the program's table
// CStringTable::App() that the forms read captions from (CForm::Text).
// Nv2AddProgramStrings fills it once at start-up; tests call it too.
//
// Numbers are kept in blocks by window, so each window's texts stay
// together. Some numbers are fixed because the report and the report
// window read them by number: 509, 542, 633, 635, 880, 899-901, 944-1031,
// 1215-1222, 1231-1232. Free blocks for the windows still to come:
//   760-879   input selection and material windows
//   1040-1049 printing, 1050-1099 results window, saving and printing
//   1100-1199 interactive process window
//   1200-1207 process window: stage strip, bars, histogram
//   1208-1214 process window: engraver panel, views, context help
//   1233-1255 plaque windows
// (950-1031 and 1215-1222 belong to the information report.)
#pragma once

#include <string>

namespace Nv2Ids {

// Start-up, splash and exit (500-539).
constexpr int StartCaption = 500;              // the start-up object
constexpr int DisplayTitle = 501;
constexpr int DisplayText1 = 502;
constexpr int DisplayText2 = 503;
constexpr int DisplayText3 = 504;
constexpr int VersionText = 505;
constexpr int VersionDate = 506;
constexpr int DevelopersText = 507;
constexpr int RightsBefore = 508;              // RightsLine = 508 + the sign (c) + 510
constexpr int QuestButton = 509;               // "?"
constexpr int RightsAfter = 510;
constexpr int SplashCaption = 511;
constexpr int DevelopedBy = 512;
constexpr int SplashScroll = 513;
constexpr int AssetTitle = 514;
constexpr int AssetText1 = 515;                // "The file " + path + 516
constexpr int AssetText2 = 516;
// No folder for the working files that other users cannot reach: 533, the
// folders tried ("<folder>: <why>", one a line), 534.
constexpr int WorkFolderText1 = 533;
constexpr int WorkFolderText2 = 534;
// No folder for the lock that tells a second copy that the program runs:
// title 537; 538, the folders tried ("<folder>: <why>", one a line), 539
// when one of them is the user's to mend, else 549.
constexpr int InstanceFolderTitle = 537;
constexpr int InstanceFolderText1 = 538;
constexpr int InstanceFolderText2 = 539;
constexpr int InstanceFolderText3 = 549;
// The state not kept in a program folder that others may change: title
// 560; 561 + the program folder + ": " + why + ".", 562 + the data folder
// + 563, and where a chmod of the user's shuts it, 564 and the command.
constexpr int StateFolderTitle = 560;
constexpr int StateFolderText1 = 561;
constexpr int StateFolderText2 = 562;
constexpr int StateFolderText3 = 563;
constexpr int StateFolderFix = 564;
// The data folder will not hold the state, which is kept for the run
// alone: title 569; 570 + the data folder + ": " + why + "."; when the
// program folder was refused too, 566 + that folder + ": " + why + ".";
// 571 + the folder the parameter sets' dialogs open in + "."; where a chmod
// of the user's mends it, 572 (573 when more follows) and the command; for
// each folder or link of another user's on the way, 574 (link: 575) + it +
// 576 + its owner + 577, or where the user may take it away themselves
// (NvRemovalOf), for a link 578 and the command that removes it, for a
// folder 581 and the command that moves it out of the way; where
// something else is not the user's to mend, 579; after 574 to 581, 580.
constexpr int DataFolderProgram = 566;
constexpr int RunAloneTitle = 569;
constexpr int RunAloneText1 = 570;
constexpr int RunAloneText2 = 571;
constexpr int RunAloneFix = 572;
constexpr int RunAloneFixFirst = 573;
constexpr int RunAloneForeignFolder = 574;
constexpr int RunAloneForeignLink = 575;
constexpr int RunAloneForeignOwner = 576;
constexpr int RunAloneMustGo = 577;
constexpr int RunAloneRemoveLink = 578;
constexpr int RunAloneAdministrator = 579;
constexpr int RunAloneAgain = 580;
constexpr int RunAloneMoveFolder = 581;
// The lock is held but a second start cannot reach this copy: title 537;
// 567 + why + ".", 568.
constexpr int InstanceSocketText1 = 567;
constexpr int InstanceSocketText2 = 568;
constexpr int ExitQuestion = 518;
constexpr int ExitTitle = 519;
// The Help menu of the main windows.
constexpr int HelpContents = 520;
constexpr int HelpSearch = 521;
constexpr int HelpHowTo = 522;
constexpr int HelpAbout = 523;
constexpr int HelpWindowSuffix = 524;          // "\"" + name + "\"" + " Window"
constexpr int HelpNameInput = 525;
constexpr int HelpNameMaterial = 526;
constexpr int HelpNameProcess = 527;
constexpr int HelpNameResults = 528;
constexpr int HelpNamePlaque = 529;
// The stand-in of a main window not built yet.
constexpr int PlaceholderText = 530;
constexpr int PlaceholderExit = 531;
// The about box.
constexpr int AboutLegalNotice = 532;

// Parameter sets (540-559).
constexpr int SaveSetTitle = 540;
constexpr int SaveSetFilter = 541;
constexpr int MediumTime = 542;                // the name of the time format
constexpr int OverwriteTitle = 543;
constexpr int OverwriteText1 = 544;            // "The File " + path + 545
constexpr int OverwriteText2 = 545;
constexpr int DescripCaption = 546;
constexpr int DescripPanel = 547;
constexpr int DescripOk = 548;
// A text box of several lines that a paste or a drop filled (590-592):
// title 590; 591 + the characters it holds + 592.
constexpr int TextLeftOutTitle = 590;
constexpr int TextLeftOutText1 = 591;
constexpr int TextLeftOutText2 = 592;

// Preferences window (600-699).
constexpr int PrefCaption = 600;
constexpr int PrefTitle = 601;
constexpr int PrefMachineModel = 602;
constexpr int PrefLoad = 603;
constexpr int PrefRestoreDefault = 604;
constexpr int PrefProperties = 605;
constexpr int PrefEngraverSuffix = 606;
constexpr int PrefNoValidMachine = 607;
constexpr int PrefLaserPower = 608;
constexpr int PrefWatts = 609;
constexpr int PrefMaxSpeed = 610;
constexpr int PrefInchesPerSec = 611;
constexpr int PrefTurnTime = 612;
constexpr int PrefSeconds = 613;
constexpr int PrefLensSizes = 614;
constexpr int PrefLenses = 615;
constexpr int PrefInches = 616;
constexpr int PrefAdd = 617;
constexpr int PrefDelete = 618;
constexpr int PrefAlwaysUseCheck = 619;
constexpr int PrefResolutions = 620;
constexpr int PrefDpis = 621;
constexpr int PrefDotsPerInch = 622;
constexpr int PrefOptions = 623;
constexpr int PrefSimulated = 624;
constexpr int PrefEstimates = 625;
constexpr int PrefMaximizePower = 626;
constexpr int PrefMaximizeSpeed = 627;
constexpr int PrefMinimizeMessages = 628;
constexpr int PrefOk = 629;
constexpr int PrefCancel = 630;
constexpr int MsgLoadNoMachineText = 631;
constexpr int MsgNoMachineSelectedTitle = 632;
constexpr int FontArial = 633;
constexpr int MsgRestoreNoMachineText = 634;
constexpr int MediumDate = 635;                // the name of the date format
constexpr int MsgTenDpisText = 636;
constexpr int MsgTenDpisTitle = 637;
constexpr int MsgInvalidDpiText = 638;
constexpr int MsgInvalidDpiTitle = 639;
constexpr int MsgSimilarDpiText = 640;
constexpr int MsgSimilarDpiTitle = 641;
constexpr int MsgQuestionableDpiText = 642;
constexpr int MsgQuestionableDpiTitle = 643;
constexpr int MsgFiveLensesText = 644;
constexpr int MsgFiveLensesTitle = 645;
constexpr int MsgInvalidSpotText = 646;
constexpr int MsgInvalidSpotTitle = 647;
constexpr int MsgCancelNoEngraverText = 648;
constexpr int MsgCancelNoEngraverTitle = 649;
constexpr int MsgOkNoMachineText = 650;
constexpr int MsgOkNoMachineTitle = 651;
constexpr int MsgPowerText = 652;
constexpr int MsgPowerTitle = 653;
constexpr int MsgSpeedText = 654;
constexpr int MsgSpeedTitle = 655;
constexpr int MsgTurnText = 656;
constexpr int MsgTurnTitle = 657;
constexpr int MsgLensCountText = 658;
constexpr int MsgLensCountTitle = 659;
constexpr int MsgDpiCountText = 660;
constexpr int MsgDpiCountTitle = 661;
constexpr int MsgDefaultLensText = 662;
constexpr int MsgDefaultLensTitle = 663;
constexpr int MsgDefaultDpiText = 664;
constexpr int MsgDefaultDpiTitle = 665;
constexpr int MsgInconsistentTitle = 666;
constexpr int MsgInconsistent1 = 667;          // 667 " 668|669 " 670 " 671 " 672
constexpr int MsgInconsistentLens = 668;
constexpr int MsgInconsistentDpi = 669;
constexpr int MsgInconsistent3 = 670;
constexpr int MsgInconsistentAlwaysUse = 671;
constexpr int MsgInconsistent5 = 672;

// First-run machine window (700-719).
constexpr int WelcomeCaption = 700;
constexpr int WelcomeSelectMachine = 701;
constexpr int WelcomeEnterPower = 702;

// Image resolution dialog (740-759).
constexpr int DpiCaption = 740;
constexpr int DpiStep1 = 741;
constexpr int DpiOkWord = 742;
constexpr int DpiValidValues = 743;
constexpr int DpiOr = 744;
constexpr int DpiStep2 = 745;
constexpr int DpiCloseWord = 746;
constexpr int DpiUnit = 747;
constexpr int DpiSizeIntro = 748;
constexpr int DpiWide = 749;
constexpr int DpiHigh = 750;
constexpr int DpiInvalidTitle = 751;
constexpr int DpiChangeTitle = 752;
constexpr int DpiInvalidInform1 = 753;
constexpr int DpiInvalidInform2 = 754;
constexpr int DpiChangeInform1 = 755;
constexpr int DpiChangeInform2 = 756;
constexpr int DpiInvalidClose = 757;
constexpr int DpiChangeClose = 758;
constexpr int DpiRefusedText = 759;            // 759 + the value + 822 or 823 + 743

// Input selection and material windows (760-879).
constexpr int ImageCaption = 760;
constexpr int ImageOpen = 761;
constexpr int ImageClose = 762;
constexpr int ImageLoadParams = 763;
constexpr int ImageInfo = 764;
constexpr int ImageSelectMaterial = 765;
constexpr int ImageModifyMaterial = 766;
constexpr int ImageInteractive = 767;
constexpr int ImageAuto = 768;
constexpr int ImageExit = 769;
constexpr int OpenImageTitle = 770;
constexpr int OpenImageFilter = 771;
constexpr int OpenParamsTitle = 772;
constexpr int OpenParamsFilter = 773;
constexpr int WrongTypeText = 774;
constexpr int WrongTypeTitle = 775;
constexpr int DiskText1 = 776;
constexpr int DiskText2 = 777;
constexpr int DiskTitle = 778;
constexpr int NoMaterialText = 779;
constexpr int NoMaterialTitle = 780;
constexpr int NeedSpecificText = 781;
constexpr int NeedSpecificTitle = 782;
constexpr int NeedSpecificMaterial = 783;
constexpr int ReminderTitle1 = 784;
constexpr int ReminderAlwaysUse = 785;
constexpr int ReminderTitle2 = 786;
constexpr int ReminderHead = 787;
constexpr int ReminderInstructed = 788;
constexpr int ReminderRule = 789;
constexpr int ReminderLens = 790;
constexpr int ReminderInches = 791;
constexpr int ReminderDpi = 792;
constexpr int ReminderDpiUnit = 793;
constexpr int ReminderChange = 794;
constexpr int ReminderPreferences = 795;
constexpr int ReminderFileMenu = 796;
constexpr int HideToolBar = 797;
constexpr int ShowToolBar = 798;
constexpr int MatOk = 799;
constexpr int MatCancel = 800;
constexpr int FolderText1 = 801;
constexpr int FolderText2 = 802;
constexpr int FolderTitle = 803;
constexpr int MissingImageText1 = 804;         // 804 + path + 805
constexpr int MissingImageText2 = 805;
constexpr int MissingImageTitle = 806;
constexpr int CompressedText = 807;            // a grey 8-bit BMP with compressed rows
constexpr int MaterialCaption = 810;
constexpr int MaterialReselect = 811;
constexpr int MaterialExit = 812;
constexpr int MaterialSelectTitle = 813;
constexpr int MaterialModifyTitle = 814;
constexpr int MaterialAdjustFrame = 815;
constexpr int MaterialBrightness = 816;
constexpr int MaterialContrast = 817;
constexpr int MaterialRedTint = 818;
constexpr int MaterialGreenTint = 819;
constexpr int MaterialBlueTint = 820;
constexpr int MaterialReset = 821;

// Image resolution dialog, continued (822-823): why a value is refused.
constexpr int DpiOutOfRange = 822;
constexpr int DpiNotWhole = 823;

// Interactive process window (1100-1199): its frame, menus, commands and
// the captions start-up sets on the panels' controls (ProcX is also the
// focus X label).
constexpr int ProcCaption = 1100;
constexpr int ProcMenuFile = 1101;
constexpr int ProcMenuLoadParams = 1102;
constexpr int ProcMenuLastParams = 1103;
constexpr int ProcMenuSavedParams = 1104;
constexpr int ProcMenuSaveParams = 1105;
constexpr int ProcMenuExit = 1106;
constexpr int ProcMenuOptions = 1107;
constexpr int ProcMenuSynch = 1108;
constexpr int ProcMenuBigPics = 1109;
constexpr int ProcMenuProceed = 1110;
constexpr int ProcMenuRestore = 1111;
constexpr int ProcMenuHelp = 1112;
constexpr int ProcImageIn = 1113;
constexpr int ProcImageOut = 1114;
constexpr int ProcImageInSmall = 1115;
constexpr int ProcImageOutSmall = 1116;
constexpr int ProcSynch = 1117;
constexpr int ProcLegendOff = 1118;
constexpr int ProcLegendOn = 1119;
constexpr int ProcStage1 = 1120;
constexpr int ProcStage2 = 1121;
constexpr int ProcStage3 = 1122;
constexpr int ProcStage4 = 1123;
constexpr int ProcStage5 = 1124;
constexpr int ProcStage6 = 1125;
constexpr int ProcStage7 = 1126;
constexpr int ProcStageOff = 1127;
constexpr int ProcMachine = 1128;
constexpr int ProcLaserPower = 1129;
constexpr int ProcWatts = 1130;
constexpr int ProcLensSpotSize = 1131;
constexpr int ProcInches = 1132;
constexpr int ProcLoadParams = 1133;
constexpr int ProcRestore = 1134;
constexpr int ProcSaveParams = 1135;
constexpr int ProcBigImages = 1136;
constexpr int ProcHighQuality = 1137;
constexpr int ProcProceed = 1138;
constexpr int ProcExit = 1139;
constexpr int ProcInfo = 1140;
constexpr int ProcNpix = 1141;
constexpr int ProcNlines = 1142;
constexpr int ProcImageDpi = 1143;
constexpr int ProcX = 1144;
constexpr int ProcHideInfo = 1145;
constexpr int ProcPanel1 = 1146;
constexpr int ProcPanel2 = 1147;
constexpr int ProcPanel3 = 1148;
constexpr int ProcPanel4 = 1149;
constexpr int ProcPanel5 = 1150;
constexpr int ProcAutoGray = 1151;
constexpr int ProcBlack = 1152;
constexpr int ProcWhite = 1153;
constexpr int ProcGamma = 1154;
constexpr int ProcOn = 1155;
constexpr int ProcHistEqOff = 1156;
constexpr int ProcHistEqOn = 1157;
constexpr int ProcRawHist = 1158;
constexpr int ProcEqHist = 1159;
constexpr int ProcExtent = 1160;
constexpr int ProcStrength = 1161;
constexpr int ProcDiffusion = 1162;
constexpr int ProcPatternDither = 1163;
constexpr int ProcDpi = 1164;
constexpr int ProcAngle = 1165;
constexpr int ProcEDDensity = 1166;
constexpr int ProcNoiseGain = 1167;
constexpr int ProcDarker = 1168;
constexpr int ProcLighter = 1169;
constexpr int ProcBlackWidth = 1170;
constexpr int ProcGrayWidth = 1171;
constexpr int ProcPattern1 = 1172;
constexpr int ProcPattern2 = 1173;
constexpr int ProcPattern3 = 1174;
constexpr int ProcPattern4 = 1175;
constexpr int ProcPattern5 = 1176;
constexpr int ProcScreenPercent = 1177;
constexpr int ProcThreshLevel = 1178;
constexpr int ProcImage = 1179;
constexpr int ProcScreenWord = 1180;
constexpr int ProcPolarity = 1181;
constexpr int ProcPos = 1182;
constexpr int ProcNeg = 1183;
constexpr int ProcMirror = 1184;
constexpr int ProcMirrorOff = 1185;
constexpr int ProcMirrorOn = 1186;
constexpr int ProcPower = 1187;
constexpr int ProcSpeed = 1188;
constexpr int ProcDPI = 1189;
constexpr int ProcLens = 1190;
constexpr int ProcFocus = 1191;
constexpr int ProcFocusY = 1192;
constexpr int ProcFocusSynch = 1193;
constexpr int ProcShowSpot = 1194;
constexpr int ProcGrayLabel = 1195;
constexpr int ProcNoLensText = 1198;
constexpr int ProcNoLensTitle = 1199;

// Process window: stage strip, bars, histogram (1200-1207).
constexpr int ProcStageOn = 1200;              // "ON" (ProcStageOff is "OFF")
constexpr int ProcSimulationRefused = 1201;
constexpr int ProcSimulationRefusedTitle = 1202;
constexpr int ProcZeroPercent = 1203;          // bar ends "0%", "100%", "-100%"
constexpr int ProcFullPercent = 1204;
constexpr int ProcMinusFullPercent = 1205;

// Texts the report and the report window read by number.
constexpr int ReportMeasureText = 880;         // "W"
constexpr int ReportFontName = 899;            // "Arial"
constexpr int FiveBlanks = 900;
constexpr int TwoBlanks = 901;
constexpr int ReportWindowCaption = 944;
constexpr int ReportInputsTitle = 948;
constexpr int ReportTitle = 949;
constexpr int OffText = 1231;
constexpr int OnText = 1232;

// Printing a picture (1040-1059).
constexpr int PrintCaption = 1040;
constexpr int PrintSpecifications = 1041;
constexpr int PrintFitToPage = 1042;
constexpr int PrintActualSize = 1043;
constexpr int PrintOk = 1044;
constexpr int PrintCancel = 1045;
constexpr int PrintNotSaved = 1046;            // the file line of an image not saved
constexpr int PrintCreatedFrom = 1047;         // footer prefix before the input's path
constexpr int PrintFailedText = 1048;
constexpr int PrintFailedTitle = 1049;

// The information report's labels, in the order of the report (950-1031).
constexpr int RptFirst = 950;
constexpr int RptSessionDuration = 950;
constexpr int RptVersionDate = 951;
constexpr int RptInputImage = 952;
constexpr int RptImagePath = 953;
constexpr int RptPixels = 954;
constexpr int RptDpi = 955;
constexpr int RptBitsPerPixel = 956;
constexpr int RptLines = 957;
constexpr int RptImageSize = 958;
constexpr int RptInchesBy = 959;
constexpr int RptInches = 960;
constexpr int RptFileSize = 961;
constexpr int RptMBytes = 962;
constexpr int RptProcessParameters = 963;
constexpr int RptMaterialType = 964;
constexpr int RptEngravingMaterial = 965;
constexpr int RptParamSet = 966;
constexpr int RptPath = 967;
constexpr int RptGrayAdjust = 968;
constexpr int RptEdgeEnhance = 969;
constexpr int RptScreen = 970;
constexpr int RptBlack = 971;
constexpr int RptWhite = 972;
constexpr int RptGamma = 973;
constexpr int RptBlackDependent = 974;
constexpr int RptWhiteDependent = 975;
constexpr int RptHistEq = 976;
constexpr int RptExtent = 977;
constexpr int RptPercent = 978;
constexpr int RptStrength = 979;
constexpr int RptDiffusionOn = 980;
constexpr int RptEdDensity = 981;
constexpr int RptNoiseGain = 982;
constexpr int RptPatternOn = 983;
constexpr int RptPattern = 984;
constexpr int RptPatternDpi = 985;
constexpr int RptAngle = 986;
constexpr int RptBlackWidth = 987;
constexpr int RptWhiteWidth = 988;
constexpr int RptMixOn = 989;
constexpr int RptSimulation = 990;
constexpr int RptSimulationCont = 991;
constexpr int RptScreenWeight = 992;
constexpr int RptImageWeight = 993;
constexpr int RptThreshold = 994;
constexpr int RptThreshValue = 995;
constexpr int RptPower = 996;
constexpr int RptSpeed = 997;
constexpr int RptFocusX = 998;
constexpr int RptFocusY = 999;
constexpr int RptPolarity = 1000;
constexpr int RptNegative = 1001;
constexpr int RptPositive = 1002;
constexpr int RptMirrored = 1003;
constexpr int RptYes = 1004;
constexpr int RptNo = 1005;
constexpr int RptLaserEngraver = 1006;
constexpr int RptLaserPower = 1007;
constexpr int RptWatts = 1008;
constexpr int RptLens = 1009;
constexpr int RptLensInches = 1010;
constexpr int RptEngraverDpi = 1011;
constexpr int RptDotsPerInch = 1012;
constexpr int RptMaxSpeed = 1013;
constexpr int RptInchesPerSec = 1014;
constexpr int RptActualSpeed = 1015;
constexpr int RptTurnTime = 1016;
constexpr int RptSecPerTurn = 1017;
constexpr int RptProcessResults = 1018;
constexpr int RptEngravedImage = 1019;
constexpr int RptTimes = 1020;
constexpr int RptBits = 1021;
constexpr int RptUnsaved = 1022;
constexpr int RptSimulationImage = 1023;
constexpr int RptHorizTime = 1024;
constexpr int RptMin = 1025;
constexpr int RptSec = 1026;
constexpr int RptNotCalculated = 1027;
constexpr int RptProcessTime = 1028;
constexpr int RptVertTime = 1029;
constexpr int RptComments = 1030;
constexpr int RptNotEstimated = 1031;
// The words of a duration (1215-1222).
constexpr int DurUnknown = 1215;
constexpr int DurHour = 1216;
constexpr int DurHours = 1217;
constexpr int DurMin = 1218;
constexpr int DurMins = 1219;
constexpr int DurSec = 1220;
constexpr int DurSecs = 1221;
constexpr int DurUnderSecond = 1222;        // a timed run shorter than half a second
// The report window (945-947; 944 above).
constexpr int ReportCommentsLabel = 945;
constexpr int ReportPrintCommand = 946;
constexpr int ReportCloseCommand = 947;

}  // namespace Nv2Ids

// Fills the program's string table (once; later calls do nothing).
void Nv2AddProgramStrings();

// A text of the program's table (empty when it has none).
std::string Nv2Text(int id);
