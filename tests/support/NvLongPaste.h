// A paste or a drop of a long text as a user makes one: five mebibytes on
// one line, held on the X server's clipboard by another program
// (CXClient, NvXServer.h) or dropped on a field; what the program said
// about it; and whether the program answers after it.
#pragma once

#include "NvEventWait.h"
#include "NvMessageBox.h"
#include "NvTestSupport.h"
#include "NvXServer.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTextCursor>

#include <string>
#include <utility>
#include <vector>

namespace nvtest {

inline constexpr qsizetype kLongLineChars = 5 * 1024 * 1024;

// Five mebibytes of text on one line, with no blank where Qt's layout may
// break it: the digits over and over.
inline const QString& LongLine()
{
    static const QString line = [] {
        QString text;
        text.reserve(kLongLineChars);
        while (text.size() < kLongLineChars) text += QStringLiteral("0123456789");
        text.truncate(kLongLineChars);
        return text;
    }();
    return line;
}

// Another program that holds the long line on the X server's clipboard
// (in the child of NV_RUN_ON_X), given it through a file of its own.
class CLongLineOnTheClipboard {
public:
    bool Start()
    {
        const QString path = QString::fromStdString(m_dir.File("line.txt"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(LongLine().toUtf8()) != kLongLineChars) return false;
        out.close();
        return m_client.Start({QStringLiteral("clipboard"), QStringLiteral("text/plain"), QStringLiteral("@file:") + path});
    }
    int End() { return m_client.End(); }

private:
    CTempDir m_dir;
    CXClient m_client;
};

// Drops plain text on the field (QPlainTextEdit or QTextEdit) at the end
// of its text, as a drag from another program does.
template <class Edit>
void DropText(Edit* field, const QString& text)
{
    QMimeData data;
    data.setText(text);
    QTextCursor end = field->textCursor();
    end.movePosition(QTextCursor::End);
    const QPoint at = field->cursorRect(end).center();
    QWidget* viewport = field->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
}

// The program answers: an event posted now is processed, after the events
// posted before it (a message said after a paste). A program still busy
// with the paste never gets there, and the test's time limit fails it.
inline bool TheProgramAnswers()
{
    CWake wake;
    wake.Post();
    return wake.Wait();
}

// The message boxes said while it lives, each answered with its default
// button.
class CSaidBoxes {
public:
    struct Box {
        std::string text;
        std::string caption;
    };

    CSaidBoxes()
        : m_handler([this](const std::string& text, const std::string& caption, unsigned type) {
              m_said.push_back({text, caption});
              return NvMessageBoxDefaultAnswer(type);
          })
    {
    }

    // What was said since the last Take, and forgets it.
    std::vector<Box> Take() { return std::exchange(m_said, {}); }

private:
    std::vector<Box> m_said;
    CScopedMessageBoxHandler m_handler;
};

}  // namespace nvtest
