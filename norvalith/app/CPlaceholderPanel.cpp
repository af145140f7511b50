/*
 * Fills a lower panel with a heading chosen by view id and a text label rebuilt from the session
 * document. OnInitialUpdate runs the same path as a later OnUpdate, so the text is composed from
 * scratch each time and nothing is cached between updates. Commands go the other way:
 * SendPanelCommand writes option flags into the document and leaves the label alone.
 */
#include "CPlaceholderPanel.h"

#include "CNVDoc.h"
#include "NvCp1252.h"
#include "NvFormat.h"

#include <QLabel>
#include <QVBoxLayout>

const char* CPlaceholderPanel::Heading(int viewId)
{
    switch (viewId) {
    case NvViewId::Info: return "Image & Machine Information";
    case NvViewId::Params: return "Process Parameters";
    case NvViewId::Interactive: return "Interactive Parameters";
    default: return "";
    }
}

CPlaceholderPanel::CPlaceholderPanel(int viewId, QWidget* parent) : CSessionView(viewId, parent)
{
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    m_pHeading = new QLabel(QString::fromUtf8(Heading(viewId)), this);
    QFont bold = m_pHeading->font();
    bold.setBold(true);
    m_pHeading->setFont(bold);
    m_pText = new QLabel(this);
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_pHeading);
    layout->addWidget(m_pText, 1);
}

void CPlaceholderPanel::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CPlaceholderPanel::OnUpdate(CView* /*sender*/, long /*hint*/, void* /*object*/)
{
    const CNVDoc* doc = GetNVDoc();
    if (!doc) {
        // With no session the old text must go, or the panel would keep describing a closed one.
        m_pText->clear();
        return;
    }
    std::string text;
    // A width of zero or less counts as no image. A width of 800, height of 600 and m_nDpiX of 300
    // give "800 W x 600 H (pix), 300 dpi" under the path.
    if (doc->m_nWidth > 0)
        text = NvFormat("Image: %s\n%d W x %d H (pix), %d dpi", doc->m_strImagePath.c_str(), doc->m_nWidth,
                        doc->m_nHeight, doc->m_nDpiX);
    else
        text = "No Image Selected";
    // The names are converted because fromStdString below expects UTF-8. The temporary strings
    // behind c_str() last until this statement ends, so NvFormat can still read them.
    text += NvFormat("\nMaterial: %s\nMachine: %s: %s", Cp1252ToUtf8(doc->m_material.m_strName).c_str(),
                     Cp1252ToUtf8(doc->m_machine.m_strMake).c_str(), Cp1252ToUtf8(doc->m_machine.m_strModel).c_str());
    m_pText->setText(QString::fromStdString(text));
}

void CPlaceholderPanel::SendPanelCommand(int id)
{
    CNVDoc* doc = GetNVDoc();
    // The other lower panels share this class, so the view id decides whether a command counts.
    if (!doc || GetViewId() != NvViewId::Interactive) return;
    if (id == NvCmd::PanelAutoPreview) doc->m_bAutoPreview = doc->m_bAutoPreview ? 0 : 1;
    else if (id == NvCmd::PanelShowProgress) doc->m_bShowProgress = doc->m_bShowProgress ? 0 : 1;
}
