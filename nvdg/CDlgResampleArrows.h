// The up and down arrows beside a box of the resample dialog: a pair of
// small arrow buttons that repeat while held. Each press reports a change of
// position, -1 for the up arrow and +1 for the down arrow, as an up-down
// control does; the dialog adds or takes away one step in the box.
#pragma once

#include <QWidget>

class QToolButton;

class CDlgResampleArrows : public QWidget {
    Q_OBJECT

public:
    explicit CDlgResampleArrows(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return m_pUp; }
    QToolButton* DownButton() const { return m_pDown; }

signals:
    void deltaPos(int delta);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_pUp;
    QToolButton* m_pDown;
};
