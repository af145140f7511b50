/*
 * Turns a dialog template into live Qt widgets on a form, and afterwards finds, replaces, reads
 * and writes those widgets by control id. Build settles the font and the base units first, makes
 * one widget per item, converts its rectangle to pixels, and lastly links labels to the controls
 * after them, which needs the whole set. What later calls need is kept as dynamic properties on
 * the widgets, so no separate table has to follow their lifetime. Control factories and font
 * substitutes sit in one process-wide registry under a mutex; changing them affects later builds,
 * not forms already built.
 */
#include "CFormBuilder.h"

#include "CPlainTextEdit.h"
#include "NvRound.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSlider>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>

#include <map>
#include <mutex>
#include <vector>

namespace {

// A widget counts as a dialog item only when it carries this property; FindItem and ItemId test
// for its presence, not just its value.
const char* const kIdProperty = "nvDlgId";
const char* const kClassProperty = "nvDlgClass";
const char* const kStyleProperty = "nvDlgStyle";
// Set on the form itself, unlike the three above, which go on each control.
const char* const kBaseUnitsProperty = "nvDlgBaseUnits";

// The mutex guards all three members, so a function takes it before touching any of them.
struct Registry {
    std::mutex mutex;
    std::map<std::string, CFormBuilder::ControlFactory> classes;
    // One factory for all class names in braces that have no entry of their own in classes; empty
    // until SetClassIdFactory is called.
    CFormBuilder::ControlFactory classIdFactory;
    // The dialog fonts of the templates, in the order of preference of the
    // installed families that stand in for them. DejaVu Sans Condensed at
    // 8 points has the dialog base units of the original dialog font
    // (6 x 13 pixels at 96 dpi), so layouts keep their proportions.
    std::map<std::string, std::vector<std::string>> fontSubstitutes{
        {"MS Shell Dlg", {"DejaVu Sans Condensed", "DejaVu Sans"}},
        {"MS Shell Dlg 2", {"DejaVu Sans Condensed", "DejaVu Sans"}},
        {"MS Sans Serif", {"DejaVu Sans Condensed", "DejaVu Sans"}},
        {"Microsoft Sans Serif", {"DejaVu Sans Condensed", "DejaVu Sans"}},
        {"Tahoma", {"DejaVu Sans Condensed", "DejaVu Sans"}},
        {"System", {"DejaVu Sans"}},
    };
};

Registry& Reg()
{
    // Built on the first call, so a registration made during static initialisation elsewhere still
    // finds it constructed.
    static Registry r;
    return r;
}

// Rounds a x b / c half away from zero, as dialog-unit conversion does.
int MulDiv(int a, int b, int c)
{
    if (c == 0) return 0;
    // The product is formed in double, so large coordinates cannot overflow int. For example 7 x 6
    // / 4 is 10.5 and gives 11.
    return RoundHalfAway(static_cast<double>(a) * b / c);
}

bool IsClassId(const std::string& name)
{
    // Only the braces are checked, not what stands between them, so "{}" passes too. The size test
    // comes first because front() and back() must not be called on an empty string.
    return name.size() >= 2 && name.front() == '{' && name.back() == '}';
}

// Windows-style statics treat '&' as a mnemonic marker: "&&" shows one '&'.
// Returns the text with the markers kept for a buddy label, and whether it
// has a mnemonic at all.
bool HasMnemonic(const QString& text)
{
    // The loop stops one short of the end, so a trailing '&' with nothing after it is no mnemonic.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&') {
            if (text[i + 1] != u'&') return true;
            // Steps over the second '&' of a pair; otherwise "A&&B" would be read as a mnemonic on
            // B.
            ++i;
        }
    }
    return false;
}

// Makes the text for a label without a buddy, where QLabel would draw each '&' as it stands. "Save
// && E&xit" becomes "Save & Exit".
QString StripMnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // "&x" shows x, "&&" shows one '&', a trailing '&' shows nothing.
            if (i + 1 < text.size()) out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

QWidget* MakeButton(const CDlgItemTemplate& item, QWidget* parent)
{
    const QString text = NvQ(item.text);
    // The low bits hold a number, not separate flags, so the kind is compared as a whole; kinds
    // not listed below become push buttons.
    const std::uint32_t kind = item.style & NvStyle::ButtonKindMask;
    switch (kind) {
    case NvStyle::ButtonCheckBox:
    case NvStyle::ButtonAutoCheckBox:
    case NvStyle::Button3State:
    case NvStyle::ButtonAuto3State: {
        // A push-like check box is a push button that stays down while
        // checked.
        if (item.style & NvStyle::ButtonPushLike) {
            auto* p = new QPushButton(text, parent);
            // In a QDialog an auto-default button takes over Enter when it has the focus; turning
            // that off leaves the choice of default button to Build.
            p->setAutoDefault(false);
            p->setCheckable(true);
            if (item.style & NvStyle::ButtonFlat) p->setFlat(true);
            return p;
        }
        auto* b = new QCheckBox(text, parent);
        b->setTristate(kind == NvStyle::Button3State || kind == NvStyle::ButtonAuto3State);
        // Right-to-left layout moves the check mark to the right of its text.
        if (item.style & NvStyle::ButtonLeftText) b->setLayoutDirection(Qt::RightToLeft);
        return b;
    }
    case NvStyle::ButtonRadio:
    case NvStyle::ButtonAutoRadio: {
        auto* b = new QRadioButton(text, parent);
        // Qt's own exclusivity spans all radio buttons of one parent, and every item here has the
        // form as its parent, so Build makes a button group for each run instead.
        b->setAutoExclusive(false);   // grouping follows the template's Group runs
        if (item.style & NvStyle::ButtonLeftText) b->setLayoutDirection(Qt::RightToLeft);
        return b;
    }
    case NvStyle::ButtonGroupBox:
        return new QGroupBox(text, parent);
    default: {
        auto* b = new QPushButton(text, parent);
        b->setAutoDefault(false);
        if (kind == NvStyle::ButtonOwnerDraw || (item.style & NvStyle::ButtonFlat)) b->setFlat(true);
        return b;
    }
    }
}

// A read-only edit shows the face of its dialog, not the white of a box
// that takes typing.
void ShowAsReadOnly(QWidget* edit)
{
    // The colours are copied at this moment, so a later palette change on the dialog does not
    // reach the edit's Base. The Disabled group keeps its own look.
    QPalette p = edit->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::Base, p.color(g, QPalette::Window));
    edit->setPalette(p);
}

// The multi-line bit decides the widget class. Alignment, password and digits-only styles are read
// for the single-line edit alone, scroll bars and wrapping for the multi-line one.
QWidget* MakeEdit(const CDlgItemTemplate& item, QWidget* parent)
{
    const std::uint32_t s = item.style;
    if (s & NvStyle::EditMultiLine) {
        // Its paste takes plain text alone (CPlainTextEdit.h).
        auto* e = new CPlainTextEdit(parent);
        e->setPlainText(NvQ(item.text));
        e->setReadOnly((s & NvStyle::EditReadOnly) != 0);
        if (s & NvStyle::EditReadOnly) ShowAsReadOnly(e);
        // An edit that scrolls sideways keeps long lines whole; without that style they wrap at
        // the edit's width.
        e->setLineWrapMode((s & NvStyle::EditAutoHScroll) ? QPlainTextEdit::NoWrap
                                                           : QPlainTextEdit::WidgetWidth);
        e->setVerticalScrollBarPolicy((s & NvStyle::VScroll) ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAsNeeded);
        e->setHorizontalScrollBarPolicy((s & NvStyle::HScroll) ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAsNeeded);
        // Otherwise Tab would insert a tab character and keyboard users could not leave the field
        // with it.
        e->setTabChangesFocus(true);
        return e;
    }
    auto* e = new QLineEdit(NvQ(item.text), parent);
    e->setReadOnly((s & NvStyle::EditReadOnly) != 0);
    if (s & NvStyle::EditReadOnly) ShowAsReadOnly(e);
    switch (s & NvStyle::EditAlignMask) {
    case NvStyle::EditCenter: e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
    case NvStyle::EditRight: e->setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    default: break;
    }
    if (s & NvStyle::EditPassword) e->setEchoMode(QLineEdit::Password);
    // The validator is a child of the edit and is destroyed with it. The star in the pattern also
    // accepts no digits, so the field can be emptied.
    if (s & NvStyle::EditNumber)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// Rectangles, frames and etched lines become a bare QFrame and return early; what remains, text,
// icons and bitmaps, becomes a QLabel.
QWidget* MakeStatic(const CDlgItemTemplate& item, QWidget* parent)
{
    const std::uint32_t s = item.style;
    const std::uint32_t kind = s & NvStyle::StaticKindMask;
    auto frame = [&](QFrame::Shape shape, QFrame::Shadow shadow) {
        auto* f = new QFrame(parent);
        f->setFrameShape(shape);
        f->setFrameShadow(shadow);
        return f;
    };
    switch (kind) {
    case NvStyle::StaticBlackRect:
    case NvStyle::StaticGrayRect:
    case NvStyle::StaticWhiteRect: {
        QFrame* f = frame(QFrame::NoFrame, QFrame::Plain);
        // A child widget does not paint its own background unless told to, so without this the
        // palette colour below would not show.
        f->setAutoFillBackground(true);
        QPalette p = f->palette();
        p.setColor(QPalette::Window, kind == NvStyle::StaticBlackRect ? QColor(0, 0, 0)
                                     : kind == NvStyle::StaticGrayRect ? QColor(128, 128, 128)
                                                                        : QColor(255, 255, 255));
        f->setPalette(p);
        return f;
    }
    case NvStyle::StaticBlackFrame:
    case NvStyle::StaticGrayFrame:
    case NvStyle::StaticWhiteFrame:
        return frame(QFrame::Box, QFrame::Plain);
    case NvStyle::StaticEtchedHorz: return frame(QFrame::HLine, QFrame::Sunken);
    case NvStyle::StaticEtchedVert: return frame(QFrame::VLine, QFrame::Sunken);
    case NvStyle::StaticEtchedFrame: return frame(QFrame::Box, QFrame::Sunken);
    default: break;
    }

    auto* l = new QLabel(parent);
    // Never rich text: a file name or a database text is shown as it is.
    l->setTextFormat(Qt::PlainText);
    QString text = NvQ(item.text);
    // No label has a buddy yet, so the markers are taken out here; Build puts the raw text back on
    // those it gives a buddy. Icon and bitmap items get no text at all.
    if (!(s & NvStyle::StaticNoPrefix) && kind != NvStyle::StaticIcon && kind != NvStyle::StaticBitmap)
        text = StripMnemonics(text);
    if (kind != NvStyle::StaticIcon && kind != NvStyle::StaticBitmap) l->setText(text);
    Qt::Alignment v = (s & NvStyle::StaticCenterImage) ? Qt::AlignVCenter : Qt::AlignTop;
    switch (kind) {
    // The three plain text kinds wrap at the label's width; kinds that reach the default branch,
    // such as StaticLeftNoWordWrap, do not.
    case NvStyle::StaticCenter: l->setAlignment(Qt::AlignHCenter | v); l->setWordWrap(true); break;
    case NvStyle::StaticRight: l->setAlignment(Qt::AlignRight | v); l->setWordWrap(true); break;
    case NvStyle::StaticLeft: l->setAlignment(Qt::AlignLeft | v); l->setWordWrap(true); break;
    case NvStyle::StaticIcon:
    case NvStyle::StaticBitmap: l->setAlignment(Qt::AlignCenter); break;
    default: l->setAlignment(Qt::AlignLeft | v); break;
    }
    if (s & NvStyle::StaticSunken) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
    }
    return l;
}

QWidget* MakeList(const CDlgItemTemplate& item, QWidget* parent)
{
    auto* l = new QListWidget(parent);
    const std::uint32_t s = item.style;
    l->setSortingEnabled((s & NvStyle::ListSort) != 0);
    // The order of the tests ranks the bits when several are set: no selection wins over extended,
    // extended over multiple.
    if (s & NvStyle::ListNoSel) l->setSelectionMode(QAbstractItemView::NoSelection);
    else if (s & NvStyle::ListExtendedSel) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (s & NvStyle::ListMultipleSel) l->setSelectionMode(QAbstractItemView::MultiSelection);
    else l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

QWidget* MakeCombo(const CDlgItemTemplate& item, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    const std::uint32_t kind = item.style & NvStyle::ComboKindMask;
    // The kinds are compared as numbers: ComboDropDownList is 0x3 and contains the bit of
    // ComboDropDown, so a bit test would make it editable too.
    c->setEditable(kind == NvStyle::ComboSimple || kind == NvStyle::ComboDropDown);
    // By default Enter in an editable QComboBox adds the typed text to the list; this keeps the
    // list as the program filled it.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QWidget* MakeTree(const CDlgItemTemplate& item, QWidget* parent)
{
    auto* t = new QTreeWidget(parent);
    t->setColumnCount(1);
    t->header()->hide();
    // One column as wide as its widest item: a scroll bar only when needed.
    t->header()->setStretchLastSection(false);
    t->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->setRootIsDecorated((item.style & NvStyle::TreeLinesAtRoot) != 0);
    t->setDragEnabled(false);
    // With the style set, editing starts from the platform's edit key only, not from a click or
    // double click.
    t->setEditTriggers((item.style & NvStyle::TreeEditLabels) ? QAbstractItemView::EditKeyPressed
                                                              : QAbstractItemView::NoEditTriggers);
    return t;
}

QWidget* MakeTrackbar(const CDlgItemTemplate& item, QWidget* parent)
{
    const std::uint32_t s = item.style;
    auto* t = new QSlider((s & NvStyle::TrackVertical) ? Qt::Vertical : Qt::Horizontal, parent);
    t->setRange(0, 100);
    // TicksAbove and TicksLeft are the same value in Qt, as are TicksBelow and TicksRight, so
    // these branches serve vertical sliders as well.
    if (s & NvStyle::TrackNoTicks) t->setTickPosition(QSlider::NoTicks);
    else if (s & NvStyle::TrackTicksBoth) t->setTickPosition(QSlider::TicksBothSides);
    else if (s & NvStyle::TrackTicksTopLeft) t->setTickPosition(QSlider::TicksAbove);
    else t->setTickPosition(QSlider::TicksBelow);
    // An interval of 0 lets QSlider choose the spacing from its single and page steps.
    t->setTickInterval((s & NvStyle::TrackAutoTicks) ? 1 : 0);
    return t;
}

QWidget* MakeProgress(const CDlgItemTemplate& item, QWidget* parent)
{
    auto* p = new QProgressBar(parent);
    p->setOrientation((item.style & NvStyle::ProgressVertical) ? Qt::Vertical : Qt::Horizontal);
    p->setTextVisible(false);
    p->setRange(0, 100);
    // A new QProgressBar stands below its minimum until it is given a value.
    p->setValue(0);
    return p;
}

QWidget* MakeScrollBar(const CDlgItemTemplate& item, QWidget* parent)
{
    auto* b = new QScrollBar((item.style & NvStyle::ScrollVertical) ? Qt::Vertical : Qt::Horizontal, parent);
    b->setRange(0, 100);
    return b;
}

QWidget* MakeStandard(const CDlgItemTemplate& item, QWidget* parent)
{
    // Names must match exactly, case included; any other name returns null, which sends
    // MakeControl on to the registered factories.
    const std::string& c = item.className;
    if (c == "BUTTON") return MakeButton(item, parent);
    if (c == "EDIT") return MakeEdit(item, parent);
    if (c == "STATIC") return MakeStatic(item, parent);
    if (c == "LISTBOX") return MakeList(item, parent);
    if (c == "COMBOBOX") return MakeCombo(item, parent);
    if (c == "SysTreeView32") return MakeTree(item, parent);
    if (c == "msctls_trackbar32") return MakeTrackbar(item, parent);
    if (c == "msctls_progress32") return MakeProgress(item, parent);
    if (c == "SCROLLBAR") return MakeScrollBar(item, parent);
    return nullptr;
}

// Does not return null, which Build relies on. Standard classes come first, so a factory
// registered as "BUTTON" is not reached; then the factory of the exact name, then the class id
// factory for names in braces. If the chosen factory returns null, the next one is not tried and
// an empty widget takes the place.
QWidget* MakeControl(const CDlgItemTemplate& item, QWidget* parent)
{
    if (QWidget* w = MakeStandard(item, parent)) return w;
    // The factory is copied out under the lock and called after its release: one that builds a
    // nested form or registers a class would otherwise lock the same mutex again and hang.
    CFormBuilder::ControlFactory factory;
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.classes.find(item.className);
        if (it != r.classes.end()) factory = it->second;
        else if (IsClassId(item.className)) factory = r.classIdFactory;
    }
    if (factory) {
        if (QWidget* w = factory(item, parent)) {
            // A factory may have ignored the parent it was given. The form has to be the direct
            // parent, since it owns the control and FindItem looks no deeper.
            if (w->parentWidget() != parent) w->setParent(parent);
            return w;
        }
    }
    // Nothing can make this control here: keep its place and id.
    return new QWidget(parent);
}

bool IsFocusable(const QWidget* w)
{
    return w->focusPolicy() != Qt::NoFocus;
}

}  // namespace

QString NvQ(const std::string& utf8)
{
    // The length is passed along, so a zero byte inside the text does not cut it short.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string NvU(const QString& text)
{
    return text.toStdString();
}

// Takes the first substitute that is installed. With only "DejaVu Sans" present, "Tahoma" fails on
// the condensed face and gets the plain one. A family without substitutes is used under its own
// name.
QFont CFormBuilder::TemplateFont(const CDialogTemplate& tmpl)
{
    std::vector<std::string> candidates;
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.fontSubstitutes.find(tmpl.fontName);
        if (it != r.fontSubstitutes.end()) candidates = it->second;
    }
    QString family = NvQ(tmpl.fontName);
    if (!candidates.empty()) {
        // The last candidate stands if none is installed, and Qt's font matching then picks the
        // nearest.
        family = NvQ(candidates.back());
        for (const std::string& c : candidates) {
            if (QFontDatabase::hasFamily(NvQ(c))) {
                family = NvQ(c);
                break;
            }
        }
    }
    QFont f(family);
    // Zero or a negative size is not valid for QFont, so the default size stays.
    if (tmpl.fontPointSize > 0) f.setPointSize(tmpl.fontPointSize);
    return f;
}

QSize CFormBuilder::BaseUnits(const QFont& font)
{
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average width of the 52 letters, rounded half up in integers: width / 26 is twice the
    // average. A width of 312 gives 12, then 13 / 2 = 6; 338 gives 13, then 14 / 2 = 7.
    int cx = (width / 26 + 1) / 2;
    int cy = fm.height();
    // At least one pixel each way, or every rectangle mapped with these units would collapse to
    // zero.
    if (cx < 1) cx = 1;
    if (cy < 1) cy = 1;
    return QSize(cx, cy);
}

QSize CFormBuilder::FormBaseUnits(const QWidget* form)
{
    if (!form) return QSize(1, 1);
    QVariant v = form->property(kBaseUnitsProperty);
    // The units stored by Build win over the present font, so rectangles mapped later match the
    // controls already placed even if the form's font has changed since.
    if (v.isValid()) return v.toSize();
    return BaseUnits(form->font());
}

QRect CFormBuilder::MapDialogRect(const QSize& base, const QRect& r)
{
    // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
    // base height. With a base of 6 x 13, a 50 x 14 control becomes 75 x 23 pixels (22.75
    // rounded). Position and size are rounded separately.
    return QRect(MulDiv(r.x(), base.width(), 4), MulDiv(r.y(), base.height(), 8),
                 MulDiv(r.width(), base.width(), 4), MulDiv(r.height(), base.height(), 8));
}

QRect CFormBuilder::MapDialogRect(const QWidget* form, const QRect& r)
{
    return MapDialogRect(FormBaseUnits(form), r);
}

bool CFormBuilder::Build(const CDialogTemplate& tmpl, QWidget* form)
{
    return Build(tmpl, form, Options());
}

// Fails only for a null form; a control that cannot be made leaves an empty widget and the build
// goes on. Widgets from an earlier build are not removed, so the form should have no items yet.
bool CFormBuilder::Build(const CDialogTemplate& tmpl, QWidget* form, const Options& options)
{
    if (!form) return false;
    const bool pixels = (tmpl.style & NvStyle::DialogPixelUnits) != 0;
    // Set before any control exists, so the controls inherit it and the combo box size hints below
    // are measured with it.
    if (options.setFont) form->setFont(TemplateFont(tmpl));
    // A base of 4 x 8 cancels the divisors in MapDialogRect, so pixel templates take the same path
    // with their numbers unchanged.
    const QSize base = pixels ? QSize(4, 8) : BaseUnits(options.setFont ? TemplateFont(tmpl) : form->font());
    form->setProperty(kBaseUnitsProperty, base);
    if (options.setCaption) form->setWindowTitle(NvQ(tmpl.caption));
    if (options.setSize) {
        QSize size = MapDialogRect(base, QRect(0, 0, tmpl.cx, tmpl.cy)).size();
        // A resizable frame overrides the fixedSize option.
        if (options.fixedSize && !(tmpl.style & NvStyle::ThickFrame)) form->setFixedSize(size);
        else form->resize(size);
    }

    std::vector<QWidget*> made;
    made.reserve(tmpl.items.size());
    QButtonGroup* radioGroup = nullptr;
    std::vector<QWidget*> groupBoxes;
    bool haveDefault = false;
    for (const CDlgItemTemplate& item : tmpl.items) {
        QWidget* w = MakeControl(item, form);
        // Enter presses the first default-style button; a form has one.
        if (auto* push = qobject_cast<QPushButton*>(w);
            push && item.className == "BUTTON"
            && (item.style & NvStyle::ButtonKindMask) == NvStyle::ButtonDefPush && !haveDefault) {
            // The class name is tested too, because the low style bits mean something else for
            // other classes, even if a factory returned a push button for one.
            push->setDefault(true);
            haveDefault = true;
        }
        w->setProperty(kIdProperty, item.id);
        w->setProperty(kClassProperty, NvQ(item.className));
        w->setProperty(kStyleProperty, static_cast<uint>(item.style));
        w->setObjectName(QStringLiteral("nvDlgItem%1").arg(item.id));
        QRect r = MapDialogRect(base, QRect(item.x, item.y, item.cx, item.cy));
        // A combo box's template height includes its drop-down list.
        if (qobject_cast<QComboBox*>(w)) r.setHeight(w->sizeHint().height());
        w->setGeometry(r);
        // An explicit hide lasts when the form is shown; showing a parent brings up only children
        // that were not hidden this way.
        if (!(item.style & NvStyle::Visible)) w->hide();
        if (item.style & NvStyle::Disabled) w->setEnabled(false);
        // Without a tab stop the control is skipped by Tab but still takes the focus on a click.
        // Controls that accept no focus at all stay that way.
        if (IsFocusable(w) && !(item.style & NvStyle::TabStop) && !qobject_cast<QGroupBox*>(w)
            && item.className != "STATIC")
            w->setFocusPolicy(Qt::ClickFocus);
        // A modal frame is a raised double border, on a label too.
        if (item.exStyle & NvStyle::ExModalFrame) {
            // Only frames without a shape are changed, so lists, multi-line edits and etched lines
            // keep the one they have.
            if (auto* f = qobject_cast<QFrame*>(w); f && f->frameShape() == QFrame::NoFrame) {
                f->setFrameShape(QFrame::Panel);
                f->setFrameShadow(QFrame::Raised);
                f->setLineWidth(2);
            }
        }
        if (item.exStyle & (NvStyle::ExClientEdge | NvStyle::ExStaticEdge)) {
            // An item with both a modal frame and an edge keeps the modal frame, as its shape is
            // no longer NoFrame here.
            if (auto* f = qobject_cast<QFrame*>(w); f && f->frameShape() == QFrame::NoFrame) {
                f->setFrameShape(QFrame::StyledPanel);
                f->setFrameShadow(QFrame::Sunken);
            }
        }

        // Radio buttons are exclusive within a run that a Group style starts.
        if (item.style & NvStyle::Group) radioGroup = nullptr;
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            if (!radioGroup) {
                radioGroup = new QButtonGroup(form);
                radioGroup->setExclusive(true);
            }
            radioGroup->addButton(radio, item.id);
        }
        if (qobject_cast<QGroupBox*>(w)) groupBoxes.push_back(w);
        // One entry per template item, in the same order; the loop below uses the same index for
        // made and tmpl.items.
        made.push_back(w);
    }

    // A label's mnemonic moves the focus to the control that follows it.
    for (std::size_t i = 0; i + 1 < made.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(made[i]);
        if (!label || (tmpl.items[i].style & NvStyle::StaticNoPrefix)) continue;
        QString text = NvQ(tmpl.items[i].text);
        if (!HasMnemonic(text)) continue;
        // The raw text goes back in with its markers, since QLabel turns them into an underlined
        // shortcut once it has a buddy.
        label->setText(text);
        label->setBuddy(made[i + 1]);
    }
    // Group boxes frame other controls; keep them beneath so they never
    // cover a control or take its clicks.
    for (QWidget* g : groupBoxes) g->lower();
    return true;
}

QWidget* CFormBuilder::FindItem(const QWidget* form, int id)
{
    if (!form) return nullptr;
    // Direct children only, so an equal id inside a nested form is not found. If several items
    // share an id, the first in child order is returned, and restacking widgets changes that
    // order.
    const auto children = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        QVariant v = w->property(kIdProperty);
        // The validity test matters for id 0: a missing property also converts to 0, so a child
        // that is no item would match.
        if (v.isValid() && v.toInt() == id) return w;
    }
    return nullptr;
}

// When it returns false, id keeps the value the caller gave it.
bool CFormBuilder::ItemId(const QWidget* control, int& id)
{
    if (!control) return false;
    QVariant v = control->property(kIdProperty);
    if (!v.isValid()) return false;
    id = v.toInt();
    return true;
}

std::string CFormBuilder::ItemClass(const QWidget* control)
{
    if (!control) return std::string();
    return control->property(kClassProperty).toString().toStdString();
}

std::uint32_t CFormBuilder::ItemStyle(const QWidget* control)
{
    // A control may really have style 0, so 0 does not tell whether the widget is an item; ItemId
    // does.
    if (!control) return 0;
    return control->property(kStyleProperty).toUInt();
}

// Puts a caller's widget in the place of an item. On success the form owns the replacement and the
// old widget is deleted, so pointers to it must be dropped. On a null result nothing has changed
// and the replacement stays with the caller.
QWidget* CFormBuilder::ReplaceItem(QWidget* form, int id, QWidget* replacement)
{
    QWidget* old = FindItem(form, id);
    if (!old || !replacement || old == replacement) return nullptr;
    // Comes first because the geometry is relative to the parent, and because setParent hides a
    // widget it moves, which the setVisible call below then settles.
    replacement->setParent(form);
    replacement->setProperty(kIdProperty, id);
    replacement->setProperty(kClassProperty, old->property(kClassProperty));
    replacement->setProperty(kStyleProperty, old->property(kStyleProperty));
    replacement->setObjectName(old->objectName());
    replacement->setGeometry(old->geometry());
    replacement->setEnabled(old->isEnabled());
    // isHidden and not isVisible: on a form not yet shown isVisible is false for every control,
    // and the replacement would then stay hidden for good.
    replacement->setVisible(!old->isHidden());
    // Stacking and tab order are taken relative to the old widget, so both steps must come before
    // its deletion.
    replacement->stackUnder(old);
    QWidget::setTabOrder(old, replacement);
    delete old;
    return replacement;
}

// Sets the text in the way the widget's class holds it. Widgets without a single text of their
// own, lists and non-editable combo boxes among them, are left unchanged, and so is a null
// pointer.
void CFormBuilder::SetItemText(QWidget* w, const std::string& text)
{
    const QString t = NvQ(text);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(t);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        const uint style = l->property(kStyleProperty).toUInt();
        const bool prefix = !(style & NvStyle::StaticNoPrefix);
        // Same rule as in Build: with a buddy QLabel handles the markers itself, without one they
        // are taken out here.
        l->setText(prefix && !l->buddy() ? StripMnemonics(t) : t);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(t);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(t);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(t);
    } else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) {
        c->setEditText(t);
    }
}

// Gives what the widget holds, which may differ from what was set: "&Name" on a label without a
// buddy reads back as "Name", while a button returns its markers. A combo box gives its current
// entry even when it is not editable.
std::string CFormBuilder::GetItemText(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return NvU(b->text());
    if (auto* l = qobject_cast<const QLabel*>(w)) return NvU(l->text());
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return NvU(e->text());
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return NvU(p->toPlainText());
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return NvU(g->title());
    if (auto* c = qobject_cast<const QComboBox*>(w)) return NvU(c->currentText());
    return std::string();
}

void CFormBuilder::RegisterControlClass(const std::string& className, ControlFactory factory)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    // A second registration replaces the first; an empty factory removes the class, and its
    // controls become empty widgets again.
    if (factory) r.classes[className] = std::move(factory);
    else r.classes.erase(className);
}

void CFormBuilder::SetClassIdFactory(ControlFactory factory)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.classIdFactory = std::move(factory);
}

void CFormBuilder::SetFontSubstitute(const std::string& templateFamily, const std::string& family)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Replaces the whole list of preferences with this one family; SetFontSubstitutes takes
    // several.
    r.fontSubstitutes[templateFamily] = {family};
}

std::vector<std::string> CFormBuilder::FontSubstitutes(const std::string& templateFamily)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.fontSubstitutes.find(templateFamily);
    // Returned as a copy, since another thread may change the map once the lock is released.
    return it == r.fontSubstitutes.end() ? std::vector<std::string>() : it->second;
}

void CFormBuilder::SetFontSubstitutes(const std::string& templateFamily, std::vector<std::string> families)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    // With an empty list the entry goes away, and TemplateFont then asks for the template's family
    // by its own name. This also keeps empty lists out of the map through this call.
    if (families.empty()) r.fontSubstitutes.erase(templateFamily);
    else r.fontSubstitutes[templateFamily] = std::move(families);
}
