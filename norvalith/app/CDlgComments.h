// Edits the engraver's comments of a session. The text is the session's
// own: Windows-1252 bytes with "\r\n" line breaks, as the session file and
// the printed report keep it. OK copies the edit back as a comment keeps
// it (NvCommentText); Cancel leaves the text as it was.
//
// The box holds kMaxChars characters, a line break one: comments are text
// for the printed report, and a page of text is enough for any; a paste or
// a drop takes the start that fits and says that the rest was left out,
// and typing stops there. Comments longer than that (a session saved
// before the box had a limit keeps them whole) show their first kMaxChars
// characters, and the box says so when it opens; left as shown, they stay
// whole on OK.
#pragma once

#include "CDialog.h"

#include <QString>

#include <string>

class CDlgComments : public CDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 191;
    static constexpr int kEditId = 1026;
    // A printed page of text: 50 lines of 80 characters.
    static constexpr int kMaxChars = 4000;

    explicit CDlgComments(const std::string& comments, QWidget* parent = nullptr);

    static CDialogTemplate MakeTemplate();

    std::string m_strComments;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // The comments were longer than the box and it shows their start, as
    // it held it when the dialog opened.
    bool m_bShortened = false;
    QString m_strShown;
};
