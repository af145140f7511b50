// Command ids of the main program: menus, the primary toolbar, the session
// window's small toolbar, the interactive panel and the print preview's
// toolbar. The session's command table binds them (CNVDoc), its pane layout
// shows, hides and checks the toolbar buttons, and the windows give their
// menu items, buttons and panel controls these ids.
#pragma once

namespace NvCmd {
// Toolbar buttons the session shows, hides and checks.
constexpr int InteractiveMode = 1074;       // primary toolbar check box "Interactive\r\nMode"
constexpr int SplitWindow = 1078;           // primary toolbar check box "Split\r\nWindow"
constexpr int Pane2Original = 32785;        // session toolbar, second-pane image choice
constexpr int Pane2Gray = 32786;
constexpr int Pane2Engraved = 32787;
constexpr int Pane2Simulated = 32788;
constexpr int Pane2Cycle = 32790;
constexpr int Preview = 32829;              // session toolbar "Preview"

// Commands of the application and the main window.
constexpr int OpenImage = 110;              // "Open Image...", primary toolbar "Open\r\nImage"
constexpr int SplashConfig = 32812;         // the splash timing dialog; no menu entry, key or button
constexpr int FileNew = 57600;              // "&New Session\tCtrl+N"
constexpr int FileOpen = 57601;             // "&Open Session...\tCtrl+O"
constexpr int FileClose = 57602;
constexpr int FileSave = 57603;             // Ctrl+S
constexpr int FileSaveAs = 57604;
constexpr int PrintSetup = 57606;
constexpr int RecentFileFirst = 57616;      // the recent-file entries
constexpr int RecentFileLast = 57631;
constexpr int AppExit = 57665;
constexpr int AppAbout = 57664;
constexpr int HelpTopics = 57667;           // "&Help Topics": the contents
constexpr int ContextHelp = 57669;          // Shift+F1: the topic of what the next click lands on
constexpr int HelpActive = 57670;           // F1: the topic of the active window or dialog
constexpr int WindowCascade = 57650;
constexpr int WindowTile = 57651;
constexpr int CloneActive = 32820;
constexpr int CompareVert = 32825;          // "Compare - Vert": side by side
constexpr int CompareHorz = 32826;          // "Compare - Horz": stacked
constexpr int MaximizeSession = 32845;
constexpr int CheckForUpdates = 32807;
// The main window's "System Defaults": the options of new sessions and the
// message alerts, kept in the settings.
constexpr int DefaultSelectMaterial = 32791;
constexpr int DefaultSelectMachine = 32816;
constexpr int DefaultHideLowerPanel = 32796;
constexpr int DefaultShowProgress = 32833;
constexpr int DefaultAutoPreview = 32834;
constexpr int DefaultMaximizePower = 32839;
constexpr int DefaultMaximizeSpeed = 32841;
constexpr int DefaultAlwaysSaveImage = 32854;
constexpr int AlertDpiMismatch = 32851;
constexpr int AlertSaveImage = 32848;
constexpr int AlertSelectMachine = 32849;
constexpr int AlertSessionWithoutPhoto = 32866;  // "Show 'Session Saved without Image'"
constexpr int HidePrimaryToolbar = 32863;
constexpr int HideSmallToolbar = 32865;

// Commands of the session's command table.
constexpr int FilePrint = 57607;            // "&Print...\tCtrl+P"
constexpr int FilePrintDirect = 57608;
constexpr int FilePrintPreview = 57609;     // "Print Preview...", "Display Info..."
constexpr int FileSendMail = 57612;         // "&Email Session..."
constexpr int DisplayInfo = 1077;           // primary toolbar "Display\r\nInfo"
constexpr int EngraversComments = 58119;    // print preview toolbar
constexpr int OpenLargeImage = 32886;
constexpr int ProcessLargeImage = 32885;
constexpr int SelectMachine = 32774;
constexpr int SelectMaterial = 1003;
constexpr int ResizeImage = 1084;
constexpr int SaveImages = 1073;
constexpr int ExportGcode = 32890;          // File > Export > "G-code..."
constexpr int SendToLaser = 32900;          // menu "Machine" > "Send to Laser..." (main window)
constexpr int FinalProcess = 1072;
constexpr int ProcessImage = 115;           // "Process Image and Return to \"Auto Process\" Mode"
constexpr int InteractiveModeMenu = 32883;  // menu "Interactive Mode" (checked)
constexpr int ZoomToFit = 1076;
constexpr int PreviewButton = 1002;         // interactive panel "Preview"
constexpr int ImportParameters = 1000;
constexpr int ExportParameters = 1001;
constexpr int HideLowerPanel = 32798;
constexpr int HideLowerPanelButton = 32830;
constexpr int ImageInfo = 32800;
constexpr int ParameterInfo = 32814;
constexpr int AutoPreview = 32835;
constexpr int ShowProgressBar = 32836;
constexpr int MaximizePower = 32842;
constexpr int MaximizeSpeed = 32843;
constexpr int SaveImageWithSession = 32856;
constexpr int Pane1Original = 32780;        // F6 .. F9
constexpr int Pane1Gray = 32781;
constexpr int Pane1Engraved = 32782;
constexpr int Pane1Simulated = 32783;
constexpr int Pane1Cycle = 32789;

// Controls of the interactive parameter panel that session commands set.
constexpr int PanelAutoPreview = 1005;      // check box "Auto Preview"
constexpr int PanelShowProgress = 1007;     // check box "Progress On"
constexpr int PanelPower = 1023;            // radio button "Power"
constexpr int PanelSpeed = 1024;            // radio button "Speed"
}  // namespace NvCmd
