#include "CMaskEdit.h"

#include <QKeyEvent>

namespace {

std::u32string ToU32(const std::string& utf8)
{
    const QList<uint> ucs4 = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4();
    std::u32string out;
    out.reserve(static_cast<std::size_t>(ucs4.size()));
    for (uint c : ucs4) out += static_cast<char32_t>(c);
    return out;
}

}  // namespace

CMaskEdit::CMaskEdit(std::uint32_t mask, const std::string& allowed, const std::string& excluded, int spare,
                     int maxLength, QWidget* parent)
    : QLineEdit(parent), m_nSpare(spare), m_filter(mask, ToU32(allowed), ToU32(excluded), maxLength)
{
}

void CMaskEdit::keyPressEvent(QKeyEvent* event)
{
    // Keys without a character (arrows, Home...) are not filtered, nor
    // Delete, which edits without typing a character, nor the keys the
    // dialog itself handles (Escape, Tab).
    const int key = event->key();
    const bool dialogKey = key == Qt::Key_Escape || key == Qt::Key_Tab || key == Qt::Key_Backtab
                           || key == Qt::Key_Delete;
    const QString text = event->text();
    if (!text.isEmpty() && !dialogKey && m_filter.m_nMask != 0) {
        const int length = static_cast<int>(this->text().size());
        const QList<uint> chars = text.toUcs4();
        for (uint c : chars) {
            if (!m_filter.Accepts(static_cast<char32_t>(c), length)) {
                event->accept();   // dropped: the box never sees it
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}
