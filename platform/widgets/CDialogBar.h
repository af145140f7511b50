// A bar whose content is a form built from a dialog template, docked at an
// edge of the main window or floating in a small window of its own, as the
// framework's dialog bars are. Its buttons give commands by their ids
// (BindCommands); the bar id names the bar in the saved bar state.
//
// Docked, the bar shows a grip on its left with a button that floats it;
// floating, its small window also has a close box. A bar narrower than its
// template (a small screen) flows its controls into rows rather than cut
// any off; docked, it is as high as its rows and no higher, whatever height
// a saved layout or a drag of the area's edge gave the area before.
#pragma once

#include "CDialogTemplate.h"

#include <QDockWidget>

class CCommandBinder;

class CDialogBar : public QDockWidget {
    Q_OBJECT

public:
    explicit CDialogBar(QWidget* parent = nullptr);
    ~CDialogBar() override;

    // Builds the template's controls into the bar's form (the template's
    // size in dialog units, its font) and names the bar after its id. The
    // bar may dock in the given areas. False when the form cannot be built.
    virtual bool Create(QWidget* parent, const CDialogTemplate& tmpl, Qt::DockWidgetAreas areas, int barId);

    QWidget* GetForm() const { return m_pForm; }
    QWidget* GetDlgItem(int id) const;
    int GetBarId() const { return m_nBarId; }
    bool IsFloating() const { return isFloating(); }

    // Every button of the form executes the command of its id.
    void BindCommands(CCommandBinder& binder);

protected:
    // Closable only while floating.
    void UpdateFeatures(bool floating);

private:
    QWidget* m_pForm = nullptr;
    int m_nBarId = 0;
};
