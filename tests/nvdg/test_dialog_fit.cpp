// The machine, material and colour dialogs with the fonts this platform
// has: the lists show whole rows, the machine's name fits its box, the boxes
// the user cannot edit look read-only, and the colour dialog fits a screen
// of 800 x 600. Pictures go under <build>/grabs/.
#include "CDlgAdjustColor.h"
#include "CDlgSelectMachine.h"
#include "CDlgSelectMaterial.h"
#include "DialogFonts.h"
#include "GrabWidget.h"
#include "NvModalAnswerer.h"
#include "NvScreenRun.h"
#include "NvdgSelectFixtures.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>

#include <gtest/gtest.h>

namespace {

const char kUnknownMachines[] = R"(<?xml version="1.0" encoding="windows-1252" ?>
<NORVALITH-MACHINES VERSION="3.1">
    <MACHINE NAME="Unknown make" DEFAULT="0" VERSION="1.0">
        <MODEL NAME="Unknown model">
            <POWER VALUE="100.000000" /><MAXSPEED VALUE="80.000000" /><TURNTIME VALUE="0.050000" />
            <SPOTSIZE VALUE="0.005000" /><DPI VALUE="600" />
            <RESOLUTION VALUE="5"><DPI VALUE="250" /><DPI VALUE="300" /><DPI VALUE="500" /><DPI VALUE="600" /><DPI VALUE="1000" /></RESOLUTION>
            <SPOTSIZES VALUE="4"><SPOTSIZE VALUE="0.003000" /><SPOTSIZE VALUE="0.004000" /><SPOTSIZE VALUE="0.005000" /><SPOTSIZE VALUE="0.007000" /></SPOTSIZES>
            <WATTS VALUE="4"><WATT VALUE="25.000000" /><WATT VALUE="40.000000" /><WATT VALUE="60.000000" /><WATT VALUE="100.000000" /></WATTS>
        </MODEL>
    </MACHINE>
</NORVALITH-MACHINES>
)";

// Rows a list shows whole, and whether its last visible row is cut.
struct Rows {
    int whole;
    bool cut;
};
Rows VisibleRows(QListWidget* list)
{
    const int rowHeight = list->sizeHintForRow(0);
    const int view = list->viewport()->height();
    return {view / rowHeight, view % rowHeight != 0};
}

}  // namespace

TEST(NvdgDialogFit, MachineDialogListsShowWholeRowsAndTheNameFits)
{
    for (const std::string& family : NvInstalledDialogFonts()) {
        SCOPED_TRACE(family);
        const CScopedDialogFont font(family);
        CTempDir dir;
        WriteText(dir.File("nv.mch"), kUnknownMachines);
        CMachine machine(dir.File("nv.mch"));
        ASSERT_TRUE(machine.LoadByName("Unknown make", "Unknown model", 0));
        CDlgSelectMachine dlg(&machine);
        ASSERT_TRUE(dlg.InitDialog());
        dlg.show();
        EXPECT_TRUE(GrabWidget(&dlg, ("nvdg_machine_fit_" + NvFontTag(family)).c_str()));

        for (int id : {CDlgSelectMachine::kResolutionList, CDlgSelectMachine::kSpotSizeList,
                       CDlgSelectMachine::kWattList}) {
            SCOPED_TRACE(id);
            auto* list = dlg.GetDlgItemAs<QListWidget>(id);
            ASSERT_NE(list, nullptr);
            ASSERT_GT(list->count(), 0);
            const Rows rows = VisibleRows(list);
            EXPECT_FALSE(rows.cut) << rows.whole << " whole rows";
            EXPECT_GE(rows.whole, 4);
        }
        auto* name = dlg.GetDlgItemAs<QLineEdit>(CDlgSelectMachine::kMachineName);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("Unknown make: Unknown model"));
        // The whole text shows: its width fits the box inside the style's frame
        // and the edit's side margins of 2 pixels.
        QStyleOptionFrame option;
        option.initFrom(name);
        option.rect = name->rect();
        option.lineWidth = name->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, name);
        const QRect inside = name->style()->subElementRect(QStyle::SE_LineEditContents, &option, name);
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), inside.width() - 4);
        // A name that fits keeps the dialog's font.
        machine.m_strMake = "Z";
        machine.m_strModel = "1";
        CDlgSelectMachine small(&machine);
        ASSERT_TRUE(small.InitDialog());
        EXPECT_EQ(small.GetDlgItem(CDlgSelectMachine::kMachineName)->font().pointSizeF(), small.font().pointSizeF());
    }
}

TEST(NvdgDialogFit, MaterialDialogShowsItsReadOnlyBoxesAsReadOnly)
{
    for (const std::string& family : NvInstalledDialogFonts()) {
        SCOPED_TRACE(family);
        const CScopedDialogFont font(family);
        CTempDir dir;
        CMaterial material(CopyShipped(dir, "nv.mtl"));
        ASSERT_TRUE(material.LoadByName("Walnut", 0));
        CDlgSelectMaterial dlg(&material);
        ASSERT_TRUE(dlg.InitDialog());
        dlg.show();
        EXPECT_TRUE(GrabWidget(&dlg, ("nvdg_material_fit_" + NvFontTag(family)).c_str()));

        for (int id : {CDlgSelectMaterial::kName, CDlgSelectMaterial::kType, CDlgSelectMaterial::kImage}) {
            SCOPED_TRACE(id);
            auto* edit = dlg.GetDlgItemAs<QLineEdit>(id);
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(edit->isReadOnly());
            // The face of the dialog, not the white of a box that takes typing.
            EXPECT_EQ(edit->palette().color(QPalette::Base), dlg.palette().color(QPalette::Window));
            EXPECT_NE(edit->palette().color(QPalette::Base), QPalette().color(QPalette::Active, QPalette::Base));
        }
        auto* list = dlg.GetDlgItemAs<QListWidget>(CDlgSelectMaterial::kList);
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(VisibleRows(list).cut);
    }
}

// At its template's size the colour dialog is taller than a screen of
// 800 x 600. Run as the program runs it, it fits the screen's work area with
// room for a window manager's frame of 40 pixels: its picture frame gives
// way, every control lies inside the dialog below the frame (the four
// buttons visible), and the preview stays the frame less 5 pixels each side.
TEST(NvdgDialogFit, ColourDialogFitsAScreenOf800x600)
{
    NV_RUN_ON_SCREEN(800, 600);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const std::string& family : NvInstalledDialogFonts()) {
        SCOPED_TRACE(family);
        const CScopedDialogFont font(family);
        const std::string picture = ShippedFile("Material/Cherry.bmp");
        NVCOLORADJUST working{};
        working.fRedTint = working.fGreenTint = working.fBlueTint = working.fContrast = 100.0f;
        working.pszImagePath = const_cast<char*>(picture.c_str());
        CDlgAdjustColor dlg(&working, &working);
        ASSERT_TRUE(dlg.InitDialog());
        ASSERT_GT(dlg.height() + 40, area.height()) << "a screen with room for the whole dialog";
        const QRect fullFrame = dlg.GetDlgItem(CDlgAdjustColor::kPicture)->geometry();

        bool seen = false;
        nvtest::CModalAnswerer answer([&](QWidget* shown) {
            if (shown != &dlg || seen) return;
            seen = true;
            EXPECT_TRUE(area.contains(dlg.frameGeometry()));
            EXPECT_LE(dlg.height() + 40, area.height());
            EXPECT_TRUE(GrabWidget(&dlg, ("nvdg_colour_fit_" + NvFontTag(family)).c_str()));
            QWidget* frame = dlg.GetDlgItem(CDlgAdjustColor::kPicture);
            EXPECT_EQ(frame->width(), fullFrame.width());
            EXPECT_LT(frame->height(), fullFrame.height());
            EXPECT_EQ(dlg.m_rcPreview, frame->geometry().adjusted(5, 5, -5, -5));
            for (QWidget* control : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                SCOPED_TRACE(control->objectName().toStdString());
                EXPECT_TRUE(dlg.rect().contains(control->geometry()));
                if (control != frame) {
                    EXPECT_GT(control->y(), frame->geometry().bottom());
                }
            }
            for (int id : {int(CDlgAdjustColor::kDefaultsButton), int(CDlgAdjustColor::kResetButton), IDOK, IDCANCEL}) {
                SCOPED_TRACE(id);
                auto* button = dlg.GetDlgItemAs<QPushButton>(id);
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(button->isVisible());
                EXPECT_TRUE(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
            }
            dlg.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(seen);
    }
}

// In the fonts the program lays dialogs out in (the first family it finds
// of those that stand in for the template's), the machine dialog fits a
// screen of 800 x 600 beside a window manager's frame of 4 pixels each
// side, and no text of its GRBL group is cut: each label and check box
// there shows all of its text on one line.
TEST(NvdgDialogFit, MachineDialogFitsAScreenOf800x600AndItsGrblTextsShowWhole)
{
    NV_RUN_ON_SCREEN(800, 600);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    CTempDir dir;
    WriteText(dir.File("nv.mch"), kUnknownMachines);
    CMachine machine(dir.File("nv.mch"));
    ASSERT_TRUE(machine.LoadByName("Unknown make", "Unknown model", 0));
    machine.m_grbl.m_bDriven = true;
    CDlgSelectMachine dlg(&machine);
    ASSERT_TRUE(dlg.InitDialog());
    dlg.show();
    EXPECT_TRUE(GrabWidget(&dlg, "nvdg_machine_800x600"));
    EXPECT_LE(dlg.frameGeometry().width(), area.width());
    EXPECT_LE(dlg.width() + 2 * 4, area.width());
    EXPECT_LE(dlg.frameGeometry().height(), area.height());

    const QGroupBox* group = nullptr;
    for (const QGroupBox* g : dlg.findChildren<QGroupBox*>())
        if (g->title() == QStringLiteral("GRBL")) group = g;
    ASSERT_NE(group, nullptr);
    int texts = 0;
    for (const QWidget* w : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == group || !group->geometry().contains(w->geometry())) continue;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            const QString shown = QString(label->text()).remove(u'&');
            SCOPED_TRACE(shown.toStdString());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
            ++texts;
        } else if (const auto* check = qobject_cast<const QCheckBox*>(w)) {
            SCOPED_TRACE(check->text().toStdString());
            EXPECT_LE(check->sizeHint().width(), check->width());
            ++texts;
        }
    }
    EXPECT_EQ(texts, 13);
}
