// The print preview of the session report: a page with the preview tool bar
// (template 236: picture buttons for print and zoom, "&Close" and
// "Engraver's Comments"; the page buttons show only while the report takes
// more than one sheet) above the pages as the first image pane draws them
// for the printer. The pane's print host shows it in place of the session
// area. The pages are laid out on the program printer's paper, orientation
// and margins, at no more than 300 dpi (the preview scales them onto the
// screen anyway). The preview follows the session: a change of its image,
// material or parameters (the session updates its views) draws the pages
// again.
//
// CMappedBitmapButton is a picture button whose bitmap holds four images
// side by side (normal, pushed, focused, disabled); the bitmap's standard
// button colours (black, 128 grey, 192 grey, white) are mapped to the
// current palette's text, shadow, face and highlight, again whenever the
// palette changes. Without its bitmap it keeps the look of a plain button.
#pragma once

#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <vector>

class CNVViewBitmap;
struct CReportLayout;
class QPrinter;
class QPrintPreviewWidget;

class CMappedBitmapButton : public QPushButton {
    Q_OBJECT

public:
    explicit CMappedBitmapButton(QWidget* parent = nullptr);

    // Drops the previous images and keeps the id; loads the bitmap with its
    // button colours mapped to the current ones and cuts it into four
    // images of a quarter of its width. False when the bitmap cannot be read.
    bool LoadBitmap(int bitmapId);
    // Loads the bitmap and sizes the button to one image, in place.
    bool AutoLoad(int bitmapId);
    // The image drawn now: 1 pushed, else 2 focused, else 3 disabled, else 0.
    int CurrentImage() const;
    int GetBitmapId() const { return m_nBitmapId; }
    const std::vector<QImage>& Images() const { return m_images; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::vector<QImage> m_images;
    int m_nBitmapId = -1;
};

class CMyPreviewView : public QWidget {
    Q_OBJECT

public:
    // Ids of the preview tool bar's controls.
    enum {
        IdPrint = 58116, IdNextPage = 58114, IdPrevPage = 58115, IdNumPage = 58113, IdZoomIn = 58117,
        IdZoomOut = 58118, IdClose = 58112, IdComments = 58119
    };

    CMyPreviewView(CNVViewBitmap* pane, QWidget* parent);
    ~CMyPreviewView() override;

    // Builds the tool bar and the page; false when the preview cannot start.
    bool OnCreate();
    // The pane is going away: the preview closes without telling it.
    void DetachPane() { m_pPane = nullptr; }

    // The tool bar's control of the id (null for none).
    QWidget* GetControl(int id) const;
    QPrintPreviewWidget* GetPreviewWidget() const { return m_pPage; }
    // The printer the page is laid out for.
    QPrinter* GetPreviewPrinter() const { return m_pPrinter.get(); }
    // The report the pages show now.
    const CReportLayout& GetShownReport() const { return *m_pShown; }
    // The page-count button: bitmap 324 when one page is shown, 322 when
    // more; enabled only when not zoomed in and more pages could show.
    // The page buttons show while the report has more than one sheet.
    void OnUpdateNumPageChange();
    int m_bTwoPageImage = 0;

    // The session changed: the pages are drawn again once the events
    // pending now are handled (several changes, one drawing).
    void RequestRefresh();
    bool IsRefreshPending() const { return m_bRefreshPending; }

signals:
    // The pages were drawn again after a change of the session.
    void Refreshed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void OnPreviewPrint();
    void OnComments();
    void Refresh();
    void DrawPage(QPrinter* printer);

    QPointer<CNVViewBitmap> m_pPane;
    QWidget* m_pToolBar = nullptr;
    QPrintPreviewWidget* m_pPage = nullptr;
    std::unique_ptr<QPrinter> m_pPrinter;
    std::unique_ptr<CReportLayout> m_pShown;
    CMappedBitmapButton* m_buttons[6] = {};
    bool m_bEnded = false;
    bool m_bRefreshPending = false;
};
