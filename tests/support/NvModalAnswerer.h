// Answers modal windows as they open. While a CModalAnswerer lives, every
// window that shows modal (a dialog run by exec(), a message box, a file
// dialog) is handed to its act from the dialog's own event loop: the Show
// event queues the call, and the loop the dialog runs takes it. Nothing
// looks for dialogs on a timer, so a dialog that opens and closes at once
// is still seen.
#pragma once

#include <QApplication>
#include <QAbstractButton>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QPushButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nvtest {

class CModalAnswerer : public QObject {
public:
    using Act = std::function<void(QWidget* dialog)>;

    explicit CModalAnswerer(Act act = {}) : m_act(std::move(act)) { qApp->installEventFilter(this); }
    ~CModalAnswerer() override { qApp->removeEventFilter(this); }
    CModalAnswerer(const CModalAnswerer&) = delete;
    CModalAnswerer& operator=(const CModalAnswerer&) = delete;

    // The class names of the modal windows shown so far, in order.
    const std::vector<std::string>& Shown() const { return m_shown; }
    // How many of them were of the class or inherit it (also when gone).
    template <class T>
    int Count() const
    {
        int n = 0;
        for (const QMetaObject* meta : m_metas)
            if (meta->inherits(&T::staticMetaObject)) ++n;
        return n;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !object->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(object);
        if (!w->isWindow() || !w->isModal()) return false;
        m_shown.push_back(w->metaObject()->className());
        m_metas.push_back(w->metaObject());
        if (m_act) {
            QPointer<QWidget> dialog(w);
            QMetaObject::invokeMethod(
                this,
                [this, dialog] {
                    if (dialog && dialog->isVisible()) m_act(dialog);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    Act m_act;
    std::vector<std::string> m_shown;
    std::vector<const QMetaObject*> m_metas;
};

// While it lives, every message box is answered with its default button
// (else its first) as it opens, and its text and icon are kept. Any other
// modal window goes to other.
class CMessageBoxAnswers {
public:
    explicit CMessageBoxAnswers(CModalAnswerer::Act other = {})
        : m_answerer([this, other = std::move(other)](QWidget* modal) {
              auto* box = qobject_cast<QMessageBox*>(modal);
              if (!box) {
                  if (other) other(modal);
                  return;
              }
              texts.push_back(box->text().toStdString());
              icons.push_back(box->icon());
              QAbstractButton* button = box->defaultButton();
              if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
              if (button) button->click();
          })
    {
    }

    // How many message boxes have shown (also those not answered yet).
    int Shown() const { return m_answerer.Count<QMessageBox>(); }

    std::vector<std::string> texts;
    std::vector<QMessageBox::Icon> icons;

private:
    CModalAnswerer m_answerer;
};

}  // namespace nvtest
