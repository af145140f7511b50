/*
 * Builds a top-level window from a table of specs, places its controls by rectangles kept in
 * twips, and carries it from showing to unloading. AddControl finds each control's container and
 * records the widget by name and index and in order of creation; kind, rectangle, font and help
 * stay as properties on the widget, so static methods can read them from a bare QWidget. Fitting
 * runs from FitRequest through PlanFit to ApplyPlan, which pair controls by their place in that
 * order. The list of forms, the default exit routine and the text source are shared by all forms.
 * A user's close is refused and becomes a call of the exit routine; Unload removes a form.
 */
#include "CForm.h"

#include "CFormLabel.h"
#include "CFormScrollBar.h"
#include "CHelpService.h"
#include "CImageBox.h"
#include "CPictureBox.h"
#include "CSSCheck.h"
#include "CSSCommand.h"
#include "CSSFrame.h"
#include "CSSOption.h"
#include "CSSPanel.h"
#include "CStringTable.h"
#include "CTextBox.h"
#include "FormsScreen.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Names of the dynamic properties that travel with a widget. kKind doubles as the mark that a
// widget is a form control at all (see IsControl), and kIndex is also set on menu actions, where
// MenuItem reads it.
const char* const kKind = "nvKind";
const char* const kIndex = "nvIndex";
const char* const kTwips = "nvTwips";
const char* const kHelp = "nvHelp";
const char* const kHelpFrom = "nvHelpFrom";
const char* const kHelpFromIndex = "nvHelpFromIndex";
const char* const kFontName = "nvFontName";
const char* const kFontSize = "nvFontSize";

// A static inside a function is made on the first call, so the list is ready however early a form
// is built. Its QPointer entries turn null when a form is destroyed, and readers skip those.
std::vector<QPointer<CForm>>& Registry()
{
    static std::vector<QPointer<CForm>> forms;
    return forms;
}

std::function<void()>& DefaultExit()
{
    static std::function<void()> routine;
    return routine;
}

// Holds no function until SetTextSource is called; Text uses the application's string table in
// that case.
std::function<std::string(int)>& TextSource()
{
    static std::function<std::string(int)> source;
    return source;
}

// The kinds ruled out here get no font in CreateControl, none copied in LoadControl and none from
// a fit.
bool HasFont(FormCtl k)
{
    return k != FormCtl::Image && k != FormCtl::HScrollBar && k != FormCtl::VScrollBar && k != FormCtl::Line;
}

// Plain Command and Frame count as Other although CreateControl builds them from the same widget
// classes as their 3D kinds, so the kind property decides here and not the class.
FitKind FitKindOf(FormCtl k)
{
    switch (k) {
    case FormCtl::Panel3D: return FitKind::Panel3D;
    case FormCtl::Command3D: return FitKind::Command3D;
    case FormCtl::Frame3D: return FitKind::Frame3D;
    case FormCtl::ComboBox: return FitKind::ComboBox;
    default: return FitKind::Other;
    }
}

// The origin of a container's children in its own pixels: inside the
// border of a picture box, the top-left corner elsewhere.
QPoint ContainerOrigin(const QWidget* container)
{
    if (const auto* pic = qobject_cast<const CPictureBox*>(container)) return pic->contentsRect().topLeft();
    return QPoint(0, 0);
}

// Turns a twips rectangle into pixel geometry inside the container. Position and size are
// converted separately, and a negative size becomes 0. At 15 twips to a pixel, left 150 and width
// 300 in a container whose origin is (2, 2) give x 12 and width 20. A line is handed its four
// values unconverted.
void ApplyPixels(QWidget* w, const CFitRect& r)
{
    if (auto* line = qobject_cast<CLineControl*>(w)) {
        line->SetEnds(r.left, r.top, r.width, r.height);
        return;
    }
    const QPoint o = ContainerOrigin(w->parentWidget());
    const int x = TwipsToPixelsX(r.left), y = TwipsToPixelsY(r.top);
    const int w1 = std::max(0, TwipsToPixelsX(r.width)), h1 = std::max(0, TwipsToPixelsY(r.height));
    w->setGeometry(o.x() + x, o.y() + y, w1, h1);
}

// Applies the spec's colours, where kColorDefault means none was given. Panels, buttons, checks,
// options and frames then take black on the form's background; a picture box turns light grey;
// labels keep their own background, and text boxes and lines keep what they have. Kinds not tested
// here, such as list and combo boxes, are left alone.
void SetColors(QWidget* w, std::uint32_t fore, std::uint32_t back, const QColor& formBack)
{
    const bool hasFore = fore != kColorDefault, hasBack = back != kColorDefault;
    const QColor f = hasFore ? FormsColor(fore) : QColor(Qt::black);
    const QColor b = hasBack ? FormsColor(back) : formBack;
    if (auto* p = qobject_cast<CSSPanel*>(w)) {
        p->SetBackColor(b);
        p->SetForeColor(f);
    } else if (auto* c = qobject_cast<CSSCommand*>(w)) {
        c->SetBackColor(b);
        c->SetForeColor(f);
    } else if (auto* k = qobject_cast<CSSCheck*>(w)) {
        k->SetBackColor(b);
        k->SetForeColor(f);
    } else if (auto* o = qobject_cast<CSSOption*>(w)) {
        o->SetBackColor(b);
        o->SetForeColor(f);
    } else if (auto* fr = qobject_cast<CSSFrame*>(w)) {
        fr->SetBackColor(b);
        fr->SetForeColor(f);
    } else if (auto* l = qobject_cast<CFormLabel*>(w)) {
        l->SetForeColor(f);
        if (hasBack) l->SetBackColor(b);
    } else if (auto* t = qobject_cast<CTextBox*>(w)) {
        if (hasFore) t->SetForeColor(f);
        if (hasBack) t->SetBackColor(b);
    } else if (auto* m = qobject_cast<CMultiLineText*>(w)) {
        if (hasFore) m->SetForeColor(f);
        if (hasBack) m->SetBackColor(b);
    } else if (auto* pic = qobject_cast<CPictureBox*>(w)) {
        pic->SetBackColor(hasBack ? b : QColor(0xC0, 0xC0, 0xC0));
        pic->SetForeColor(f);
    } else if (auto* line = qobject_cast<CLineControl*>(w)) {
        if (hasFore) line->SetColor(f);
    }
}

// Puts the text where each class shows it: caption, field content or edit text. A combo box that
// is not editable and the classes not listed ignore it.
void SetCaptionOf(QWidget* w, const QString& text)
{
    if (auto* p = qobject_cast<CSSPanel*>(w)) p->SetCaption(text);
    else if (auto* c = qobject_cast<CSSCommand*>(w)) c->SetCaption(text);
    else if (auto* k = qobject_cast<CSSCheck*>(w)) k->SetCaption(text);
    else if (auto* o = qobject_cast<CSSOption*>(w)) o->SetCaption(text);
    else if (auto* f = qobject_cast<CSSFrame*>(w)) f->SetCaption(text);
    else if (auto* l = qobject_cast<CFormLabel*>(w)) l->SetCaption(text);
    else if (auto* t = qobject_cast<CTextBox*>(w)) t->setText(text);
    else if (auto* m = qobject_cast<CMultiLineText*>(w)) m->setPlainText(text);
    else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        if (cb->isEditable()) cb->setEditText(text);
    }
}

}  // namespace

// Sets up the window in a fixed order: the surface must exist before ApplyOuter lays it out and
// before AddControl uses it as the default container, and the menu bar before ApplyOuter asks for
// its height.
CForm::CForm(const CFormSpec& spec, std::span<const CFormControlSpec> controls)
    : QWidget(nullptr, Qt::Window)
{
    // The copy is shallow: CreateControl reads m_spec.fontName for controls added later, so that
    // string must live as long as the form. Control specs are treated differently, see OwnSpec.
    m_spec = spec;
    m_name = spec.name ? spec.name : "";
    m_help = spec.help;
    setObjectName(QString::fromStdString(m_name));
    // Closing must not delete the form; Unload does that through deleteLater.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint;
    // Replaces the flags rather than adding to them, which drops the title hint. The button flags
    // below are still added if the spec asks for them.
    if (spec.border == FormBorder::None) flags = Qt::Window | Qt::FramelessWindowHint;
    if (spec.controlBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (spec.minButton) flags |= Qt::WindowMinimizeButtonHint;
    if (spec.maxButton) flags |= Qt::WindowMaximizeButtonHint;
    if (spec.border == FormBorder::FixedDialog) flags |= Qt::Dialog;
    setWindowFlags(flags);

    m_surface = new CPictureBox(this);
    m_surface->setObjectName(QStringLiteral("nvFormSurface"));
    m_surface->SetBackColor(FormsColor(spec.backColor));
    m_surface->SetForeColor(FormsColor(spec.foreColor));
    m_surface->SetKeep(spec.keep);
    m_surface->SetFontName(spec.fontName ? spec.fontName : "MS Sans Serif");
    m_surface->SetFontSize(spec.fontSize);
    m_surface->SetFontBold(spec.bold);
    setFont(FormsFont(spec.fontName ? spec.fontName : "MS Sans Serif", spec.fontSize, spec.bold));
    if (spec.menuBar) {
        m_menuBar = new QMenuBar(this);
        m_menuBar->setNativeMenuBar(false);
        m_menuBar->setFont(QApplication::font());   // menus keep the desktop's font
    }
    // A caption number wins over a literal caption.
    if (spec.captionId > 0) SetCaption(Text(spec.captionId));
    else if (spec.caption) SetCaption(QString::fromUtf8(spec.caption));

    // The spec gives the size of the drawing area, while m_outer includes the frame. With 15 twips
    // to a pixel and no menu bar, a width of 3000 becomes 3000 + 8 x 15 = 3120, and ApplyOuter
    // takes the 8 pixels off again to reach 200.
    const QSize frame = FramePixels();
    m_outer.left = spec.left;
    m_outer.top = spec.top;
    m_outer.width = spec.width + static_cast<float>(PixelsToTwipsX(frame.width()));
    m_outer.height = spec.height + static_cast<float>(PixelsToTwipsY(frame.height()));
    ApplyOuter();

    // A container must come before its children in the table: AddControl looks the parent up among
    // the controls made so far and falls back to the surface.
    for (const CFormControlSpec& c : controls) AddControl(c);
    Registry().push_back(this);
}

CForm::~CForm()
{
    auto& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(), [this](const QPointer<CForm>& f) { return f.isNull() || f == this; }),
            r.end());
}

QSize CForm::FramePixels() const
{
    // The window frame that the outer size includes: borders and title bar,
    // and the menu bar when there is one.
    if (m_spec.border == FormBorder::None) return QSize(0, 0);
    // Fixed allowances, not measured from the window system. The constructor adds them and
    // ApplyOuter subtracts them, so both must use this one method for the drawing area to keep its
    // design size.
    return QSize(8, m_spec.menuBar ? 46 : 27);
}

// Turns m_outer into the real window: the frame comes off, at least one pixel stays each way, and
// the menu bar's actual height is added on top. The drawing area therefore keeps its size whatever
// height the bar has.
void CForm::ApplyOuter()
{
    const QSize frame = FramePixels();
    const int w = std::max(1, TwipsToPixelsX(m_outer.width) - frame.width());
    const int h = std::max(1, TwipsToPixelsY(m_outer.height) - frame.height());
    const int menuH = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    if (m_spec.border == FormBorder::Sizable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(w, h + menuH);
    } else {
        setFixedSize(w, h + menuH);
    }
    move(TwipsToPixelsX(m_outer.left), TwipsToPixelsY(m_outer.top));
    if (m_menuBar) m_menuBar->setGeometry(0, 0, w, menuH);
    // Laid out here as well as in resizeEvent, because Qt holds back the resize event of a hidden
    // window until it is shown, and ScaleWidthTwips reads the surface's width before that.
    m_surface->setGeometry(0, menuH, w, h);
}

// Follows the window's real size and leaves m_outer as code last set it. Resized goes out after
// the surface has its new size, so a handler can read the scale size.
void CForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int menuH = m_menuBar ? m_menuBar->sizeHint().height() : 0;
    if (m_menuBar) m_menuBar->setGeometry(0, 0, width(), menuH);
    m_surface->setGeometry(0, menuH, width(), std::max(1, height() - menuH));
    emit Resized();
}

// Qt sends ActivationChange both on gaining and on losing activation; the test lets the gain
// through.
void CForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) emit Activated();
}

void CForm::SetOuterRect(const CFitRect& r)
{
    m_outer = r;
    ApplyOuter();
}

// Measured on the surface, so frame and menu bar are not included.
double CForm::ScaleWidthTwips() const { return PixelsToTwipsX(m_surface->width()); }
double CForm::ScaleHeightTwips() const { return PixelsToTwipsY(m_surface->height()); }

QString CForm::Caption() const { return windowTitle(); }
void CForm::SetCaption(const QString& caption) { setWindowTitle(caption); }

// Copies the spec's strings into the form, because m_arraySpecs keeps specs long after the
// caller's text may be gone. The pointers hold as long as m_specStrings does not move its elements
// when it grows. Null stays null, since later code tests for it; the name alone becomes an empty
// text.
CFormControlSpec CForm::OwnSpec(const CFormControlSpec& spec)
{
    CFormControlSpec s = spec;
    auto keep = [this](const char* text) -> const char* {
        if (!text) return nullptr;
        m_specStrings.emplace_back(text);
        return m_specStrings.back().c_str();
    };
    s.name = keep(spec.name ? spec.name : "");
    s.parent = keep(spec.parent);
    s.text = keep(spec.text);
    s.helpFrom = keep(spec.helpFrom);
    s.fontName = keep(spec.fontName);
    return s;
}

// Makes the widget for a spec as a Qt child of its container, which then owns it. The meaning of
// style depends on the kind: 1 makes a label opaque, sorts a list or stretches an image, 2 makes a
// combo box a pure list, and for a line it is the width.
QWidget* CForm::CreateControl(const CFormControlSpec& spec, QWidget* container)
{
    QWidget* w = nullptr;
    switch (spec.kind) {
    case FormCtl::Panel3D: w = new CSSPanel(container); break;
    case FormCtl::Command3D: w = new CSSCommand(container); break;
    case FormCtl::Command: {
        auto* c = new CSSCommand(container);
        c->SetBevelWidth(2);
        w = c;
        break;
    }
    case FormCtl::Check3D:
    case FormCtl::Check: w = new CSSCheck(container); break;
    case FormCtl::Option3D:
    case FormCtl::Option: w = new CSSOption(container); break;
    case FormCtl::Frame3D:
    case FormCtl::Frame: w = new CSSFrame(container); break;
    case FormCtl::Label: {
        auto* l = new CFormLabel(container);
        l->SetTransparent(spec.style != 1);
        if (spec.border == 1) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        w = l;
        break;
    }
    case FormCtl::TextBox: {
        auto* t = new CTextBox(container);
        t->SetBorder(spec.border != 0);
        w = t;
        break;
    }
    case FormCtl::MultiLineText: {
        auto* m = new CMultiLineText(container);
        if (spec.border == 0) m->setFrameStyle(QFrame::NoFrame);
        w = m;
        break;
    }
    case FormCtl::ComboBox: {
        auto* c = new QComboBox(container);
        c->setEditable(spec.style != 2);
        w = c;
        break;
    }
    case FormCtl::ListBox: {
        auto* l = new QListWidget(container);
        l->setSortingEnabled(spec.style == 1);
        w = l;
        break;
    }
    case FormCtl::PictureBox: {
        auto* p = new CPictureBox(container);
        p->SetBorder(spec.border != 0);
        w = p;
        break;
    }
    case FormCtl::Image: {
        auto* i = new CImageBox(container);
        i->SetStretch(spec.style == 1);
        w = i;
        break;
    }
    case FormCtl::HScrollBar: w = new CFormScrollBar(Qt::Horizontal, container); break;
    case FormCtl::VScrollBar: w = new CFormScrollBar(Qt::Vertical, container); break;
    case FormCtl::Line: {
        auto* l = new CLineControl(container);
        l->SetLineWidth(spec.style > 0 ? spec.style : 1);
        w = l;
        break;
    }
    }
    w->setObjectName(QString::fromUtf8(spec.name));
    w->setProperty(kKind, static_cast<int>(spec.kind));
    w->setProperty(kIndex, spec.index);
    SetControlHelp(w, spec.help, spec.helpFrom, spec.helpFromIndex);

    if (HasFont(spec.kind)) {
        // Each font value falls back on its own: no name, a size of 0 or less, or a negative bold
        // takes the form's value. So bold -1 follows the form, 0 is plain and 1 is bold.
        const std::string fontName = spec.fontName ? spec.fontName : (m_spec.fontName ? m_spec.fontName : "MS Sans Serif");
        const double size = spec.fontSize > 0 ? spec.fontSize : m_spec.fontSize;
        const bool bold = spec.bold < 0 ? m_spec.bold : spec.bold != 0;
        SetControlFont(w, fontName, size, bold);
        // A picture box draws text with the drawing surface's own font, which is separate from the
        // widget font set above, so it needs both.
        if (auto* pic = qobject_cast<CPictureBox*>(w)) {
            pic->SetFontName(fontName);
            pic->SetFontSize(size);
            pic->SetFontBold(bold);
        }
    }
    SetColors(w, spec.foreColor, spec.backColor, FormsColor(m_spec.backColor));
    // A negative alignment leaves the class's default in place.
    if (spec.alignment >= 0) {
        if (auto* p = qobject_cast<CSSPanel*>(w)) p->SetAlignment(spec.alignment);
        else if (auto* l = qobject_cast<CFormLabel*>(w)) l->SetAlignment(spec.alignment);
        else if (auto* t = qobject_cast<CTextBox*>(w)) t->SetAlignment(spec.alignment);
        else if (auto* k = qobject_cast<CSSCheck*>(w)) k->SetAlignment(spec.alignment);
        else if (auto* o = qobject_cast<CSSOption*>(w)) o->SetAlignment(spec.alignment);
    }
    QString caption;
    // A text number wins over literal text, as with the form's caption.
    if (spec.textId > 0) caption = Text(spec.textId);
    else if (spec.text) caption = QString::fromUtf8(spec.text);
    if (!caption.isEmpty()) SetCaptionOf(w, caption);

    SetTwipsRect(w, CFitRect{spec.left, spec.top, spec.width, spec.height});
    w->setEnabled(spec.enabled);
    w->setVisible(spec.visible);
    return w;
}

// Creates a control and enters it in the three records: m_order for walks in creation order,
// m_controls for lookup, and m_arraySpecs as the pattern for LoadControl.
QWidget* CForm::AddControl(const CFormControlSpec& rawSpec)
{
    const CFormControlSpec spec = OwnSpec(rawSpec);
    QWidget* container = m_surface;
    if (spec.parent) {
        QWidget* p = Control(spec.parent, spec.parentIndex);
        if (p) container = p;
    }
    QWidget* w = CreateControl(spec, container);
    m_order.emplace_back(w);
    m_controls[{spec.name, spec.index}] = w;
    if (spec.index >= 0) {
        auto it = m_arraySpecs.find(spec.name);
        // Keeps the spec of the lowest index seen. Adding indexes 2, 0 and 1 stores 2, replaces it
        // with 0 and then leaves it.
        if (it == m_arraySpecs.end() || spec.index < it->second.index) m_arraySpecs[spec.name] = spec;
    }
    return w;
}

// Null both for an unknown name or index and for a widget that has since been destroyed, as the
// map holds QPointers.
QWidget* CForm::Control(std::string_view name, int index) const
{
    const auto it = m_controls.find({std::string(name), index});
    return it == m_controls.end() ? nullptr : it->second.data();
}

// The indexes of the array members still alive; a control with a negative index is not part of an
// array.
std::vector<int> CForm::Indexes(std::string_view name) const
{
    std::vector<int> out;
    for (const auto& [key, w] : m_controls)
        if (key.first == name && key.second >= 0 && w) out.push_back(key.second);
    return out;
}

// Living controls in order of creation. FitRequest and ApplyPlan both depend on this order.
std::vector<QWidget*> CForm::Controls() const
{
    std::vector<QWidget*> out;
    for (const auto& w : m_order)
        if (w) out.push_back(w.data());
    return out;
}

// Adds a member to a control array at run time, hidden until the caller shows it. An index already
// there is returned unchanged. Null comes back for a negative index, a name that is no array, or
// an array with no living member to copy from.
QWidget* CForm::LoadControl(std::string_view name, int index)
{
    if (QWidget* existing = Control(name, index)) return existing;
    const auto it = m_arraySpecs.find(std::string(name));
    if (it == m_arraySpecs.end() || index < 0) return nullptr;
    const std::vector<int> members = Indexes(name);
    if (members.empty()) return nullptr;
    QWidget* first = Control(name, members.front());
    CFormControlSpec spec = it->second;
    spec.index = index;
    spec.visible = false;
    // The living member's present rectangle replaces the one in the spec, so a control loaded
    // after a fit gets the fitted size.
    const CFitRect r = TwipsRect(first);
    spec.left = r.left;
    spec.top = r.top;
    spec.width = r.width;
    spec.height = r.height;
    QWidget* w = AddControl(spec);
    if (HasFont(spec.kind)) {
        // The font properties are copied along with the font; otherwise ControlFontName and
        // ControlFontSize would still report the spec's values.
        w->setFont(first->font());
        w->setProperty(kFontName, first->property(kFontName));
        w->setProperty(kFontSize, first->property(kFontSize));
    }
    w->setPalette(first->palette());
    if (auto* a = qobject_cast<CSSCommand*>(first)) qobject_cast<CSSCommand*>(w)->SetBevelWidth(a->BevelWidth());
    w->setVisible(false);
    return w;
}

// The control leaves both records at once, so lookups and walks no longer find it. The array's
// spec stays, and the index can be loaded again while another member lives.
void CForm::UnloadControl(std::string_view name, int index)
{
    const auto it = m_controls.find({std::string(name), index});
    if (it == m_controls.end()) return;
    QWidget* w = it->second.data();
    m_controls.erase(it);
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(),
                                 [w](const QPointer<QWidget>& p) { return p.isNull() || p == w; }),
                  m_order.end());
    if (w) {
        w->hide();
        // Deletion waits for the event loop, so a control may be unloaded from a handler of its
        // own signal.
        w->deleteLater();
    }
}

std::string CForm::ControlName(const QWidget* control)
{
    return control ? control->objectName().toStdString() : std::string();
}

// Gives -1 for null and for a widget without the property.
int CForm::ControlIndex(const QWidget* control)
{
    const QVariant v = control ? control->property(kIndex) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

bool CForm::IsControl(const QWidget* control)
{
    return control && control->property(kKind).isValid();
}

// Null or a widget without a kind gives the value 0, which cannot be told from a real kind of that
// value; use IsControl first where that matters.
FormCtl CForm::ControlKind(const QWidget* control)
{
    return static_cast<FormCtl>(control ? control->property(kKind).toInt() : 0);
}

// Reads the stored twips, not the pixel geometry, so repeated moves and fits do not pile up
// rounding. At 15 twips to a pixel, 100 twips is no whole pixel, yet 100 is what comes back.
CFitRect CForm::TwipsRect(const QWidget* control)
{
    const QRectF r = control ? control->property(kTwips).toRectF() : QRectF();
    return CFitRect{static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.width()),
                    static_cast<float>(r.height())};
}

// The way to place a control: a direct setGeometry would leave the stored rectangle behind, and
// the next fit would start from the old one.
void CForm::SetTwipsRect(QWidget* control, const CFitRect& r)
{
    if (!control) return;
    control->setProperty(kTwips, QRectF(r.left, r.top, r.width, r.height));
    ApplyPixels(control, r);
}

// A negative width or height keeps the present one; left and top are always taken.
void CForm::Move(QWidget* control, double left, double top, double width, double height)
{
    CFitRect r = TwipsRect(control);
    r.left = static_cast<float>(left);
    r.top = static_cast<float>(top);
    if (width >= 0) r.width = static_cast<float>(width);
    if (height >= 0) r.height = static_cast<float>(height);
    SetTwipsRect(control, r);
}

// Stores the requested name and size beside the font, where the fit and the two getters below find
// them.
void CForm::SetControlFont(QWidget* control, const std::string& name, double size, bool bold)
{
    if (!control) return;
    control->setProperty(kFontName, QString::fromStdString(name));
    control->setProperty(kFontSize, size);
    QFont f = FormsFont(name, size, bold);
    // FormsFont takes no italic setting, so the control's present one is carried over.
    f.setItalic(control->font().italic());
    control->setFont(f);
}

std::string CForm::ControlFontName(const QWidget* control)
{
    return control ? control->property(kFontName).toString().toStdString() : std::string();
}

double CForm::ControlFontSize(const QWidget* control)
{
    return control ? control->property(kFontSize).toDouble() : 0.0;
}

// Describes the form and its controls to the planner, one entry for each living control in the
// order of Controls. Controls must not be added or removed before ApplyPlan uses the answer.
CFitRequest CForm::FitRequest(bool hasDesign, float designWidth, float designHeight, bool keepSize,
                              bool centre) const
{
    CFitRequest req;
    req.screen = FormsScreen();
    req.form = m_outer;
    req.hasDesignSize = hasDesign;
    req.designWidth = designWidth;
    req.designHeight = designHeight;
    req.keepSize = keepSize;
    req.centre = centre;
    for (QWidget* w : Controls()) {
        const FormCtl kind = ControlKind(w);
        CFitControl c;
        c.kind = FitKindOf(kind);
        // A line still gets an entry, without a rectangle, so that the positions in both lists
        // agree.
        c.hasRect = kind != FormCtl::Line;
        c.rect = TwipsRect(w);
        c.hasFont = HasFont(kind);
        c.fontName = ControlFontName(w);
        c.fontSize = static_cast<float>(ControlFontSize(w));
        if (auto* p = qobject_cast<CSSPanel*>(w)) {
            c.bevelWidth = p->BevelWidth();
            c.borderWidth = p->BorderWidth();
            c.outline = p->Outline();
        } else if (auto* b = qobject_cast<CSSCommand*>(w)) {
            c.bevelWidth = b->BevelWidth();
        }
        req.controls.push_back(c);
    }
    return req;
}

void CForm::FitFormToScreen()
{
    ApplyPlan(PlanFit(FitRequest(false, 0, 0, false, false)));
}

void CForm::FitFormToScreen(float designWidth, float designHeight, bool keepSize, bool centre)
{
    ApplyPlan(PlanFit(FitRequest(true, designWidth, designHeight, keepSize, centre)));
}

// Applies a plan by position: entry i belongs to the i-th control.
void CForm::ApplyPlan(const CFitPlan& plan)
{
    // Taken before ApplyOuter, because resizing a visible window can run Resized handlers, and a
    // control added there would not be in the plan.
    const std::vector<QWidget*> controls = Controls();
    m_outer = plan.form;
    ApplyOuter();
    if (!plan.controlsFitted) return;
    for (std::size_t i = 0; i < controls.size() && i < plan.controls.size(); ++i) {
        QWidget* w = controls[i];
        const CFitControl& c = plan.controls[i];
        if (c.hasRect) SetTwipsRect(w, c.rect);
        // The plan carries no weight, so the control's present bold is passed back in.
        if (c.hasFont) SetControlFont(w, c.fontName, c.fontSize, w->font().bold());
        if (auto* p = qobject_cast<CSSPanel*>(w)) {
            p->SetBevelWidth(c.bevelWidth);
            p->SetBorderWidth(c.borderWidth);
            p->SetOutline(c.outline);
        } else if (auto* b = qobject_cast<CSSCommand*>(w)) {
            b->SetBevelWidth(c.bevelWidth);
        }
    }
}

void CForm::Show()
{
    show();
    raise();
    activateWindow();
}

void CForm::ShowModal()
{
    // A form unloaded meanwhile (its load ended the program, say) is not
    // shown again: nothing would end the wait.
    if (!m_loaded) return;
    // The form may be deleted while the loop runs, so it is reached through a guarded pointer
    // afterwards.
    QPointer<CForm> self(this);
    // Must come before the window is shown, as Qt applies a change of modality when a window is
    // next shown.
    setWindowModality(Qt::ApplicationModal);
    Show();
    QEventLoop loop;
    // Hiding, unloading and plain destruction each end the wait; missing one would leave the
    // caller stuck in the loop.
    connect(this, &CForm::Hidden, &loop, &QEventLoop::quit);
    connect(this, &CForm::Unloaded, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A handler run during Show may already have hidden the form. Its Hidden signal came before
    // the connections above, so entering the loop would wait for a signal that has passed.
    if (isVisible()) loop.exec(QEventLoop::DialogExec);
    if (self && !self->isVisible()) self->setWindowModality(Qt::NonModal);
}

void CForm::Hide()
{
    hide();
}

void CForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example on minimising, and must not end
    // a modal wait.
    if (!event->spontaneous()) emit Hidden();
}

// Takes the form away for good: Unloading while it is still intact, then out of the list, hidden,
// Unloaded, and deleted later. A second call does nothing.
void CForm::Unload()
{
    if (!m_loaded) return;
    // Cleared before the signal, so an Unload from an Unloading handler returns at once and Forms
    // no longer lists this form.
    m_loaded = false;
    QPointer<CForm> self(this);
    emit Unloading();
    // A handler may have deleted the form; no member may be touched then.
    if (!self) return;
    auto& r = Registry();
    r.erase(std::remove_if(r.begin(), r.end(), [this](const QPointer<CForm>& f) { return f.isNull() || f == this; }),
            r.end());
    // From here closeEvent accepts a close instead of calling the exit routine.
    m_unloadByCode = true;
    hide();
    emit Unloaded();
    deleteLater();
}

std::vector<CForm*> CForm::Forms()
{
    std::vector<CForm*> out;
    for (const auto& f : Registry())
        if (f && f->m_loaded) out.push_back(f.data());
    return out;
}

void CForm::UnloadAllForms()
{
    // Bounded passes: each pass unloads from the first form onwards and
    // starts again as soon as the count changes, so a form that unloads
    // others with it (or refuses) cannot make the loop run for ever.
    const std::size_t passes = Forms().size();
    for (std::size_t pass = 0; pass < passes; ++pass) {
        std::vector<QPointer<CForm>> list;
        for (CForm* f : Forms()) list.emplace_back(f);
        if (list.empty()) break;
        const std::size_t before = list.size();
        for (const QPointer<CForm>& f : list) {
            if (f && f->m_loaded) f->Unload();
            // With forms A, B and C, before is 3. If unloading A takes B with it, the count drops
            // to 1, the pass ends and the next pass lists C alone.
            if (Forms().size() != before) break;
        }
    }
}

void CForm::SetDefaultExitRoutine(std::function<void()> routine)
{
    DefaultExit() = std::move(routine);
}

void CForm::closeEvent(QCloseEvent* event)
{
    if (m_unloadByCode) {
        event->accept();
        return;
    }
    // A close the program did not ask for: the form stays and the exit
    // routine runs once the refused close has returned.
    // The form's own routine is queued with the form as its context, so it
    // is dropped if the form is deleted before it runs; the program-wide
    // routine does not depend on the form.
    event->ignore();
    // The form's own routine takes precedence over the program-wide one. With neither set, the
    // close is simply refused.
    if (m_exitRoutine)
        QTimer::singleShot(0, this, m_exitRoutine);
    else if (DefaultExit())
        QTimer::singleShot(0, qApp, DefaultExit());
}

void CForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        // The control that has the keyboard focus in this window, which the
        // key came to (whether or not the window system has made the window
        // the active one); its pop-up, or the window's, shows beside it.
        QWidget* focus = focusWidget();
        // Without a focused child the help number and the pop-up's place come from the window
        // itself.
        if (!focus || focus == this || !isAncestorOf(focus)) focus = nullptr;
        std::optional<int> n = focus ? HelpNumberFor(focus) : std::nullopt;
        // A control that yields no number falls back to the form's number.
        if (!n) n = HelpNumberFor(this);
        const QRect beside = focus ? QRect(focus->mapToGlobal(QPoint(0, 0)), focus->size())
                                   : QRect(mapToGlobal(rect().center()), QSize(1, 1));
        if (n) CHelpService::Instance().Popup(this, *n, beside);
        // Accepted even when no number was found, so F1 goes no further.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Records a help number or a reference to another control whose number is to be used;
// HelpNumberFor resolves it when help is asked for, so the other control may be created later.
void CForm::SetControlHelp(QWidget* control, int help, const char* helpFrom, int helpFromIndex)
{
    if (!control) return;
    control->setProperty(kHelp, help);
    control->setProperty(kHelpFrom, helpFrom ? QString::fromUtf8(helpFrom) : QString());
    control->setProperty(kHelpFromIndex, helpFromIndex);
}

CForm* CForm::FormOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* f = qobject_cast<CForm*>(w)) return f;
    return nullptr;
}

// Climbs from the widget to the nearest form control, which alone decides; its containers are not
// asked. With the focus in a combo box's edit field, the field has no kind and is skipped, and the
// combo box answers. Reaching the form gives the form's number if it is above 0.
std::optional<int> CForm::HelpNumberFor(QWidget* widget)
{
    CForm* form = FormOf(widget);
    if (!form) return std::nullopt;
    // A number above 0 is the control's own, kHelpForm stands for the form's number, and other
    // values mean none.
    auto ownNumber = [form](const QWidget* c) -> std::optional<int> {
        const int help = c->property(kHelp).toInt();
        if (help > 0) return help;
        if (help == kHelpForm && form->m_help > 0) return form->m_help;
        return std::nullopt;
    };
    for (QWidget* w = widget; w && w != form; w = w->parentWidget()) {
        if (!IsControl(w)) continue;   // a part of a control, or the surface
        const QString from = w->property(kHelpFrom).toString();
        if (!from.isEmpty()) {
            // The reference is followed one step: the target's own reference is not read, so two
            // controls naming each other cannot loop. A target that does not exist gives no
            // number.
            const QWidget* target = form->Control(from.toStdString(), w->property(kHelpFromIndex).toInt());
            return target ? ownNumber(target) : std::nullopt;
        }
        return ownNumber(w);
    }
    if (form->m_help > 0) return form->m_help;
    return std::nullopt;
}

// Adds a submenu to parent, or a top-level menu to the bar; without a bar it makes a free menu
// owned by the form, usable as a pop-up.
QMenu* CForm::AddMenu(QMenu* parent, const std::string& name, const QString& caption)
{
    QMenu* m = parent ? parent->addMenu(caption) : (m_menuBar ? m_menuBar->addMenu(caption) : new QMenu(caption, this));
    m->setObjectName(QString::fromStdString(name));
    m->menuAction()->setObjectName(QString::fromStdString(name));
    if (!parent && m_menuBar) ApplyOuter();   // the bar has its height now
    return m;
}

// A caption of "-" makes a separator. The action is a child of the form and not of the menu, which
// is what lets MenuItem find it; with a null menu it exists without being shown anywhere.
QAction* CForm::AddMenuItem(QMenu* menu, const std::string& name, const QString& caption, int index)
{
    auto* a = new QAction(caption == QStringLiteral("-") ? QString() : caption, this);
    a->setObjectName(QString::fromStdString(name));
    a->setProperty(kIndex, index);
    if (caption == QStringLiteral("-")) a->setSeparator(true);
    if (menu) menu->addAction(a);
    const QString qname = QString::fromStdString(name);
    // Name and index are captured by value, so the signal carries what was given here even if the
    // action is renamed.
    connect(a, &QAction::triggered, this, [this, qname, index] { emit MenuClick(qname, index); });
    return a;
}

// Searches all levels, since submenus are children of their parent menu and top-level ones of the
// bar.
QMenu* CForm::Menu(std::string_view name) const
{
    const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const QList<QMenu*> menus = findChildren<QMenu*>(n);
    return menus.isEmpty() ? nullptr : menus.front();
}

// Looks at the form's direct children, which leaves out the actions that stand for whole menus:
// AddMenu names those too, but they belong to their menus.
QAction* CForm::MenuItem(std::string_view name, int index) const
{
    const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (QAction* a : findChildren<QAction*>(n, Qt::FindDirectChildrenOnly)) {
        const QVariant v = a->property(kIndex);
        if ((v.isValid() ? v.toInt() : -1) == index) return a;
    }
    return nullptr;
}

// Set this before building forms: captions are looked up once, during construction, and are not
// refreshed when the source changes.
void CForm::SetTextSource(std::function<std::string(int)> source)
{
    TextSource() = std::move(source);
}

// The source's text is read as UTF-8.
QString CForm::Text(int id)
{
    const auto& source = TextSource();
    return QString::fromStdString(source ? source(id) : CStringTable::App().Get(id));
}
