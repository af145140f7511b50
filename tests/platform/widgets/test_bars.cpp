// The status bar's panes (texts by id, widths, the stretching pane, index
// checks) and the dialog bar (a template's form that docks, floats and gives
// its buttons' commands).
#include "CCommandBinder.h"
#include "CCommandRouter.h"
#include "CDialogBar.h"
#include "CFormBuilder.h"
#include "CStatusBar.h"
#include "CStringTable.h"

#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(StatusBar, PanesTakeTheirTextsAndTheStretchingPaneTheRest)
{
    CStringTable::App().AddIfMissing(61001, "Indicator");
    CStringTable::App().AddIfMissing(61002, "A much longer indicator text");
    const int ids[] = {0, 61001, 61002};
    CStatusBar bar;
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    bar.resize(600, bar.sizeHint().height());
    EXPECT_EQ(bar.GetPaneText(0), "");
    EXPECT_EQ(bar.GetPaneText(1), "Indicator");
    EXPECT_EQ(bar.GetPaneStyle(0), NvSbps::NoBorders | NvSbps::Stretch);
    EXPECT_EQ(bar.CommandToIndex(61002), 2);
    EXPECT_EQ(bar.CommandToIndex(4), -1);
    int id = 0, width = 0;
    unsigned style = 0;
    bar.GetPaneInfo(2, id, style, width);
    EXPECT_GT(width, bar.GetItemRect(1).width() - 8) << "as wide as its text";
    // Left to right without overlap; the stretching pane fills up to the grip.
    const QRect last = bar.GetItemRect(2);
    EXPECT_EQ(last.right() + 1, 600 - CStatusBar::kGripWidth - CStatusBar::kPaneGap);
    EXPECT_LT(bar.GetItemRect(0).right(), bar.GetItemRect(1).left());
    // Another pane stretches instead.
    bar.SetPaneInfo(0, 0, NvSbps::Normal, 40);
    bar.SetPaneStyle(1, NvSbps::Stretch);
    EXPECT_EQ(bar.GetItemRect(0).width(), 46);
    EXPECT_EQ(bar.GetItemRect(2).right() + 1, 600 - CStatusBar::kGripWidth - CStatusBar::kPaneGap);
    EXPECT_THROW(bar.GetItemRect(3), std::invalid_argument);
    EXPECT_THROW(bar.SetPaneText(-1, "x"), std::invalid_argument);
    EXPECT_FALSE(bar.SetIndicators(nullptr, 2));
    EXPECT_EQ(bar.GetCount(), 3);
}

TEST(DialogBar, FormFromTheTemplateDocksFloatsAndGivesCommands)
{
    CDialogTemplate t = NvDialogTemplate(7, "", 100, 20, NvStyle::Child | NvStyle::DialogControl);
    t.items = {{301, "BUTTON", "Go", 2, 2, 40, 14, NvStyle::Child | NvStyle::Visible | NvStyle::ButtonPush, 0},
               {-1, "STATIC", "label", 50, 4, 40, 8, NvStyle::Child | NvStyle::Visible, 0}};
    QMainWindow window;
    CDialogBar bar;
    ASSERT_TRUE(bar.Create(&window, t, Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea, 55));
    window.addDockWidget(Qt::TopDockWidgetArea, &bar);
    window.show();
    EXPECT_EQ(bar.objectName(), QStringLiteral("nvBar55"));
    EXPECT_EQ(bar.GetForm()->size(), CFormBuilder::MapDialogRect(bar.GetForm(), QRect(0, 0, 100, 20)).size());
    EXPECT_EQ(bar.allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);

    int runs = 0;
    CCmdTarget target;
    target.AddCommand(301, [&] { ++runs; });
    CCommandRouter router;
    CCommandRoute route;
    route.frame = &target;
    router.SetRoute(route);
    CCommandBinder binder(router);
    bar.BindCommands(binder);
    QTest::mouseClick(qobject_cast<QPushButton*>(bar.GetDlgItem(301)), Qt::LeftButton);
    EXPECT_EQ(runs, 1);

    // A docked bar cannot be closed; a floating one has its close box.
    EXPECT_FALSE(bar.features() & QDockWidget::DockWidgetClosable);
    bar.setFloating(true);
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_TRUE(bar.features() & QDockWidget::DockWidgetClosable);
    bar.setFloating(false);
    EXPECT_FALSE(bar.features() & QDockWidget::DockWidgetClosable);
}

// A bar narrower than its template cuts off no control: a little narrower,
// its one row closes up the gaps between the controls (their order kept);
// narrower still, the controls flow into rows below one another, each row
// as high as the template, and the bar asks for the rows' height. As wide
// as the template again, the controls stand where the template puts them.
TEST(DialogBar, ANarrowBarClosesUpItsGapsThenFlowsIntoRows)
{
    CDialogTemplate t = NvDialogTemplate(8, "", 120, 20, NvStyle::Child | NvStyle::DialogControl);
    const std::uint32_t push = NvStyle::Child | NvStyle::Visible | NvStyle::ButtonPush;
    t.items = {{401, "BUTTON", "One", 3, 3, 30, 14, push, 0},
               {402, "BUTTON", "Two", 34, 3, 30, 14, push, 0},
               {-1, "STATIC", "", 70, 3, 2, 14, NvStyle::Child | NvStyle::Visible, 0},
               {403, "BUTTON", "Three", 80, 3, 36, 14, push, 0}};
    CDialogBar bar;
    ASSERT_TRUE(bar.Create(nullptr, t, Qt::TopDockWidgetArea, 56));
    bar.show();      // a floating bar; the sizes below are given to its form's holder
    QWidget* form = bar.GetForm();
    QWidget* holder = bar.widget();
    ASSERT_NE(holder, form);
    const QSize natural = CFormBuilder::MapDialogRect(form, QRect(0, 0, 120, 20)).size();
    std::vector<QRect> places;
    for (int id : {401, 402, -1, 403}) places.push_back(bar.GetDlgItem(id)->geometry());

    const auto placesNow = [&] {
        std::vector<QRect> now;
        for (int id : {401, 402, -1, 403}) now.push_back(bar.GetDlgItem(id)->geometry());
        return now;
    };
    const auto inside = [&] {
        for (const QRect& r : placesNow())
            if (!form->rect().contains(r)) return false;
        return true;
    };

    // A little narrower: one row, gaps closed up, order and sizes kept.
    holder->resize(natural.width() - 6, natural.height());
    EXPECT_EQ(form->height(), natural.height());
    EXPECT_TRUE(inside());
    std::vector<QRect> now = placesNow();
    for (std::size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].size(), places[i].size()) << i;
        EXPECT_EQ(now[i].y(), places[i].y()) << i;
        if (i > 0) {
            EXPECT_GT(now[i].left(), now[i - 1].right()) << i;
        }
    }
    EXPECT_EQ(holder->minimumSizeHint().height(), natural.height());

    // Narrower still: rows, none cut off, the bar asking for their height.
    const int narrow = places[1].right() + 6;
    holder->resize(narrow, natural.height());
    EXPECT_TRUE(inside());
    EXPECT_GE(form->height(), 2 * natural.height());
    EXPECT_EQ(form->height() % natural.height(), 0);
    EXPECT_EQ(holder->minimumSizeHint().height(), form->height());
    EXPECT_LE(holder->minimumSizeHint().width(), narrow);
    now = placesNow();
    EXPECT_EQ(now[0], places[0]);
    EXPECT_EQ(now[1], places[1]);
    EXPECT_GT(now[3].top(), places[3].bottom());

    // Wide again: the template's places.
    holder->resize(natural.width() + 50, natural.height());
    EXPECT_EQ(placesNow(), places);
    EXPECT_EQ(form->size(), natural);
}

// The bar's area in its main window is as high as the bar's rows: a window
// narrowed until the bar flows into two rows and widened again keeps no
// empty band under the bar, also when its layout comes back from a state
// saved while it was narrow (as at the next start).
TEST(DialogBar, TheBarAreaIsAsHighAsTheBarsRows)
{
    CDialogTemplate t = NvDialogTemplate(9, "", 120, 20, NvStyle::Child | NvStyle::DialogControl);
    const std::uint32_t push = NvStyle::Child | NvStyle::Visible | NvStyle::ButtonPush;
    t.items = {{501, "BUTTON", "One", 3, 3, 36, 14, push, 0},
               {502, "BUTTON", "Two", 41, 3, 36, 14, push, 0},
               {503, "BUTTON", "Three", 80, 3, 36, 14, push, 0}};
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    CDialogBar bar;
    ASSERT_TRUE(bar.Create(&window, t, Qt::TopDockWidgetArea, 57));
    window.addDockWidget(Qt::TopDockWidgetArea, &bar);
    const QSize natural = CFormBuilder::MapDialogRect(bar.GetForm(), QRect(0, 0, 120, 20)).size();
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    };
    window.resize(natural.width() + 200, 400);
    window.show();
    settle();
    ASSERT_EQ(bar.GetForm()->height(), natural.height());
    // One row: the bar as high as its row (or its grip, where that is
    // higher), the central widget right under the bar's edge.
    const int oneRow = bar.height();
    const int edge = window.centralWidget()->y() - (bar.y() + bar.height());
    const auto fits = [&](int rows) {
        return bar.height() == std::max(oneRow, rows * natural.height()) &&
               window.centralWidget()->y() - (bar.y() + bar.height()) == edge;
    };

    // Narrower step by step until the third button takes a row of its own.
    for (int width = window.width(); width > 0 && bar.GetForm()->height() == natural.height(); width -= 10) {
        window.resize(width, 400);
        settle();
    }
    ASSERT_EQ(bar.GetForm()->height(), 2 * natural.height());
    EXPECT_TRUE(fits(2)) << bar.height();
    const QByteArray narrowLayout = window.saveState();

    window.resize(natural.width() + 200, 400);
    settle();
    EXPECT_EQ(bar.GetForm()->height(), natural.height());
    EXPECT_TRUE(fits(1)) << bar.height();

    ASSERT_TRUE(window.restoreState(narrowLayout));
    settle();
    EXPECT_EQ(bar.GetForm()->height(), natural.height());
    EXPECT_TRUE(fits(1)) << bar.height();
}
