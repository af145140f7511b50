// The about box (dialog 1001): seven texts from the caller (caption, four
// static texts, the OK button's caption and a read-only multi-line text)
// beside the laser animation CMyPicture. A left click in the dialog pauses
// or resumes the animation.
#pragma once

#include "CDialog.h"

#include <string>

class CMyPicture;

class CDlgAboutNorvalith : public CDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 1001;
    enum : int {
        IDC_ABOUT_EDIT = 1001,
        IDC_ABOUT_BOTTOM = 2041,
        IDC_ABOUT_EDIT_LABEL = 2042,
        IDC_ABOUT_FRAME = 2043,
        IDC_ABOUT_FRAME_TEXT = 2044,
        IDC_ABOUT_TOP = 2006,
        IDC_ABOUT_ICON = 2040,
    };
    // Where the animation sits, in pixels of the dialog.
    static QRect PictureRect();

    explicit CDlgAboutNorvalith(QWidget* parent = nullptr);

    static CDialogTemplate MakeTemplate();

    CMyPicture* Picture() const { return m_pPicture; }

    // The seven texts (UTF-8), set before the dialog runs.
    std::string m_strCaption;
    std::string m_strTopText;
    std::string m_strFrameText;
    std::string m_strEditLabel;
    std::string m_strBottomText;
    std::string m_strButtonText;
    std::string m_strEditText;

protected:
    bool OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CMyPicture* m_pPicture = nullptr;
};
