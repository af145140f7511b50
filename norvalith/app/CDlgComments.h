// Edits the engraver's comments of a session. The text is the session's
// own: Windows-1252 bytes with "\r\n" line breaks, as the session file and
// the printed report keep it. OK copies the edit back as a comment keeps
// it (NvCommentText); Cancel leaves the text as it was.
#pragma once

#include "CDialog.h"

#include <string>

class CDlgComments : public CDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 191;
    static constexpr int kEditId = 1026;

    explicit CDlgComments(const std::string& comments, QWidget* parent = nullptr);

    static CDialogTemplate MakeTemplate();

    std::string m_strComments;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};
