// The framework's dialog: a QDialog whose controls come from its template
// (CFormBuilder) and whose life follows the classic pattern: the controls
// exist before OnInitDialog runs, button 1 runs OnOK, button 2, Esc and the
// close box run OnCancel, and EndDialog ends the dialog with a result that
// DoModal returns (IDOK 1, IDCANCEL 2, or any code of the dialog's own).
//
// A derived dialog keeps its data in members: it fills its controls in
// OnInitDialog and reads them back in OnOK before calling the base OnOK.
// Clicks of other buttons reach OnCommand(id) and the commandIssued signal;
// other notifications are wired to the controls' own Qt signals, reached
// through GetDlgItem / GetDlgItemAs<T>.
#pragma once

#include "CDialogTemplate.h"
#include "CFormBuilder.h"
#include "NvMessageBox.h"

#include <QDialog>

#include <string>

class CDialog : public QDialog {
    Q_OBJECT

public:
    explicit CDialog(const CDialogTemplate& tmpl, QWidget* parent = nullptr);
    ~CDialog() override;

    // Builds the controls (once), runs OnInitDialog and shows the dialog
    // modally, centred over its owner (NvDialogOwner when it was made
    // without one), a splash screen still up having given way to it
    // (NvSplashGivesWay); returns the code given to EndDialog, or -1 when the
    // dialog could not be made. An owner destroyed meanwhile does not take
    // the dialog with it (CDialogOwnerWatch).
    int DoModal();
    // Builds the controls and runs OnInitDialog without showing the dialog,
    // for modeless use (show() afterwards) and for tests. Runs once; later
    // calls return the first result.
    bool InitDialog();
    void EndDialog(int result);

    QWidget* GetDlgItem(int id) const;
    template <class T>
    T* GetDlgItemAs(int id) const { return qobject_cast<T*>(GetDlgItem(id)); }

    // Texts are UTF-8. For buttons, labels, line and multi-line edits, group
    // boxes and the edit of a combo box.
    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    // 0 unchecked, 1 checked, 2 indeterminate.
    void CheckDlgButton(int id, int check);
    int IsDlgButtonChecked(int id) const;
    void ShowDlgItem(int id, bool show);
    void EnableDlgItem(int id, bool enable);

    // Dialog units of this dialog's template to pixels.
    QRect MapDialogRect(const QRect& dialogUnits) const;
    // Resizes the dialog, also when its template fixed its size.
    void SetWindowSize(int width, int height);

    const CDialogTemplate& Template() const { return m_template; }

signals:
    void commandIssued(int id);

protected:
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnCommand(int id);

    void accept() override;
    void reject() override;

private:
    bool BuildControls();

    CDialogTemplate m_template;
    bool m_bBuilt = false;
    bool m_bInitDone = false;
    bool m_bInitResult = false;
};
