// frmWelcome, "Welcome to Norvalith": the modal window of a first run that
// offers every machine of the default library as an option, with the
// chosen machine's power in a box the user may change (CFirstRunModel).
// The options are stacked one option height apart in a box of their own;
// when there are more machines than fit, a scroll bar beside them (and the
// mouse wheel over them) scrolls them.
#pragma once

#include "CFirstRunModel.h"
#include "CForm.h"

#include <QPointer>

class CFrmWelcome : public CForm {
    Q_OBJECT
public:
    explicit CFrmWelcome(CForm* owner = nullptr);

    void Load();
    // Makes the window, loads it and shows it modally.
    static void ShowFor(CForm* owner);

    CFirstRunModel& Model() { return m_model; }
    void OkClicked();
    // The first option shown in the box (1-based) after scrolling.
    int FirstShownOption() const { return m_firstShown; }
    int OptionsThatFit() const { return m_fit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowDefaultMachines();
    void ScrollOptions(int first);

    QPointer<CForm> m_owner;
    CFirstRunModel m_model;
    float m_optionTop = 0;
    float m_optionHeight = 0;
    int m_fit = 0;
    int m_firstShown = 1;
};
