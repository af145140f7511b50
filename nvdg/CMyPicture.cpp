/*
 * Animates the engraving by painting into a canvas image that persists between frames and then
 * showing that canvas in the window. Start loads the pictures, resets the state and starts the
 * timer; each timeout runs Tick, which advances the state and asks for a repaint. paintEvent then
 * reads the state's rectangles and beam position, so the movement is decided in the tick and the
 * drawing in the paint. The canvas is both drawing target and input, since the burn decision looks
 * at its pixels.
 */
#include "CMyPicture.h"

#include "CSplashBitmap.h"
#include "NvModuleFolder.h"
#include "NvRand.h"

#include <QPainter>
#include <QPen>


namespace {

// Pictures larger than this are not resources of ours.
constexpr int kMaxResourceSide = 4096;

const char* ResourceFileName(int id)
{
    switch (id) {
    case CMyPicture::IDB_ABOUT_ENGRAVED: return "about_engraved.bmp";
    case CMyPicture::IDB_ABOUT_BLANK: return "about_blank.bmp";
    case CMyPicture::IDI_ABOUT: return "about_icon.bmp";
    case CMyPicture::IDI_LASER_HEAD: return "laser_head.bmp";
    default: return nullptr;
    }
}

// A plain light canvas when a picture is missing, so the animation still runs.
QImage BlankPicture()
{
    QImage image(CMyPicture::kPictureWidth, CMyPicture::kPictureHeight, QImage::Format_RGB32);
    image.fill(QColor(226, 196, 150));
    return image;
}

const QColor kSparkColours[5] = {QColor(255, 0, 0), QColor(255, 255, 255), QColor(255, 0, 0),
                                 QColor(255, 255, 0), QColor(255, 0, 0)};

}  // namespace

std::string CMyPicture::ResourceFolder()
{
    return NvModuleFolder(reinterpret_cast<const void*>(&CMyPicture::ResourceFolder)) + "/nvdg/";
}

QImage CMyPicture::LoadResourceBitmap(int id)
{
    const char* name = ResourceFileName(id);
    if (!name) return QImage();
    return CSplashBitmap::Read(ResourceFolder() + name, kMaxResourceSide);
}

QImage CMyPicture::LoadResourceIcon(int id)
{
    QImage image = LoadResourceBitmap(id);
    if (image.isNull()) return image;
    // The conversion gives each pixel an alpha of 255, which qRgb also sets in the key, so whole
    // values can be compared; 0 is then fully transparent.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = qRgb(255, 0, 255);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == key) row[x] = 0;
    }
    return image;
}

CMyPicture::CMyPicture(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("nvAboutPicture"));
    setAttribute(Qt::WA_OpaquePaintEvent);   // painting covers everything
    connect(&m_timer, &QTimer::timeout, this, &CMyPicture::Tick);
}

CMyPicture::~CMyPicture()
{
    m_timer.stop();
}

bool CMyPicture::Start(QWidget* parent, const QRect& rect, int canvasId, int engravedId, int periodMs)
{
    setParent(parent);
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    setLineWidth(2);
    setGeometry(rect);
    m_canvas = LoadResourceBitmap(canvasId);
    m_engraved = LoadResourceBitmap(engravedId);
    // Sizes must agree because one rectangle serves as both source and target when the engraved
    // picture is copied to the canvas.
    if (m_canvas.isNull() || m_engraved.isNull() || m_canvas.size() != m_engraved.size()) {
        // Without both pictures the head sweeps over a plain canvas.
        m_canvas = BlankPicture();
        m_engraved = m_canvas.copy();
    }
    m_head = LoadResourceIcon(IDI_LASER_HEAD);
    m_state.Reset(m_engraved.width(), m_engraved.height());
    m_nPeriodMs = periodMs;
    m_timer.start(m_nPeriodMs);
    show();
    return true;
}

void CMyPicture::ToggleTimer()
{
    if (m_timer.isActive()) m_timer.stop();
    else m_timer.start(m_nPeriodMs);
    m_state.m_bRunning = m_timer.isActive();
}

void CMyPicture::Tick()
{
    if (!m_state.Tick()) m_timer.stop();
    // Repaints after the stopping tick too, so the final position is shown.
    update();
}

void CMyPicture::paintEvent(QPaintEvent*)
{
    m_state.m_bPainting = true;
    {
        QPainter canvas(&m_canvas);
        // Copying comes first: it paints over what earlier frames left of head, beam and sparks in
        // these areas, and the burn test below then sees the canvas before this frame's beam is
        // drawn.
        for (const CPictureRect& r : {m_state.AboveBand(), m_state.EngravedBandPart()}) {
            if (r.IsEmpty()) continue;
            canvas.drawImage(QPoint(r.x, r.y), m_engraved, QRect(r.x, r.y, r.width, r.height));
        }
        const QImage& pixels = m_canvas;
        const QRgb black = qRgb(0, 0, 0);
        m_state.m_bBurning = m_state.DecideBurn([&pixels, black](int x, int y) {
            return reinterpret_cast<const QRgb*>(pixels.constScanLine(y))[x] == black;
        });
        const int x = m_state.m_nBeamX, y = m_state.m_nBandY;
        if (m_state.m_bBurning) {
            canvas.setPen(QPen(QColor(255, 0, 0), 4));
            canvas.drawLine(x, y, x, CMyPictureState::kHeadY);
            CSpark sparks[CMyPictureState::kSparkCount];
            CMyPictureState::MakeSparks(x, y, [] { return NvRand(); }, sparks);
            for (const CSpark& s : sparks) {
                canvas.setPen(QPen(kSparkColours[s.pen], 1));
                canvas.drawLine(s.x0, s.y0, s.x1, s.y1);
            }
        }
        // Drawn last so that the head lies over the beam's top end.
        if (!m_head.isNull())
            canvas.drawImage(QPoint(x - m_head.width() / 2, CMyPictureState::kHeadY - m_head.height() / 2), m_head);
    }
    // The canvas painter has ended with the block above, so the finished canvas can be shown.
    QPainter window(this);
    // The widget is declared opaque, so the parts a smaller canvas leaves free must be filled
    // here.
    if (m_canvas.width() < contentsRect().width() || m_canvas.height() < contentsRect().height())
        window.fillRect(contentsRect(), palette().window());
    window.drawImage(contentsRect().topLeft(), m_canvas);
    drawFrame(&window);
    m_state.m_bPainting = false;
}
