// The about box's animation: a laser head sweeps back and forth over a
// blank picture, band by band from the top, turning it into the engraved
// picture, with a beam and sparks where it burns. A timer drives
// CMyPictureState; painting copies the engraved picture onto the canvas,
// which keeps what earlier frames drew, draws beam, sparks and head on it
// and shows the canvas.
#pragma once

#include "CMyPictureState.h"

#include <QFrame>
#include <QImage>
#include <QTimer>

#include <string>

class CMyPicture : public QFrame {
    Q_OBJECT

public:
    // Resources of the dialog library.
    enum : int {
        IDB_ABOUT_ENGRAVED = 2001,
        IDB_ABOUT_BLANK = 2002,
        IDI_ABOUT = 2005,
        IDI_LASER_HEAD = 2006,
    };
    // The size of the about pictures; used when a picture cannot be loaded.
    static constexpr int kPictureWidth = 260;
    static constexpr int kPictureHeight = 389;

    explicit CMyPicture(QWidget* parent = nullptr);
    ~CMyPicture() override;

    // Becomes a visible child of parent with a thick frame at rect (pixels
    // of the parent), loads the canvas and engraved pictures, sets the start
    // values and starts the timer with the period.
    bool Start(QWidget* parent, const QRect& rect, int canvasId, int engravedId, int periodMs);
    // Stops a running timer, else starts it.
    void ToggleTimer();
    bool IsTimerRunning() const { return m_timer.isActive(); }
    // What one timer tick does: advance the animation and repaint.
    void Tick();

    const CMyPictureState& State() const { return m_state; }
    const QImage& Canvas() const { return m_canvas; }

    // A picture (BMP) or an icon (BMP whose magenta pixels are transparent)
    // of the library's resources, from the "nvdg" folder beside the
    // library; a null image when it is missing or unreadable.
    static QImage LoadResourceBitmap(int id);
    static QImage LoadResourceIcon(int id);
    static std::string ResourceFolder();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CMyPictureState m_state;
    QImage m_canvas;
    QImage m_engraved;
    QImage m_head;
    QTimer m_timer;
    int m_nPeriodMs = 10;
};
