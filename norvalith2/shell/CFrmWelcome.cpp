/*
 * Turns the model's machine captions into a column of options and hands the user's choice and
 * power back to the model. ShowFor drives the order: construct, Load, modal display, Unload.
 * CFirstRunModel holds the choice and the power text, while the window keeps the option geometry,
 * the number that fit and the first one shown. Wheel and focus events set the scroll bar's value,
 * and the bar's signals then lead to ScrollOptions, which moves the options.
 */
#include "CFrmWelcome.h"

#include "CFormScrollBar.h"
#include "CPictureBox.h"
#include "CProgram.h"
#include "CSSCommand.h"
#include "CSSOption.h"
#include "CTextBox.h"
#include "FormsBusy.h"
#include "MachineFit.h"
#include "Nv2Strings.h"

#include <QImage>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

using namespace Nv2Ids;

constexpr std::uint32_t kCream = 0xE0F0FF;

// Inner area 7680 x 7395 twips over the cherry picture: the title, the
// machine panel (SSPanel1 on the larger SSPanel2) with the options in
// picMachines, the power box and OK.
const CFormControlSpec kControls[] = {
    {.name = "Label1", .kind = FormCtl::Label, .left = 240, .top = 240, .width = 7200, .height = 615,
     .textId = WelcomeCaption, .fontSize = 18, .bold = 1, .foreColor = kCream, .alignment = 2},
    {.name = "SSPanel2", .kind = FormCtl::Panel3D, .left = 960, .top = 1080, .width = 5760, .height = 4440},
    {.name = "SSPanel1", .kind = FormCtl::Panel3D, .left = 1080, .top = 1200, .width = 5520, .height = 4200,
     .textId = WelcomeSelectMachine, .fontSize = 9.75f, .bold = 1, .alignment = 6},
    {.name = "picMachines", .kind = FormCtl::PictureBox, .parent = "SSPanel1", .left = 240, .top = 480,
     .width = 4800, .height = 3480, .border = 0},
    {.name = "vsbMachines", .kind = FormCtl::VScrollBar, .parent = "SSPanel1", .left = 5040, .top = 480,
     .width = 255, .height = 3480, .visible = false},
    {.name = "optMachine", .index = 1, .kind = FormCtl::Option3D, .parent = "picMachines", .left = 120,
     .top = 120, .width = 4560, .height = 435, .fontSize = 9.75f, .bold = 1},
    {.name = "Label3", .kind = FormCtl::Label, .left = 600, .top = 5820, .width = 2880, .height = 315,
     .textId = WelcomeEnterPower, .fontSize = 9.75f, .bold = 1, .foreColor = kCream, .alignment = 1},
    {.name = "txtWatts", .kind = FormCtl::TextBox, .left = 3540, .top = 5760, .width = 1080, .height = 375,
     .fontSize = 9.75f, .alignment = 1},
    {.name = "Label4", .kind = FormCtl::Label, .left = 4740, .top = 5820, .width = 1200, .height = 315,
     .textId = PrefWatts, .fontSize = 9.75f, .bold = 1, .foreColor = kCream},
    {.name = "cmdOK", .kind = FormCtl::Command3D, .left = 3120, .top = 6540, .width = 1440, .height = 555,
     .textId = PrefOk, .fontSize = 9.75f, .bold = 1},
};

CFormSpec WelcomeSpec()
{
    CFormSpec s;
    s.name = "frmWelcome";
    s.captionId = WelcomeCaption;
    s.width = 7680;
    s.height = 7395;
    s.controlBox = false;
    return s;
}

}  // namespace

CFrmWelcome::CFrmWelcome(CForm* owner) : CForm(WelcomeSpec(), kControls), m_owner(owner)
{
    SetShowsDiskSpace(false);
    connect(Ctl<CSSCommand>("cmdOK"), &CSSCommand::Click, this, [this] { OkClicked(); });
    // The bar counts from 0 and the options from 1, so bar value 0 puts option 1 at the top.
    connect(Ctl<CFormScrollBar>("vsbMachines"), &CFormScrollBar::Change, this,
            [this](int v) { ScrollOptions(v + 1); });
    connect(Ctl<CFormScrollBar>("vsbMachines"), &CFormScrollBar::Scroll, this,
            [this](int v) { ScrollOptions(v + 1); });
    // The box is filtered as well as the options, so the wheel also works over the parts of it
    // that no option covers.
    Control("picMachines")->installEventFilter(this);
}

// The fit comes before the options are laid out, because ShowDefaultMachines measures the controls
// as they stand at that moment.
void CFrmWelcome::Load()
{
    FitFormToScreen(7800, 7800, false, true);
    Surface().SetPicture(QImage(QString::fromStdString(Program().Folders.AppPath("MATERIAL/CHERRY.BMP"))));
    ShowDefaultMachines();
}

void CFrmWelcome::ShowFor(CForm* owner)
{
    if (ProgramEnding()) return;
    // QPointer becomes null if the window is destroyed during its modal run, so the test after
    // ShowModal never touches a dead object. A window that was hidden but not unloaded is unloaded
    // there.
    QPointer<CFrmWelcome> form = new CFrmWelcome(owner);
    form->Load();
    form->ShowModal();
    if (form && form->IsLoaded() && !form->isVisible()) form->Unload();
}

void CFrmWelcome::ShowDefaultMachines()
{
    CProgram& p = Program();
    m_model.Open(p.Session, p.Folders.DefaultMachineFile(), p.Folders.CurrentMachineFile());
    const std::vector<std::string> captions = m_model.Captions();
    const int n = static_cast<int>(captions.size());

    QWidget* first = Control("optMachine", 1);
    const CFitRect r = TwipsRect(first);
    m_optionTop = r.top;
    m_optionHeight = r.height;
    // Option 1 comes from the control table and the others are loaded as further members of its
    // array. With the table's top of 120 and height of 435 twips, option 3 goes to 120 + 2 * 435 =
    // 990.
    for (int i = 2; i <= n; ++i) {
        QWidget* o = LoadControl("optMachine", i);
        Move(o, r.left, r.top + static_cast<float>(i - 1) * r.height);
    }
    CBusyScope busy;
    // The loop runs at least once, so that with an empty library option 1, which exists anyway, is
    // hidden.
    for (int i = 1; i <= std::max(n, 1); ++i) {
        auto* o = Ctl<CSSOption>("optMachine", i);
        if (i <= n) o->SetCaption(QString::fromStdString(captions[static_cast<std::size_t>(i - 1)]));
        o->setVisible(i <= n);
        o->setEnabled(true);
        // The value is set before this option's handler is connected, so preselecting option 1
        // does not call Choose through it.
        o->SetValue(i == 1 ? -1 : 0);
        connect(o, &CSSOption::Click, this, [this, i](short value, bool) {
            // Acts on the option being switched on (-1) and ignores the one being switched off.
            // Choose changes the model's power text, which is then copied to the box and replaces
            // what was typed there.
            if (value == -1) {
                m_model.Choose(i);
                Ctl<CTextBox>("txtWatts")->setText(QString::fromStdString(m_model.txtWatts));
            }
        });
        o->installEventFilter(this);
    }
    Ctl<CTextBox>("txtWatts")->setText(QString::fromStdString(m_model.txtWatts));

    // When more machines than fit: the scroll bar beside the box.
    const float boxHeight = TwipsRect(Control("picMachines")).height;
    // Counts the whole options below the top margin: with 3480, 120 and 435 twips, 3360 / 435 =
    // 7.7 gives 7. At least 1 is kept, and a height of 0 gives n, which avoids the division and
    // leaves the bar hidden.
    m_fit = m_optionHeight > 0 ? std::max(1, static_cast<int>(std::floor((boxHeight - m_optionTop) / m_optionHeight)))
                               : n;
    auto* bar = Ctl<CFormScrollBar>("vsbMachines");
    if (n > m_fit) {
        // With 10 machines and room for 7 the range is 0 to 3, and value 3 shows options 4 to 10.
        // A large step of 6 keeps one option of the previous view in sight.
        bar->SetRange(0, n - m_fit);
        bar->SetSmallChange(1);
        bar->SetLargeChange(std::max(1, m_fit - 1));
        bar->SetValue(0);
        bar->show();
    } else {
        bar->hide();
    }
    m_firstShown = 1;
}

void CFrmWelcome::ScrollOptions(int first)
{
    const int n = m_model.MachineCount();
    // The upper limit keeps the last options at the bottom of the box; the inner max covers lists
    // shorter than the box.
    first = std::clamp(first, 1, std::max(1, n - m_fit + 1));
    m_firstShown = first;
    for (int i = 1; i <= n; ++i) {
        QWidget* o = Control("optMachine", i);
        const CFitRect r = TwipsRect(o);
        // Positions are computed from the stored top, not from the current one, so repeated
        // scrolling adds up no error. With first = 4, option 1 goes to 120 - 3 * 435 = -1185,
        // outside the box, which clips it.
        Move(o, r.left, m_optionTop + static_cast<float>(i - first) * m_optionHeight);
    }
}

bool CFrmWelcome::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* bar = Ctl<CFormScrollBar>("vsbMachines");
        if (bar->isVisible()) {
            // Qt reports 120 units for a usual wheel notch, positive when turned away from the
            // user. A delta of 240 thus lowers the value by 2 and moves towards the first option.
            const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
            bar->SetValue(bar->Value() - steps);
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // An option reached with the keyboard is scrolled into the box.
        const int i = ControlIndex(qobject_cast<QWidget*>(watched));
        auto* bar = Ctl<CFormScrollBar>("vsbMachines");
        if (i >= 1 && bar->isVisible()) {
            // An option above the view becomes the first shown, one below it the last. With room
            // for 7 and options 1 to 7 in view, reaching option 9 sets value 2, which shows 3 to
            // 9.
            if (i < m_firstShown) bar->SetValue(i - 1);
            else if (i >= m_firstShown + m_fit) bar->SetValue(i - m_fit);
        }
    }
    return CForm::eventFilter(watched, event);
}

void CFrmWelcome::OkClicked()
{
    if (BusyFlag) return;
    // Typing in the box does not reach the model by itself, so the text is copied just before Ok
    // uses it. If Ok returns false, the window stays open with the user's entries.
    m_model.txtWatts = Ctl<CTextBox>("txtWatts")->text().toStdString();
    const bool done = m_model.Ok([this] { MatchMachineSettings(m_owner); });
    if (done) Unload();
}
