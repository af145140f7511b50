// Moving between the main windows of norvalith2.
//
// The five main windows follow each other: the splash window opens the
// input selection window; from there the material, interactive process or
// results window; from the results window the input selection (New Image),
// process (Reprocess) or plaque window; from the plaque window the input
// selection window. Only one main window is loaded at a time: moving on
// makes the next window (its load shows it), lets pending events run and
// unloads the current one.
//
// The shell cannot see the windows above it: it makes them through the
// window maker the program state was built with (CProgram::Windows). The
// program's own maker (CProgramWindows, norvalith2/app/) makes each kind by
// its own class's loader, which constructs the window, runs its load
// handler (which shows it) and returns it; a test hands in a maker of its
// own.
//
// The modal windows (preferences, first run, resolution, description,
// about, report, print size) are not moved to: the window that needs one
// shows it with ShowModal and checks ProgramEnding() when it returns.
#pragma once

#include <QPointer>

class CForm;

enum class MainWindow { Input, Material, Process, Results, Plaque };

// What makes the main windows. LoadWindow makes the window of the kind and
// runs its load, which shows it; nullptr when the load ended the program or
// gave up.
class IMainWindowMaker {
public:
    virtual ~IMainWindowMaker() = default;
    virtual CForm* LoadWindow(MainWindow kind) = 0;
};

// Makes and loads a main window of the kind (with the wait pointer while it
// loads). Nothing once the program is ending.
CForm* LoadMainWindow(MainWindow kind);

// Moving on from the current window: the wait pointer, the next window
// loaded, pending events, the current one unloaded, pending events, the
// default pointer. Returns the next window.
CForm* MoveToWindow(CForm& current, MainWindow next);

// A main window of class W made and its load (which shows it) run: the
// window, or nullptr when the load unloaded it (it ended the program or
// gave up). Each main window's LoadNew.
template <class W>
CForm* MakeAndLoad()
{
    QPointer<W> form = new W;
    form->Load();
    return form;
}
