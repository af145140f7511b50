// A 3-D frame: an etched rectangle with a caption at its top left that
// groups controls (its option buttons form one group).
#pragma once

#include <QColor>
#include <QFrame>

class CSSFrame : public QFrame {
    Q_OBJECT
public:
    explicit CSSFrame(QWidget* parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    void SetForeColor(const QColor& c);
    void SetBackColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    QColor m_fore = Qt::black;
    QColor m_back = QColor(0xC0, 0xC0, 0xC0);
};
