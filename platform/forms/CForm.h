// A window of the version-2 program: built from its layout table, fitted to
// the screen, closed only by the program's own code.
//
// Loading: constructing a form makes its controls and adds it to the
// program's collection of loaded forms (Forms(), in load order). Show,
// ShowModal (returns when the form is hidden or unloaded), Hide, Unload.
// Unload runs the form's Unloading signal (its unload handler, which may
// unload other forms), takes it out of the collection, hides it and
// deletes it once control is back in the event loop. UnloadAllForms unloads
// every form in bounded passes, also when unloading one unloads others.
//
// Closing: a close that does not come from Unload (the close box, the
// window manager, the end of the session) is refused and runs the form's
// exit routine (SetExitRoutine; otherwise the program-wide one of
// SetDefaultExitRoutine) right after the refused close; the form stays.
//
// Geometry: the form's place and outer size, and every control's place and
// size, are twips (Left, Top, Width, Height of TwipsRect); the inner area
// is the form's surface (Surface(), a CPictureBox the form draws on, with
// the form's scale). FitFormToScreen applies PlanFit to the form and its
// controls for the current screen facts.
//
// Controls are found by name and, for members of control arrays, index;
// LoadControl adds a member cloned from the array's first member.
// Captions with a text id come from the text source (the string table).
//
// Context help: every control carries the help number of its layout row;
// HelpNumberFor resolves what a help drop on a widget shows (see
// CFormControlSpec); the F1 key shows the help of the control that has the
// keyboard focus in the window (the window's when it has none), beside it.
#pragma once

#include "CFormLayout.h"
#include "ScreenFit.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CPictureBox;
class QMenu;
class QMenuBar;
class QAction;

class CForm : public QWidget {
    Q_OBJECT
public:
    explicit CForm(const CFormSpec& spec, std::span<const CFormControlSpec> controls = {});
    ~CForm() override;

    const std::string& Name() const { return m_name; }

    // Controls.
    QWidget* Control(std::string_view name, int index = -1) const;
    template <class T>
    T* Ctl(std::string_view name, int index = -1) const
    {
        return qobject_cast<T*>(Control(name, index));
    }
    // Indexes of the members of a control array, ascending.
    std::vector<int> Indexes(std::string_view name) const;
    // Every control in the order of the form's control collection.
    std::vector<QWidget*> Controls() const;
    // Makes one control at run time (appended to the collection).
    QWidget* AddControl(const CFormControlSpec& spec);
    // A new member of a control array, cloned from its lowest member: same
    // kind, container, place, size, font and colours, hidden. Returns the
    // existing member when the index is taken, nullptr without an array.
    QWidget* LoadControl(std::string_view name, int index);
    void UnloadControl(std::string_view name, int index);

    // A control's name, index (-1 when none), kind and layout help.
    static std::string ControlName(const QWidget* control);
    static int ControlIndex(const QWidget* control);
    static bool IsControl(const QWidget* control);
    static FormCtl ControlKind(const QWidget* control);

    // Places and sizes in twips within the container.
    static CFitRect TwipsRect(const QWidget* control);
    static void SetTwipsRect(QWidget* control, const CFitRect& r);
    static void Move(QWidget* control, double left, double top, double width = -1, double height = -1);
    // A control's font by its design name and size (points).
    static void SetControlFont(QWidget* control, const std::string& name, double size, bool bold);
    static std::string ControlFontName(const QWidget* control);
    static double ControlFontSize(const QWidget* control);

    // The form.
    CPictureBox& Surface() const { return *m_surface; }
    QString Caption() const;
    void SetCaption(const QString& caption);
    CFitRect OuterRect() const { return m_outer; }
    void SetOuterRect(const CFitRect& r);
    // The inner area in twips.
    double ScaleWidthTwips() const;
    double ScaleHeightTwips() const;
    bool IsMinimized() const { return isMinimized(); }

    // Screen fitting: without a design size the form's place and size are
    // scaled; with one the form takes it (unless keepSize) and is centred
    // or has its place scaled.
    void FitFormToScreen();
    void FitFormToScreen(float designWidth, float designHeight, bool keepSize = false, bool centre = false);
    // The request FitFormToScreen hands to PlanFit (for checks).
    CFitRequest FitRequest(bool hasDesign, float designWidth, float designHeight, bool keepSize,
                           bool centre) const;

    // Showing and unloading.
    void Show();
    void ShowModal();
    void Hide();
    void Unload();
    bool IsLoaded() const { return m_loaded; }
    static std::vector<CForm*> Forms();
    static void UnloadAllForms();

    // What a close by the user runs, once the refused close has returned;
    // it is dropped when the form is deleted before then.
    void SetExitRoutine(std::function<void()> routine) { m_exitRoutine = std::move(routine); }
    static void SetDefaultExitRoutine(std::function<void()> routine);

    // Whether the free-space figure may go into the caption (not for the
    // start, splash, about and first-run windows).
    bool ShowsDiskSpace() const { return m_showsDiskSpace; }
    void SetShowsDiskSpace(bool shows) { m_showsDiskSpace = shows; }

    // Help.
    int HelpNumber() const { return m_help; }
    void SetHelpNumber(int number) { m_help = number; }
    static void SetControlHelp(QWidget* control, int help, const char* helpFrom = nullptr, int helpFromIndex = -1);
    // What a help drop on the widget shows: the number, or nothing for a
    // control that does not answer (or a widget outside every form).
    static std::optional<int> HelpNumberFor(QWidget* widget);
    static CForm* FormOf(QWidget* widget);

    // Menus: a menu of the menu bar (parent nullptr) or a submenu, and its
    // items ("-" makes a separator); items of menu arrays carry an index.
    QMenuBar* MenuBar() const { return m_menuBar; }
    QMenu* AddMenu(QMenu* parent, const std::string& name, const QString& caption);
    QAction* AddMenuItem(QMenu* menu, const std::string& name, const QString& caption, int index = -1);
    QMenu* Menu(std::string_view name) const;
    QAction* MenuItem(std::string_view name, int index = -1) const;

    // Texts by number for captions with a text id: the program's string
    // table (CStringTable::App()) unless a source is set (an empty one
    // restores the table).
    static void SetTextSource(std::function<std::string(int)> source);
    static QString Text(int id);

signals:
    void Unloading();
    void Unloaded();
    void Hidden();
    void Activated();        // the form became the active window
    void Resized();          // the inner area changed its size
    void MenuClick(const QString& name, int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* CreateControl(const CFormControlSpec& spec, QWidget* container);
    CFormControlSpec OwnSpec(const CFormControlSpec& spec);
    void ApplyOuter();
    void ApplyPlan(const CFitPlan& plan);
    QSize FramePixels() const;

    std::string m_name;
    CFormSpec m_spec;
    CPictureBox* m_surface = nullptr;
    QMenuBar* m_menuBar = nullptr;
    CFitRect m_outer;
    int m_help = 0;
    bool m_loaded = true;
    bool m_unloadByCode = false;
    bool m_showsDiskSpace = true;
    std::function<void()> m_exitRoutine;
    std::vector<QPointer<QWidget>> m_order;
    std::map<std::pair<std::string, int>, QPointer<QWidget>> m_controls;
    std::map<std::string, CFormControlSpec> m_arraySpecs;   // first row of each array
    std::list<std::string> m_specStrings;                   // texts of the rows kept above
};
