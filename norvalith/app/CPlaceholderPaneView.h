// The plain stand-in of an image pane until the pane view proper takes its
// place (NvCreateImagePane): it draws the image the session gives the pane
// at the pane's drawing origin on a grey surround, or the window's own
// background when the pane has no image. It takes no mouse or key input
// and neither prints nor previews.
#pragma once

#include "CSessionView.h"

class CPlaceholderPaneView : public CSessionView {
    Q_OBJECT

public:
    explicit CPlaceholderPaneView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
