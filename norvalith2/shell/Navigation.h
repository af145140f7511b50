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
// Each main window is made by its own class's loader (LoadProgramWindow in
// ProgramWindows.cpp, one direct call per kind): it constructs the window
// and runs its load handler, which shows it, and returns it (nullptr when
// the load ended the program or gave up). A test may register a loader of
// its own that stands in for a kind's window.
//
// The modal windows (preferences, first run, resolution, description,
// about, report, print size) are not moved to: the window that needs one
// shows it with ShowModal and checks ProgramEnding() when it returns.
#pragma once

#include <functional>

class CForm;

enum class MainWindow { Input, Material, Process, Results, Plaque };

using WindowLoader = std::function<CForm*()>;

// The program's own window of the kind, made and loaded.
CForm* LoadProgramWindow(MainWindow kind);
// Registers (or, with an empty loader, removes) a loader that stands in for
// the kind's own window and returns the previous one.
WindowLoader SetWindowLoader(MainWindow kind, WindowLoader loader);
// Removes every stand-in: each kind loads the program's own window.
void RegisterProgramWindows();

// Makes and loads a main window of the kind (with the wait pointer while it
// loads). Nothing once the program is ending.
CForm* LoadMainWindow(MainWindow kind);

// Moving on from the current window: the wait pointer, the next window
// loaded, pending events, the current one unloaded, pending events, the
// default pointer. Returns the next window.
CForm* MoveToWindow(CForm& current, MainWindow next);
