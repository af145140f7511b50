// Dragging the sliders with real mouse events on the offscreen platform.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "LevelsTestSupport.h"

namespace {

// Slider hit boxes on a 300 x 150 control after the data call: the X
// sliders hang at y 130..140, the zoom slider's apex is at (12, 5).
const QPoint kBlackMarker(15, 135), kMidMarker(150, 135), kWhiteMarker(285, 135), kZoom(7, 5);

}  // namespace

class CLevelsDrag : public CLevelsHost {
protected:
    void SetUp() override
    {
        CLevelsHost::SetUp();
        m_parent->show();
        ASSERT_EQ(SetDataUI(PeakHistogram()), NV_S_OK);   // y-max 5000
        ASSERT_EQ(Call(DISPID_NVLC_REFRESH, {}), NV_S_OK);
        RecordSliderEvents();
    }
    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        QTest::mousePress(m_window, b, m, p);
        m_buttons |= b;
    }
    // A move with the buttons held now (QTest sends moves without a button
    // through the platform cursor, so every move is sent here directly).
    void Move(QPoint p, Qt::KeyboardModifiers m = {})
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), m_window->mapToGlobal(QPointF(p)), Qt::NoButton,
                         m_buttons, m);
        QApplication::sendEvent(m_window, &move);
    }
    void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseRelease(m_window, b, {}, p);
        m_buttons &= ~Qt::MouseButtons(b);
    }
    Qt::MouseButtons m_buttons;
};

TEST_F(CLevelsDrag, DraggingTheMidSliderFiresOneEventPerAcceptedMove)
{
    Press(kMidMarker);
    Move({160, 135});
    Move({170, 60});        // only x counts for the X sliders
    Move({290, 135});       // past the white slider: refused
    Move({15, 135});        // onto the black slider: refused
    Move({100, 135});
    Release({100, 135});
    Move({120, 135});       // no button: no drag

    ASSERT_EQ(m_events.size(), 3u);
    const int pixels[] = {160, 170, 100};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(m_events[i].pixel, pixels[i]);
        EXPECT_EQ(m_events[i].index, 1);
        EXPECT_EQ(m_events[i].value, XValue(pixels[i]));
    }
    EXPECT_EQ(GetSlider(1), XValue(100));   // the event's value is what GetSlider reports
}

TEST_F(CLevelsDrag, NoSliderPassesItsNeighbour)
{
    struct Case {
        const char* what;
        QPoint grab;
        int index;
        int target;     // x, or y for the zoom slider
        bool accepted;
        double value;   // after the move
    };
    const Case cases[] = {
        {"black to the axis", kBlackMarker, 0, 15, false, -1.0},
        {"black one right of it", kBlackMarker, 0, 16, true, XValue(16)},
        {"black onto mid", kBlackMarker, 0, 150, false, -1.0},
        {"black just left of mid", kBlackMarker, 0, 149, true, XValue(149)},
        {"white to px(x-max)", kWhiteMarker, 2, 285, false, XValue(285)},
        {"white one left of it", kWhiteMarker, 2, 284, true, XValue(284)},
        {"white onto mid", kWhiteMarker, 2, 150, false, XValue(285)},
        {"white just right of mid", kWhiteMarker, 2, 151, true, XValue(151)},
        {"mid onto black", kMidMarker, 1, 15, false, XValue(150)},
        {"mid one right of black", kMidMarker, 1, 16, true, XValue(16)},
        {"mid onto white", kMidMarker, 1, 285, false, XValue(150)},
        {"mid one left of white", kMidMarker, 1, 284, true, XValue(284)},
        {"zoom to its start", kZoom, 3, 5, false, 5196.3125},
        {"zoom one below", kZoom, 3, 6, true, 5157.25},
        {"zoom to 125", kZoom, 3, 125, true, 508.8125},
        {"zoom to 127, held at 125", kZoom, 3, 127, true, 508.8125},
        {"zoom to 129, held at 125", kZoom, 3, 129, true, 508.8125},
        {"zoom onto the axis", kZoom, 3, 130, false, 5196.3125},
    };
    for (const Case& c : cases) {
        // Fresh positions for each case.
        ASSERT_EQ(SetSliders(0, 127.5, 255), NV_S_OK);
        ASSERT_EQ(SetSlider(5, 3), NV_S_OK);
        m_events.clear();
        Press(c.grab);
        Move(c.index == 3 ? QPoint(c.grab.x(), c.target) : QPoint(c.target, c.grab.y()));
        Release(c.grab);
        EXPECT_EQ(GetSlider(c.index), c.value) << c.what;
        if (c.accepted) {
            ASSERT_EQ(m_events.size(), 1u) << c.what;
            EXPECT_EQ(m_events[0].index, c.index) << c.what;
            EXPECT_EQ(m_events[0].pixel, c.target) << c.what;   // the mouse's coordinate
            EXPECT_EQ(m_events[0].value, c.value) << c.what;
        } else {
            EXPECT_TRUE(m_events.empty()) << c.what;
        }
    }
}

TEST_F(CLevelsDrag, OnlyAPlainLeftDragMovesASlider)
{
    const double mid = GetSlider(1);
    // Shift or Control held: nothing moves, but the hand cursor still shows.
    for (Qt::KeyboardModifier m : {Qt::ShiftModifier, Qt::ControlModifier}) {
        Press(kMidMarker, Qt::LeftButton, m);
        Move({170, 135}, m);
        Move(kMidMarker, m);
        EXPECT_EQ(m_window->cursor().shape(), Qt::PointingHandCursor);
        Release(kMidMarker);
    }
    // The right button, or a press beside every slider.
    Press(kMidMarker, Qt::RightButton);
    Move({170, 135});
    Release(kMidMarker, Qt::RightButton);
    Press({80, 60});
    Move({90, 60});
    Move({170, 135});
    Release({170, 135});
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(GetSlider(1), mid);

    // The host's own calls never raise the event.
    ASSERT_EQ(SetSliders(1, 2, 3), NV_S_OK);
    ASSERT_EQ(SetSlider(40, 3), NV_S_OK);
    EXPECT_TRUE(m_events.empty());
}

TEST_F(CLevelsDrag, TheCursorIsAHandOverAnySliderAndComesBackElsewhere)
{
    const Qt::CursorShape normal = m_window->cursor().shape();
    ASSERT_NE(normal, Qt::PointingHandCursor);
    for (QPoint p : {kBlackMarker, kMidMarker, kWhiteMarker, kZoom, QPoint(290, 140), QPoint(2, 0)}) {
        Move(p);
        EXPECT_EQ(m_window->cursor().shape(), Qt::PointingHandCursor) << p.x() << "," << p.y();
        Move({200, 60});
        EXPECT_EQ(m_window->cursor().shape(), normal);
    }
}

TEST_F(CLevelsDrag, AHandlerMayDestroyTheControlDuringTheEvent)
{
    int calls = 0;
    ASSERT_EQ(m_site.BindEvent(DISPID_NVLC_SLIDERMOVED, [&](const CNvVariant*, int) {
        ++calls;
        delete m_window;
        m_window = nullptr;
    }), NV_S_OK);
    QWidget* w = m_window;
    QTest::mousePress(w, Qt::LeftButton, {}, kMidMarker);
    QMouseEvent move(QEvent::MouseMove, QPointF(160, 135), w->mapToGlobal(QPointF(160, 135)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(m_site.IsAlive());
    EXPECT_EQ(SetSliders(1, 2, 3), NV_E_UNEXPECTED);
    QTest::mouseRelease(m_parent.get(), Qt::LeftButton, {}, QPoint(1, 1));
}
