// The captions on the plaque: labels lblText(1..CaptionCount) lying over
// the plaque view picPlaque, each with its text, font, size, colour choice
// and justification, placed in plaque units (the plaque image's pixel
// grid, x from 1 at the left, y from 1 at the bottom). The caption dialog
// adds and edits them; on the view a press selects a caption (shown blue),
// the right button edits it, Shift, Ctrl or Alt deletes it, and otherwise
// it is dragged and dropped where the pointer lets go, keeping the point
// where it was grabbed under the pointer. Two commands centre the selected
// caption; Delete empties it. A deleted caption keeps its label with an
// empty text and takes no further part.
//
// Captions keep their place in plaque units when the view takes a new
// size or scale (a resize of the plaque, the original size again): the
// labels are laid out again from their plaque positions.
#pragma once

#include "CFormLabel.h"
#include "CPictureBox.h"
#include "CaptionRaster.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class CForm;
class CFrmCaption;

class CPlaqueCaptions : public QObject {
    Q_OBJECT
public:
    // What the captions use of the plaque window: the window with picPlaque,
    // cmdHcap, cmdVcap, cmdDeleteCap and the menu entries mnuHcenter,
    // mnuVcenter, mnuDeleteText; the window's caption count, selection and
    // grab point; the two plaque colours.
    struct Host {
        CForm* Form = nullptr;
        std::int16_t* CaptionCount = nullptr;
        std::int16_t* SelectedCaption = nullptr;
        float* CaptionGrabX = nullptr;
        float* CaptionGrabY = nullptr;
        std::function<QColor(int)> FillColour;
    };
    explicit CPlaqueCaptions(const Host& host);

    // --- commands -------------------------------------------------------------------------------
    // Add Text: the dialog for a new caption; OK adds it centred, selected.
    void AddText();
    // A press on caption index (button 1 left, 2 right, 4 middle; shift
    // 1 Shift, 2 Ctrl, 4 Alt; x, y the pointer in twips from its top-left
    // corner).
    void Pressed(int index, int button, int shift, double xTwips, double yTwips);
    // The dragged caption let go over the plaque view at (x, y) in plaque
    // units: its top-left corner goes to (x - grab x, y - grab y).
    void Dropped(double x, double y);
    // A click on the plaque view: no caption selected.
    void ViewClicked();
    void CentreHorizontally();
    void CentreVertically();
    void DeleteSelected();
    // The labels placed again from their plaque positions (after the view
    // changed its size or scale).
    void Relayout();
    // Every label removed but the first, which is emptied; no caption.
    void Clear();
    // Adds a caption as it is (text, font, size, colour choice,
    // alignment, top-left corner), shown and not selected; its width and
    // height come from its label. Its index.
    int Insert(const PlaqueCaption& caption);

    // --- the captions ---------------------------------------------------------------------------
    int Count() const { return *m_host.CaptionCount; }
    int Selected() const { return *m_host.SelectedCaption; }
    // Caption k (1..Count()), with its size as its label shows it.
    const PlaqueCaption& Caption(int k) const { return m_captions[static_cast<std::size_t>(k - 1)]; }
    // Every caption in index order, deleted ones included (empty text).
    const std::vector<PlaqueCaption>& Captions() const { return m_captions; }
    CFormLabel* Label(int k) const;
    // The colour a caption is shown in.
    QColor DisplayColour(int k) const;
    // The dragged caption (0 when none).
    int Dragging() const { return m_dragging; }

    // The caption dialog's OK on this plaque (new caption or edit).
    void ApplyDialog(CFrmCaption& dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CPictureBox& View() const;
    void ShowCaptionCommands(bool show, bool menusToo);
    void SetColour(int k, const QColor& colour);
    void Restyle(int k);
    void Place(int k);
    void Refresh();
    void SizeFromLabel(int k);
    CFormLabel* EnsureLabel(int k);

    Host m_host;
    QPointer<CPictureBox> m_view;
    std::vector<PlaqueCaption> m_captions;
    std::vector<QColor> m_colours;
    int m_dragging = 0;
    bool m_closing = false;
    QPointer<CFormLabel> m_dragLabel;
};
