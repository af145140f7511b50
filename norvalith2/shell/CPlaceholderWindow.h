// The stand-in of a main window that is not built yet: a main window with
// the kind's caption, the status panels, and the shell's commands
// (Preferences, loading and saving parameter sets with the recent list,
// EXIT), so the program runs from the splash window to the exit routine
// meanwhile. As the input selection window it also runs the first-run
// windows at its load.
//
// Navigation.h loads it for any kind whose loader is not registered;
// registering the real window's loader in ProgramWindows.cpp replaces it.
#pragma once

#include "CForm.h"
#include "Navigation.h"

class CMenuArray;

class CPlaceholderWindow : public CForm {
    Q_OBJECT
public:
    explicit CPlaceholderWindow(MainWindow kind);

    // Makes, loads and shows the stand-in for the kind.
    static CForm* LoadFor(MainWindow kind);
    void Load();

    MainWindow Kind() const { return m_kind; }
    CMenuArray& ParamMenu() const { return *m_mnuParam; }
    int ParamMenuCount() const { return m_paramMenuCount; }

    void LoadParams();
    void SaveParams();
    void Preferences();

private:
    MainWindow m_kind;
    CMenuArray* m_mnuParam = nullptr;
    int m_paramMenuCount = 0;
};
