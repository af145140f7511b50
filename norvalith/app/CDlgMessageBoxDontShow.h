// A question or information box whose caller chooses caption, message,
// button labels, window size and which of its two check boxes appear:
// "Don't show this message again." (1027), whose state the caller keeps as
// a message-alert switch, and an "always use this answer" box (1026).
//
// Set the members, DoModal (1 = button 1, yes/OK; 2 = button 2, no/Cancel,
// also Esc and the close box), read the members. Texts are UTF-8.
#pragma once

#include "CDialog.h"

#include <string>

class QLabel;

class CDlgMessageBoxDontShow : public CDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 198;
    static constexpr int kMessageId = 1025;
    static constexpr int kAlwaysId = 1026;
    static constexpr int kDontShowId = 1027;

    explicit CDlgMessageBoxDontShow(QWidget* parent = nullptr);

    // Shows the box for a caller that keeps an alert switch: nothing is
    // shown while the switch is 0 (result 0). Otherwise the answer is
    // returned and the switch becomes 0 when "Don't show this message
    // again." was ticked, 1 when not; after button 2 only when
    // storeAfterButton2 is set.
    int DoModalForAlert(int& alertSwitch, bool storeAfterButton2);

    static CDialogTemplate MakeTemplate();

    std::string m_strDontShowText;
    std::string m_strAlwaysText;
    std::string m_strTitle;
    std::string m_strMessage;
    std::string m_strOkText;
    std::string m_strCancelText;
    int m_bDontShow = 0;
    int m_bAlways = 0;
    int m_bShowDontShow = 1;
    int m_bShowAlways = 0;
    int m_bShowOk = 1;
    int m_bShowCancel = 1;
    int m_nHeight = 130;
    int m_nWidth = 300;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void StoreCheckBoxes();
    // The box at the caller's size: buttons and check boxes at the bottom
    // edge as the box was designed, a check box whose text does not fit
    // beside the buttons moved above them, and the message over the room
    // left above, fitted by FitMessage.
    void LayOut();
    // The message in the label: its own lines when they fit the label
    // (at the dialog's font or up to a point smaller), else its paragraphs
    // flowing at the label's width, in the largest font that fits.
    void FitMessage(QLabel& label) const;
};

// The main program's texts these windows use, added to the application's
// string table when it has none of its own yet.
void NvAddEngineUiStrings();
