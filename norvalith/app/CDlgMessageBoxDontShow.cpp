#include "CDlgMessageBoxDontShow.h"

#include "CStringTable.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <vector>

namespace {

constexpr int kIdsYes = 5139;
constexpr int kIdsNo = 5140;

}  // namespace

void NvAddEngineUiStrings()
{
    CStringTable& t = CStringTable::App();
    t.AddIfMissing(5139, "YES");
    t.AddIfMissing(5140, "NO");
    t.AddIfMissing(5205, "Don't show this message again.");
    t.AddIfMissing(5207, "OK");
}

CDialogTemplate CDlgMessageBoxDontShow::MakeTemplate()
{
    using namespace NvStyle;
    CDialogTemplate t = NvDialogTemplate(kTemplateId, "Dialog", 289, 132, ModalDialog);
    t.items = {
        {kMessageId, "STATIC", "Would you like to save the ORIGINAL image with this Sesison?",
         7, 15, 275, 84, Visible | StaticLeft | StaticNoPrefix, 0},
        {kAlwaysId, "BUTTON", "Always save original image with session",
         7, 103, 141, 9, Visible | TabStop | ButtonAutoCheckBox, 0},
        {kDontShowId, "BUTTON", "Don't show this message again.",
         7, 114, 141, 11, Visible | TabStop | ButtonAutoCheckBox, 0},
        {IDOK, "BUTTON", "YES", 249, 111, 33, 14, Visible | TabStop | ButtonDefPush, 0},
        {IDCANCEL, "BUTTON", "NO", 194, 111, 33, 14, Visible | TabStop | ButtonDefPush, 0},
    };
    return t;
}

CDlgMessageBoxDontShow::CDlgMessageBoxDontShow(QWidget* parent) : CDialog(MakeTemplate(), parent)
{
    NvAddEngineUiStrings();
    m_strOkText = CStringTable::App().Get(kIdsYes);
    m_strCancelText = CStringTable::App().Get(kIdsNo);
}

bool CDlgMessageBoxDontShow::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowTitle(NvQ(m_strTitle));
    SetDlgItemText(kMessageId, m_strMessage);
    SetDlgItemText(kDontShowId, m_strDontShowText);
    SetDlgItemText(kAlwaysId, m_strAlwaysText);
    SetDlgItemText(IDOK, m_strOkText);
    SetDlgItemText(IDCANCEL, m_strCancelText);
    CheckDlgButton(kDontShowId, m_bDontShow ? 1 : 0);
    CheckDlgButton(kAlwaysId, m_bAlways ? 1 : 0);
    ShowDlgItem(IDOK, m_bShowOk != 0);
    ShowDlgItem(IDCANCEL, m_bShowCancel != 0);
    ShowDlgItem(kDontShowId, m_bShowDontShow != 0);
    ShowDlgItem(kAlwaysId, m_bShowAlways != 0);

    LayOut();
    return true;
}

void CDlgMessageBoxDontShow::LayOut()
{
    // The window takes the caller's size (and opens centred over its
    // owner); the buttons and check boxes keep their sizes and move to the
    // bottom edge, the buttons to the right.
    SetWindowSize(m_nWidth, m_nHeight);
    const int right = m_nWidth;
    const int bottom = m_nHeight;
    QWidget* b1 = GetDlgItem(IDOK);
    QWidget* b2 = GetDlgItem(IDCANCEL);
    if (b1) b1->move(right - 10 - b1->width(), bottom - 11 - b1->height());
    if (b2) b2->move(right - 2 * b2->width() - 20, bottom - 11 - b2->height());
    QWidget* dontShow = GetDlgItem(kDontShowId);
    QWidget* always = GetDlgItem(kAlwaysId);
    if (dontShow) dontShow->move(dontShow->x(), bottom - 11 - dontShow->height());
    if (always) always->move(always->x(), bottom - 2 * always->height() - 15);

    // The buttons that show, as one row.
    QRect buttons;
    for (QWidget* b : {b1, b2})
        if (b && !b->isHidden()) buttons = buttons.united(b->geometry());

    // A check box beside the buttons ends before them; when its text does
    // not fit there (the fonts here are wider than the ones the box was
    // designed with), it moves above the buttons, and the other check box
    // above it.
    constexpr int kGap = 4;
    int rowTop = buttons.isNull() ? bottom - 11 + kGap : buttons.top();
    QWidget* above = nullptr;          // the lowest check box above the buttons
    for (QWidget* box : {dontShow, always}) {
        if (!box || box->isHidden()) continue;
        if (above) box->move(box->x(), above->y() - kGap - box->height());
        const int room = right - 10 - box->x();
        const bool besideButtons = !buttons.isNull() && box->geometry().bottom() >= buttons.top();
        if (besideButtons) {
            const int beside = buttons.left() - kGap - box->x();
            if (box->sizeHint().width() <= beside) {
                box->resize(std::min(box->width(), beside), box->height());
                continue;
            }
            box->move(box->x(), buttons.top() - kGap - box->height());
        }
        box->resize(std::max(std::min(box->sizeHint().width(), room), std::min(box->width(), room)), box->height());
        above = box;
        rowTop = std::min(rowTop, box->y());
    }
    for (QWidget* box : {dontShow, always})
        if (box && !box->isHidden()) rowTop = std::min(rowTop, box->y());

    // The message keeps its place and spans the window down to the
    // controls, with the margin of its left edge on the right.
    auto* message = GetDlgItemAs<QLabel>(kMessageId);
    if (!message) return;
    const int x = message->x();
    const int y = message->y();
    const int width = std::max(1, right - 2 * x);
    const int height = std::max(message->fontMetrics().lineSpacing(), rowTop - kGap - y);
    message->setGeometry(x, y, width, height);
    FitMessage(*message);
}

void CDlgMessageBoxDontShow::FitMessage(QLabel& label) const
{
    // A text of several lines as written, with its own line breaks; if a
    // line is wider than the window, a somewhat smaller font; else the lines
    // of each paragraph flow together and wrap at the window's width (a
    // text of one line always does); and if that is still too tall, smaller
    // fonts again.
    QString written = NvQ(m_strMessage);
    written.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    written.replace(u'\r', u'\n');
    QString flowing;
    const QStringList lines = written.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        flowing += lines[i];
        if (i + 1 == lines.size()) break;
        const bool joins = !lines[i].trimmed().isEmpty() && !lines[i + 1].trimmed().isEmpty() &&
                           !lines[i + 1].front().isSpace();
        flowing += joins ? QStringLiteral(" ") : QStringLiteral("\n");
    }

    const QFont base = label.font();
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 8.0;
    const int width = label.contentsRect().width();
    const int height = label.contentsRect().height();
    auto fits = [&](const QString& text, qreal points, bool keepLines) {
        QFont f = base;
        f.setPointSizeF(points);
        const QFontMetrics fm(f);
        const QRect wrapped = fm.boundingRect(QRect(0, 0, width, 1000000), Qt::TextWordWrap, text);
        if (wrapped.height() > height) return false;
        if (!keepLines) return true;
        for (const QString& line : text.split(u'\n'))
            if (fm.horizontalAdvance(line) > width) return false;
        return true;
    };
    struct Try {
        const QString* text;
        qreal points;
        bool keepLines;
    };
    std::vector<Try> tries;
    if (lines.size() > 1)
        for (qreal p = size; p >= size - 1.0; p -= 0.5) tries.push_back({&written, p, true});
    for (qreal p = size; p >= 6.0; p -= 0.5) tries.push_back({&flowing, p, false});
    Try chosen = tries.back();
    for (const Try& t : tries)
        if (fits(*t.text, t.points, t.keepLines)) {
            chosen = t;
            break;
        }
    QFont f = base;
    f.setPointSizeF(chosen.points);
    label.setFont(f);
    label.setText(*chosen.text);
}

void CDlgMessageBoxDontShow::StoreCheckBoxes()
{
    m_bDontShow = IsDlgButtonChecked(kDontShowId) ? 1 : 0;
    m_bAlways = IsDlgButtonChecked(kAlwaysId) ? 1 : 0;
}

void CDlgMessageBoxDontShow::OnOK()
{
    StoreCheckBoxes();
    CDialog::OnOK();
}

void CDlgMessageBoxDontShow::OnCancel()
{
    StoreCheckBoxes();
    CDialog::OnCancel();
}

int CDlgMessageBoxDontShow::DoModalForAlert(int& alertSwitch, bool storeAfterButton2)
{
    if (!alertSwitch) return 0;
    const int answer = DoModal();
    if (answer == IDOK || storeAfterButton2) alertSwitch = m_bDontShow ? 0 : 1;
    return answer;
}
