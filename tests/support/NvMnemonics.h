// The mnemonics of a window (Alt and an underlined letter) as Qt takes
// them: the text of a button (push button, check box, radio button, tool
// button, a form's 3-D button), a label with a buddy, a group box's title,
// a tab's text and a menu bar's titles. Two of one window that share a
// letter make Alt+letter go to either, so that Alt+P meant for a list can
// press a button; a menu's items are a set of their own, a menu at a time.
//
// A control counts while it is visible in its window, enabled or not (a
// disabled one comes back with the state that enables it). The controls
// inside a session window of a workspace (an MDI sub-window) take their
// keys only while that sub-window is the active one: they count with the
// window around them, each sub-window apart from the others.
//
// A label that marks a mnemonic but has no buddy shows its '&' as it
// stands; that is said too.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QTabBar>
#include <QWidget>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nvtest {

// The letter a text's mnemonic marks, upper-cased ("Sa&ve" gives 'V',
// "&&" none); a null QChar when it has none.
inline QChar MnemonicLetter(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return QChar();
}

namespace detail {

// A widget's name for a message: its class, object name and text.
inline std::string Named(const QObject* o, const QString& text)
{
    std::string name = o->metaObject()->className();
    if (!o->objectName().isEmpty()) name += " " + o->objectName().toStdString();
    return name + " \"" + text.toStdString() + "\"";
}

// The nearest MDI sub-window the widget lies in, below its window; null
// when none.
inline const QWidget* SubWindowOf(const QWidget* w)
{
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (p->windowType() == Qt::SubWindow) return p;
    return nullptr;
}

using Letters = std::map<QChar, std::vector<std::string>>;

inline void Add(Letters& letters, const QObject* owner, const QString& text)
{
    const QChar c = MnemonicLetter(text);
    if (!c.isNull()) letters[c].push_back(Named(owner, text));
}

inline void SayClashes(const Letters& letters, const std::string& where, std::vector<std::string>& out)
{
    for (const auto& [letter, owners] : letters) {
        if (owners.size() < 2) continue;
        std::string text = where + ": Alt+" + QString(letter).toStdString() + " is taken by";
        for (const std::string& o : owners) text += " " + o + ";";
        text.pop_back();
        out.push_back(text);
    }
}

inline void MenuClashes(const QMenu* menu, const std::string& path, std::set<const QMenu*>& seen,
                        std::vector<std::string>& out)
{
    if (!menu || !seen.insert(menu).second) return;
    Letters letters;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        Add(letters, a, a->text());
        if (a->menu()) MenuClashes(a->menu(), path + " > " + a->text().toStdString(), seen, out);
    }
    SayClashes(letters, "menu " + path, out);
}

}  // namespace detail

// What shares a letter in the window (whose name starts each line), and
// its labels that show their '&'; empty when nothing does.
inline std::vector<std::string> MnemonicClashes(const QWidget* window, const std::string& name)
{
    using namespace detail;
    std::vector<std::string> out;
    Letters own;                                         // the window's, outside any sub-window
    std::map<const QWidget*, Letters> subWindows;        // each sub-window's own
    std::vector<const QMenu*> menus;
    const auto letters = [&](const QWidget* w) -> Letters& {
        const QWidget* sub = SubWindowOf(w);
        return sub ? subWindows[sub] : own;
    };
    std::vector<const QWidget*> widgets{window};
    for (const QWidget* w : window->findChildren<QWidget*>()) widgets.push_back(w);
    for (const QWidget* w : widgets) {
        if (w->window() != window || (w != window && !w->isVisibleTo(window))) continue;
        if (const auto* b = qobject_cast<const QAbstractButton*>(w)) {
            Add(letters(w), b, b->text());
        } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
            if (l->buddy()) Add(letters(w), l, l->text());
            else if (l->textFormat() != Qt::PlainText && !MnemonicLetter(l->text()).isNull())
                out.push_back(name + ": " + Named(l, l->text()) + " shows its '&': it has no buddy");
        } else if (const auto* g = qobject_cast<const QGroupBox*>(w)) {
            Add(letters(w), g, g->title());
        } else if (const auto* t = qobject_cast<const QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i)) Add(letters(w), t, t->tabText(i));
        } else if (const auto* bar = qobject_cast<const QMenuBar*>(w)) {
            for (const QAction* a : bar->actions()) {
                if (a->isSeparator() || !a->isVisible()) continue;
                Add(letters(w), a, a->text());
                if (a->menu()) menus.push_back(a->menu());
            }
        }
    }
    SayClashes(own, name, out);
    for (auto& [sub, theirs] : subWindows) {
        // A sub-window's keys and those of the window around it.
        Letters both = own;
        for (const auto& [letter, owners] : theirs)
            for (const std::string& o : owners) both[letter].push_back(o);
        Letters onlyNew;
        for (const auto& [letter, owners] : both)
            if (theirs.count(letter)) onlyNew[letter] = owners;
        SayClashes(onlyNew, name + " (" + sub->windowTitle().toStdString() + ")", out);
    }
    std::set<const QMenu*> seen;
    for (const QMenu* m : menus) detail::MenuClashes(m, m->title().toStdString(), seen, out);
    // Menus of the window's own not on its menu bar (a tool button's, a
    // context menu made beforehand).
    for (const QMenu* m : window->findChildren<QMenu*>())
        if (!seen.count(m)) detail::MenuClashes(m, m->title().toStdString(), seen, out);
    return out;
}

// The same for a menu bar of its own (one the window swaps in).
inline std::vector<std::string> MenuBarClashes(const std::vector<QMenu*>& bar, const std::string& name)
{
    using namespace detail;
    std::vector<std::string> out;
    Letters letters;
    std::set<const QMenu*> seen;
    for (const QMenu* m : bar) {
        Add(letters, m, m->title());
        detail::MenuClashes(m, m->title().toStdString(), seen, out);
    }
    SayClashes(letters, name + " menu bar", out);
    return out;
}

}  // namespace nvtest
