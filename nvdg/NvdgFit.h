// Fitting the dialogs' texts and lists to the fonts this platform has,
// which are wider and taller than the ones the templates were designed
// with: a list shows whole rows only, and a box that shows a text the user
// cannot edit shows all of it.
#pragma once

#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>

#include <algorithm>

// Rows of one fixed height.
class CNvdgRowHeightDelegate : public QStyledItemDelegate {
public:
    CNvdgRowHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_height);
    }

private:
    int m_height;
};

// The list shows whole rows: as many rows of the font's natural height as
// its box holds, each grown by a share of what is left, and the box loses
// the last few pixels that no row fills. The row height stays for the items
// added later.
inline void NvdgFitWholeRows(QListWidget* list)
{
    if (!list) return;
    const int frame = list->frameWidth();
    const int inner = list->height() - 2 * frame;
    const int natural = list->count() > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
    const int rows = inner / std::max(1, natural);
    if (rows < 1) return;
    const int row = inner / rows;
    list->setItemDelegate(new CNvdgRowHeightDelegate(row, list));
    list->setUniformItemSizes(true);
    list->resize(list->width(), rows * row + 2 * frame);
}

// The width a line edit lays its text out in: the style's contents
// rectangle inside the frame, less the edit's own side margins.
inline int NvdgEditTextRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    constexpr int kSideMargin = 2;       // QLineEdit's own, each side
    const QMargins m = edit->textMargins();
    return contents.width() - 2 * kSideMargin - m.left() - m.right();
}

// A box the user cannot edit shows its whole text: a text wider than the
// box is shown in a smaller font (down to 6 points), and the designed font
// comes back for a text that fits.
inline void NvdgFitText(QLineEdit* edit, const QFont& designed)
{
    if (!edit) return;
    const int room = NvdgEditTextRoom(edit);
    QFont f = designed;
    const qreal size = designed.pointSizeF() > 0 ? designed.pointSizeF() : 8.0;
    for (qreal p = size; p >= 6.0; p -= 0.5) {
        f.setPointSizeF(p);
        if (QFontMetrics(f).horizontalAdvance(edit->text()) <= room) break;
    }
    edit->setFont(f);
}
