// frmPreferences, the "Preferences Window": the modal window in which the
// user chooses the engraver from the machine library, edits its
// properties and sets the program's options. A thin layer over
// CPreferencesModel: each command copies the boxes into the model, runs
// the model's rule and shows the model again.
//
// The input window opens it (Preferences, and on a first run when the
// first-run window defined no machine) and passes itself as the owner:
// OK and Cancel refit the owner's parameters to the machine and show the
// machine line in its status panel.
#pragma once

#include "CForm.h"
#include "CPreferencesModel.h"

#include <QPointer>

class CFrmPreferences : public CForm {
    Q_OBJECT
public:
    explicit CFrmPreferences(CForm* owner = nullptr);

    // The load handler.
    void Load();
    // Makes the window, loads it and shows it modally; returns when it has
    // closed (or the program is ending).
    static void ShowFor(CForm* owner);

    CPreferencesModel& Model() { return m_model; }

    // The commands, as the buttons run them.
    void LoadMachine();
    void RestoreDefault();
    void AddDpi();
    void DeleteDpi();
    void AddLens();
    void DeleteLens();
    void OkClicked();
    void CancelClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class Command>
    void Run(Command command);
    void Pull();
    void Push();
    void Refit();

    QPointer<CForm> m_owner;
    CPreferencesModel m_model;
    QObject* m_mouseCheck = nullptr;   // the maximize box a mouse press went to
};
