// A user's hands for a program as installed: a library the package test
// preloads (LD_PRELOAD) into norvalith or norvalith2, which then works the
// program through its windows as a user would, by a script, and says on
// standard error what it did and what the program showed. It uses nothing
// of the programs' code, only Qt's widgets as the program shows them, so
// the program under test is the installed file itself.
//
// NVDRIVE_SCRIPT names the script: one step a line, done in order, each as
// soon as the program lets it be done (blank lines and lines from '#' are
// left out):
//
//   click <name>          the widget of that object name: a button's click,
//                         else a press and release of the left mouse button
//                         in its middle
//   menu <name>           the menu item of that object name or text (without
//                         its '&' and key), once it is enabled
//   file <path>           the file dialog that comes up next takes the path
//   type <name> <text>    the text typed into the field of that object name
//   title <text>          waits for a main window whose title holds the text
//   window <name>         waits for a window of that object name or class
//   seen <class>          waits for a modal window of that class shown since
//                         the step before was done
//   loaded <name>         says each file holding the name in its path that
//                         the process has loaded ("nvdrive: loaded <path>",
//                         a line each), or that none
//   start <program> [<argument> ...]
//                         starts the program beside this one, as the user
//                         would, and says how it ended ("nvdrive: ended
//                         <program> <exit code>")
//   ended                 waits for the program started last to end
//   answer <text> = <button>
//                         from now on a message box whose text holds <text>
//                         is answered with the button of that text; others
//                         get their default button
//
// A step waits while a modal window is up that does not hold its widget.
// Every message box is said with its answer ("nvdrive: box <title> | <text>
// -> <button>"), every other modal window as it shows ("nvdrive: shows
// <class> <title> | <its labels>"), every step once done ("nvdrive: done
// <step>"), and a step that cannot be done yet says what is up.
//
// Without NVDRIVE_SCRIPT the library does nothing. It acts only when the
// program's event loop is about to wait, and then by one call queued to
// that loop, so it never runs inside the program's own handling of an
// event, and it never looks at the clock.
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Step {
    QString verb;
    QString name;
    QString text;
    QString line;
};

struct AnswerRule {
    QString text;
    QString button;
};

void Say(const QString& line)
{
    const QByteArray bytes = ("nvdrive: " + line + "\n").toUtf8();
    std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

QString OneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
    text.replace(QLatin1Char('\n'), QStringLiteral(" | "));
    text.replace(QLatin1Char('\r'), QStringLiteral(" | "));
    return text;
}

// A menu item's text as the user reads it: no '&', no key after a tab.
QString PlainText(QString text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab >= 0) text.truncate(tab);
    text.remove(QLatin1Char('&'));
    return text;
}

bool Within(const QObject* object, const QWidget* window)
{
    for (const QObject* o = object; o; o = o->parent())
        if (o == window) return true;
    return false;
}

// Whether the user could reach it now: shown, and inside the modal window
// when one is up.
bool Reachable(const QWidget* widget, const QWidget* modal)
{
    return widget->isVisible() && widget->isEnabled() && (!modal || Within(widget, modal));
}

// The widget of that object name, else the button of that text.
QWidget* FindWidget(const QString& name, const QWidget* modal)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        QList<QWidget*> candidates = top->findChildren<QWidget*>(name);
        if (top->objectName() == name) candidates.prepend(top);
        for (QWidget* w : candidates)
            if (Reachable(w, modal)) return w;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
            if (PlainText(button->text()) == name && Reachable(button, modal)) return button;
    }
    return nullptr;
}

// What a window shows in words: its labels, in the order they were made.
QString WordsOf(const QWidget* window)
{
    QStringList words;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window) && !label->text().trimmed().isEmpty()) words << OneLine(label->text().trimmed());
    return words.join(QStringLiteral(" / "));
}

// The actions a user reaches on a window: its menu bar's, through every
// menu in it, and the window's own.
void ReachableActions(const QList<QAction*>& actions, QList<QAction*>& into)
{
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible()) continue;
        into.append(action);
        if (QMenu* menu = action->menu()) ReachableActions(menu->actions(), into);
    }
}

// The enabled action of that object name or text on a shown window.
QAction* FindAction(const QString& name, const QWidget* modal)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || (modal && top != modal)) continue;
        QList<QAction*> actions;
        ReachableActions(top->actions(), actions);
        for (QMenuBar* bar : top->findChildren<QMenuBar*>()) ReachableActions(bar->actions(), actions);
        for (QAction* action : actions)
            if ((action->objectName() == name || PlainText(action->text()) == name) && action->isEnabled())
                return action;
    }
    return nullptr;
}

// The files whose path holds name that the process has mapped (the modules
// loaded): "loaded <path>" for each, once, else "not loaded <name>".
QStringList LoadedModules(const QString& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {"not loaded " + name + " (no /proc/self/maps)"};
    QStringList loaded;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0) continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        if (path.contains(name) && !loaded.contains("loaded " + path)) loaded << "loaded " + path;
    }
    if (loaded.isEmpty()) loaded << "not loaded " + name;
    return loaded;
}

class CDriver : public QObject {
public:
    CDriver(std::vector<Step> steps) : m_steps(std::move(steps)) {}

    void Attach(QAbstractEventDispatcher* dispatcher)
    {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CDriver::Look, Qt::DirectConnection);
        QCoreApplication::instance()->installEventFilter(this);
        Say(QStringLiteral("ready, %1 steps").arg(m_steps.size()));
    }

protected:
    // Every modal window the program shows (but message boxes and file
    // dialogs, said as they are answered) is said with its words, as it
    // shows.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(object);
        if (!w->isWindow() || !w->isModal() || qobject_cast<QMessageBox*>(w) || qobject_cast<QFileDialog*>(w))
            return false;
        const QString name = QString::fromUtf8(w->metaObject()->className());
        ++m_shown[name];
        Say("shows " + name + " " + OneLine(w->windowTitle()) + " | " + WordsOf(w));
        return false;
    }

private:
    // The loop is about to wait: what can be done now is queued to it.
    void Look()
    {
        if (m_queued) return;
        std::function<void()> act = Next();
        if (!act) return;
        m_queued = true;
        QMetaObject::invokeMethod(
            this,
            [this, act] {
                m_queued = false;
                act();
            },
            Qt::QueuedConnection);
    }

    // What to do now, or nothing; it changes no window.
    std::function<void()> Next()
    {
        while (m_at < m_steps.size() && m_steps[m_at].verb == QLatin1String("answer")) {
            m_rules.push_back({m_steps[m_at].name, m_steps[m_at].text});
            Done();
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) return AnswerBox(box);
        if (auto* files = qobject_cast<QFileDialog*>(modal)) return AnswerFiles(files);
        if (m_at >= m_steps.size()) return {};
        const Step& step = m_steps[m_at];
        std::function<void()> act = StepAction(step, modal);
        if (!act) Waiting(step, modal);
        return act;
    }

    std::function<void()> StepAction(const Step& step, QWidget* modal)
    {
        if (step.verb == QLatin1String("click")) {
            QPointer<QWidget> w = FindWidget(step.name, modal);
            if (!w) return {};
            return [this, w] {
                if (!w || !Reachable(w, QApplication::activeModalWidget())) return;   // looked at again
                Done();
                if (auto* button = qobject_cast<QAbstractButton*>(w.data())) {
                    button->click();
                    return;
                }
                const QPointF at(w->width() / 2.0, w->height() / 2.0);
                const QPointF global = w->mapToGlobal(at);
                QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(w, &press);
                if (!w) return;
                QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton,
                                    Qt::NoModifier);
                QCoreApplication::sendEvent(w, &release);
            };
        }
        if (step.verb == QLatin1String("menu")) {
            QPointer<QAction> action = FindAction(step.name, modal);
            if (!action) return {};
            const QString name = step.name;
            return [this, action, name] {
                if (!action || action != FindAction(name, QApplication::activeModalWidget())) return;
                Done();
                action->trigger();
            };
        }
        if (step.verb == QLatin1String("type")) {
            QPointer<QWidget> w = FindWidget(step.name, modal);
            if (!w) return {};
            const QString text = step.text;
            return [this, w, text] {
                if (!w || !Reachable(w, QApplication::activeModalWidget())) return;
                Done();
                w->setFocus(Qt::OtherFocusReason);
                for (const QChar c : text) {
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                    QCoreApplication::sendEvent(w, &press);
                    if (!w) return;
                    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                    QCoreApplication::sendEvent(w, &release);
                    if (!w) return;
                }
            };
        }
        if (step.verb == QLatin1String("title")) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (qobject_cast<QMainWindow*>(top) && top->isVisible() && top->windowTitle().contains(step.name)) {
                    const QString title = top->windowTitle();
                    return [this, title] {
                        Say("title " + title);
                        Done();
                    };
                }
            return {};
        }
        if (step.verb == QLatin1String("window")) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && (top->objectName() == step.name || top->inherits(step.name.toUtf8())))
                    return [this] { Done(); };
            return {};
        }
        if (step.verb == QLatin1String("loaded")) {
            const QString name = step.name;
            return [this, name] {
                for (const QString& line : LoadedModules(name)) Say(line);
                Done();
            };
        }
        if (step.verb == QLatin1String("start")) {
            const QStringList words = step.name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            return [this, words] {
                Done();
                Start(words);
            };
        }
        if (step.verb == QLatin1String("seen")) {
            if (m_shown.value(step.name) <= m_shownBefore.value(step.name)) return {};
            return [this] { Done(); };
        }
        if (step.verb == QLatin1String("ended")) {
            if (!m_started || m_started->state() != QProcess::NotRunning) return {};
            return [this] { Done(); };
        }
        if (step.verb == QLatin1String("file")) return {};   // the file dialog is answered when it shows
        return [this, step] {
            Say("unknown step: " + step.line);
            Done();
        };
    }

    std::function<void()> AnswerBox(QMessageBox* box)
    {
        QPointer<QMessageBox> b = box;
        return [this, b] {
            if (!b) return;
            const QString text = OneLine(b->text());
            QAbstractButton* chosen = nullptr;
            for (const AnswerRule& rule : m_rules) {
                if (!text.contains(rule.text)) continue;
                for (QAbstractButton* button : b->buttons())
                    if (PlainText(button->text()) == rule.button) chosen = button;
                if (chosen) break;
            }
            if (!chosen) chosen = b->defaultButton();
            if (!chosen) chosen = b->escapeButton();
            if (!chosen && !b->buttons().isEmpty()) chosen = b->buttons().first();
            Say("box " + OneLine(b->windowTitle()) + " | " + text + " -> " +
                (chosen ? PlainText(chosen->text()) : QStringLiteral("(no button)")));
            if (chosen) chosen->click();
        };
    }

    std::function<void()> AnswerFiles(QFileDialog* dialog)
    {
        QPointer<QFileDialog> d = dialog;
        const bool expected = m_at < m_steps.size() && m_steps[m_at].verb == QLatin1String("file");
        const QString path = expected ? m_steps[m_at].name : QString();
        return [this, d, expected, path] {
            if (!d) return;
            if (!expected) {
                Say("file dialog not in the script: " + OneLine(d->windowTitle()) + " (cancelled)");
                d->reject();
                return;
            }
            Say("file " + OneLine(d->windowTitle()) + " <- " + path);
            Done();
            d->selectFile(path);
            static_cast<QDialog*>(d.data())->accept();
        };
    }

    // Another start of a program, as the user makes it beside this one:
    // without this library.
    void Start(const QStringList& words)
    {
        if (words.isEmpty()) return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LD_PRELOAD"));
        env.remove(QStringLiteral("NVDRIVE_SCRIPT"));
        m_started = new QProcess(this);
        m_started->setProcessEnvironment(env);
        m_started->setProcessChannelMode(QProcess::ForwardedChannels);
        const QString program = words.first();
        connect(m_started, &QProcess::finished, this, [program](int code, QProcess::ExitStatus status) {
            Say(status == QProcess::NormalExit ? QStringLiteral("ended %1 %2").arg(program).arg(code)
                                               : QStringLiteral("ended %1 by a signal").arg(program));
        });
        connect(m_started, &QProcess::errorOccurred, this, [program](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) Say("cannot start " + program);
        });
        m_started->start(program, words.mid(1));
    }

    void Done()
    {
        Say("done " + m_steps[m_at].line);
        m_shownBefore = m_shown;
        ++m_at;
        if (m_at == m_steps.size()) Say(QStringLiteral("all steps done"));
    }

    // Said of a step that cannot be done yet: the windows up, the modal one
    // first; again only when they change.
    void Waiting(const Step& step, QWidget* modal)
    {
        QString up;
        const auto name = [](const QWidget* w) {
            return QString::fromUtf8(w->metaObject()->className()) + " \"" + OneLine(w->windowTitle()) + "\" (" +
                   w->objectName() + ")";
        };
        if (modal) up = "modal " + name(modal);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != modal) up += (up.isEmpty() ? "" : ", ") + name(top);
        const QString line = "waiting to " + step.line + "; up: " + (up.isEmpty() ? QStringLiteral("no window") : up);
        if (line == m_waitingSaid) return;
        m_waitingSaid = line;
        Say(line);
    }

    std::vector<Step> m_steps;
    std::vector<AnswerRule> m_rules;
    std::size_t m_at = 0;
    bool m_queued = false;
    QString m_waitingSaid;
    QPointer<QProcess> m_started;
    QMap<QString, int> m_shown;          // the modal windows shown, by class
    QMap<QString, int> m_shownBefore;    // ... when the last step was done
};

std::vector<Step> ReadScript(const QString& path, bool& ok)
{
    std::vector<Step> steps;
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly | QIODevice::Text);
    if (!ok) return steps;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        Step step;
        step.line = line;
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        step.verb = space < 0 ? line : line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
        if (step.verb == QLatin1String("type")) {
            const qsizetype gap = rest.indexOf(QLatin1Char(' '));
            step.name = gap < 0 ? rest : rest.left(gap);
            step.text = gap < 0 ? QString() : rest.mid(gap + 1);
        } else if (step.verb == QLatin1String("answer")) {
            const qsizetype eq = rest.lastIndexOf(QStringLiteral(" = "));
            step.name = eq < 0 ? rest : rest.left(eq).trimmed();
            step.text = eq < 0 ? QString() : rest.mid(eq + 3).trimmed();
        } else {
            step.name = rest;
        }
        steps.push_back(step);
    }
    return steps;
}

void StartDriver()
{
    const QByteArray script = qgetenv("NVDRIVE_SCRIPT");
    if (script.isEmpty()) return;
    bool ok = false;
    std::vector<Step> steps = ReadScript(QString::fromLocal8Bit(script), ok);
    if (!ok) {
        Say("cannot read the script " + QString::fromLocal8Bit(script));
        return;
    }
    auto* driver = new CDriver(std::move(steps));
    driver->moveToThread(QCoreApplication::instance()->thread());
    driver->setParent(QCoreApplication::instance());
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        driver->Attach(dispatcher);
        return;
    }
    Say(QStringLiteral("no event dispatcher to attach to"));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriver)
