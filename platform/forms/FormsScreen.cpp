/*
 * Keeps one current set of screen facts and converts design units, font names and packed colours
 * into what Qt needs. ReadScreenFacts gathers the facts and stores them through SetFormsScreen;
 * the twips conversions look them up at each call. The facts must therefore be set before windows
 * are laid out, as sizes already computed do not follow a later change.
 */
#include "FormsScreen.h"

#include "NvRound.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace {

std::mutex g_mutex;
CScreenFacts g_facts;

int ToPixels(double twips, float tpp)
{
    // An unusable scale gives 0 instead of a division by zero. Otherwise 100 twips at 15 per pixel
    // are 6.67, which becomes 7.
    if (tpp <= 0) return 0;
    return RoundHalfAway(twips / tpp);
}

}  // namespace

const CScreenFacts& FormsScreen()
{
    // The reference is to the shared facts, so a later SetFormsScreen shows through it.
    return g_facts;
}

void SetFormsScreen(const CScreenFacts& facts)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_facts = facts;
}

CScreenFacts ReadScreenFacts()
{
    CScreenFacts f;
    // Without a screen the defaults of CScreenFacts stay in force.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        f.width = g.width();
        f.height = g.height();
        const double dpiX = s->logicalDotsPerInchX();
        const double dpiY = s->logicalDotsPerInchY();
        // An inch has 1440 twips, so 96 dpi gives 15 and 120 dpi gives 12. The lower limit of 1
        // keeps a very high dpi from rounding to 0.
        if (dpiX > 0) f.twipsPerPixelX = static_cast<float>(std::max(1, RoundHalfAway(1440.0 / dpiX)));
        if (dpiY > 0) f.twipsPerPixelY = static_cast<float>(std::max(1, RoundHalfAway(1440.0 / dpiY)));
        f.colorDepth = s->depth();
    }
    const QByteArray env = qgetenv("NV2_SCREEN");
    int w = 0, h = 0;
    // Both numbers must parse and lie in 1..16384, otherwise the size read above stays. The scale
    // and colour depth remain those of the real screen.
    if (!env.isEmpty() && std::sscanf(env.constData(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 &&
        w <= 16384 && h <= 16384) {
        f.width = w;
        f.height = h;
    }
    SetFormsScreen(f);
    return f;
}

int TwipsToPixelsX(double twips) { return ToPixels(twips, g_facts.twipsPerPixelX); }
int TwipsToPixelsY(double twips) { return ToPixels(twips, g_facts.twipsPerPixelY); }
double PixelsToTwipsX(double pixels) { return pixels * g_facts.twipsPerPixelX; }
double PixelsToTwipsY(double pixels) { return pixels * g_facts.twipsPerPixelY; }

QString FormsFontFamily(const std::string& name)
{
    // Design families that a Linux desktop lacks, by the installed family of
    // the nearest proportions, in order of preference.
    static const std::map<std::string, std::vector<const char*>> kSubstitutes{
        {"ms sans serif", {"DejaVu Sans Condensed", "DejaVu Sans"}},
        {"microsoft sans serif", {"DejaVu Sans Condensed", "DejaVu Sans"}},
        {"ms shell dlg", {"DejaVu Sans Condensed", "DejaVu Sans"}},
        {"arial", {"Liberation Sans", "DejaVu Sans Condensed", "DejaVu Sans"}},
        {"helvetica", {"Liberation Sans", "DejaVu Sans Condensed", "DejaVu Sans"}},
        {"times new roman", {"Liberation Serif", "DejaVu Serif"}},
        {"courier new", {"Liberation Mono", "DejaVu Sans Mono"}},
    };
    const QString requested = QString::fromStdString(name);
    // The lookup ignores case; a name not in the table is passed through as given.
    const auto it = kSubstitutes.find(requested.toLower().toStdString());
    if (it == kSubstitutes.end()) return requested.isEmpty() ? QStringLiteral("DejaVu Sans") : requested;
    const QStringList families = QFontDatabase::families();
    for (const char* f : it->second)
        if (families.contains(QString::fromLatin1(f), Qt::CaseInsensitive)) return QString::fromLatin1(f);
    // With none of the candidates installed, the last one is named and Qt picks its own
    // replacement.
    return QString::fromLatin1(it->second.back());
}

QFont FormsFont(const std::string& name, double pointSize, bool bold, bool italic, bool underline)
{
    QFont f(FormsFontFamily(name));
    // Qt accepts only sizes above 0; for others the font keeps its default size.
    if (pointSize > 0) f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QColor FormsColor(std::uint32_t bgr)
{
    // Red sits in the low byte, so 0x0000FF is pure red. The top byte is dropped: kColorDefault
    // would come out white, so callers must test for it first.
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

std::uint32_t FormsColorValue(const QColor& c)
{
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}
