/*
 * Shows an about box whose texts come from the caller and whose picture is animated. MakeTemplate
 * lays out the controls with empty texts, and OnInitDialog fills them from the string members,
 * enlarges the window if needed and starts the picture. The strings are read just that once, so
 * they must be set before the dialog is initialised. After that, left clicks reach the picture
 * through mousePressEvent.
 */
#include "CDlgAboutNorvalith.h"

#include "CMyPicture.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

CDialogTemplate CDlgAboutNorvalith::MakeTemplate()
{
    using namespace NvStyle;
    // The controls end at 173 of the 363 units of width, which leaves the right part free for the
    // picture.
    CDialogTemplate t = NvDialogTemplate(kTemplateId, "", 363, 254, ModalDialog | DialogSetFont);
    t.items = {
        {IDC_ABOUT_ICON, "STATIC", "", 7, 7, 32, 30, Visible | StaticIcon, 0},
        {IDC_ABOUT_TOP, "STATIC", "", 45, 9, 128, 32, Visible | StaticLeft | StaticNoPrefix, 0},
        {IDC_ABOUT_FRAME, "BUTTON", "", 7, 44, 166, 62, Visible | ButtonGroupBox, 0},
        {IDC_ABOUT_FRAME_TEXT, "STATIC", "", 14, 55, 152, 46, Visible | StaticLeft, 0},
        {IDC_ABOUT_EDIT_LABEL, "STATIC", "", 7, 112, 166, 9, Visible | StaticLeft, 0},
        {IDC_ABOUT_EDIT, "EDIT", "", 7, 122, 166, 88,
         Visible | Border | TabStop | EditMultiLine | EditReadOnly | EditAutoVScroll | VScroll, 0},
        {IDC_ABOUT_BOTTOM, "STATIC", "", 7, 214, 166, 16, Visible | StaticLeft, 0},
        {IDOK, "BUTTON", "", 123, 234, 50, 14, Visible | TabStop | ButtonDefPush, 0},
    };
    return t;
}

QRect CDlgAboutNorvalith::PictureRect()
{
    // QRect built from two points includes both corners, hence 536 and 404: the picture is 267
    // pixels wide and 395 high.
    return QRect(QPoint(270, 10), QPoint(536, 404));   // (270, 10) to (537, 405), right and bottom excluded
}

CDlgAboutNorvalith::CDlgAboutNorvalith(QWidget* parent) : CDialog(MakeTemplate(), parent) {}

bool CDlgAboutNorvalith::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowTitle(QString::fromStdString(m_strCaption));
    SetDlgItemText(IDC_ABOUT_TOP, m_strTopText);
    SetDlgItemText(IDC_ABOUT_FRAME_TEXT, m_strFrameText);
    SetDlgItemText(IDC_ABOUT_EDIT_LABEL, m_strEditLabel);
    SetDlgItemText(IDC_ABOUT_BOTTOM, m_strBottomText);
    // The caller's line breaks may be "\r\n"; the box breaks lines at "\n".
    std::string editText;
    editText.reserve(m_strEditText.size());
    for (std::size_t i = 0; i < m_strEditText.size(); ++i) {
        // Drops a '\r' only when '\n' follows, so "a\r\nb" becomes "a\nb" while a lone '\r' stays.
        // The length test keeps a '\r' at the very end from reading past the text.
        if (m_strEditText[i] == '\r' && i + 1 < m_strEditText.size() && m_strEditText[i + 1] == '\n') continue;
        editText += m_strEditText[i];
    }
    SetDlgItemText(IDC_ABOUT_EDIT, editText);
    SetDlgItemText(IDOK, m_strButtonText);
    if (auto* icon = GetDlgItemAs<QLabel>(IDC_ABOUT_ICON)) {
        const QImage image = CMyPicture::LoadResourceIcon(CMyPicture::IDI_ABOUT);
        if (!image.isNull()) icon->setPixmap(QPixmap::fromImage(image));
        icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // The picture keeps its place in pixels; a dialog font with smaller
    // dialog units must not cut it off.
    const QRect picture = PictureRect();
    // Leaves 8 pixels beyond the picture's last column and row, so at least 544 x 412. Taking the
    // larger value for each side means the window can grow here but not shrink.
    if (width() < picture.right() + 8 || height() < picture.bottom() + 8)
        SetWindowSize(std::max(width(), picture.right() + 8), std::max(height(), picture.bottom() + 8));
    m_pPicture = new CMyPicture(this);
    m_pPicture->Start(this, picture, CMyPicture::IDB_ABOUT_BLANK, CMyPicture::IDB_ABOUT_ENGRAVED, 10);
    return true;
}

void CDlgAboutNorvalith::mousePressEvent(QMouseEvent* event)
{
    // The pointer is null until OnInitDialog has made the picture. The base class gets the press
    // in either case, so its own handling still runs.
    if (event->button() == Qt::LeftButton && m_pPicture) m_pPicture->ToggleTimer();
    CDialog::mousePressEvent(event);
}
