#include "CDialogBar.h"

#include "CCommandBinder.h"
#include "CFormBuilder.h"

#include <QAbstractButton>
#include <QResizeEvent>

#include <algorithm>
#include <vector>

namespace {

// The form of a dialog bar, built from the template. Its controls stand
// where the template puts them while the bar is as wide as the template; in
// a narrower bar (a small screen) they flow into rows, in their order from
// left to right, each row as high as the template and starting at its left
// margin, so no control is cut off. Controls are known by their names,
// which a control put in another's place keeps.
class CBarForm : public QWidget {
public:
    explicit CBarForm(QWidget* parent) : QWidget(parent) {}

    // Takes the controls' places and the form's size as built.
    void TakeTemplateLayout()
    {
        m_natural = size();
        m_items.clear();
        m_nMargin = m_natural.width();
        m_nWidest = 0;
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->objectName().isEmpty()) continue;
            m_items.push_back({w->objectName(), w->geometry()});
            m_nMargin = std::min(m_nMargin, w->x());
            m_nWidest = std::max(m_nWidest, w->width());
        }
        if (m_items.empty()) m_nMargin = 0;
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const Item& a, const Item& b) { return a.place.x() < b.place.x(); });
    }

    QSize Natural() const { return m_natural; }
    QSize Smallest() const { return QSize(m_nWidest + 2 * m_nMargin, m_natural.height() * m_nRows); }

    // Places the controls for a form of this width; the number of rows.
    int Flow(int width)
    {
        if (width < m_natural.width() && Squeeze(width)) return m_nRows = 1;
        int row = 0;
        int shift = 0;   // how far the current row's controls move left
        const bool fits = width >= m_natural.width();
        for (const Item& item : m_items) {
            QWidget* w = findChild<QWidget*>(item.name, Qt::FindDirectChildrenOnly);
            if (!w) continue;
            int x = item.place.x() - shift;
            if (!fits && x > m_nMargin && x + item.place.width() > width - m_nMargin) {
                ++row;
                shift = item.place.x() - m_nMargin;
                x = m_nMargin;
            }
            w->move(x, item.place.y() + row * m_natural.height());
        }
        m_nRows = row + 1;
        return m_nRows;
    }

private:
    struct Item {
        QString name;
        QRect place;     // as the template puts it
    };

    // A form a little narrower than the template keeps its one row: the
    // gaps between the controls, and at the row's ends, narrow (each by its
    // share of what must go, none below a pixel between two controls).
    // False when even that does not fit.
    bool Squeeze(int width)
    {
        if (m_items.empty()) return false;
        std::vector<int> gaps;          // before each control, then after the last
        std::vector<int> spare;
        int right = 0;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const QRect& r = m_items[i].place;
            gaps.push_back(std::max(0, r.x() - right));
            spare.push_back(std::max(0, gaps.back() - (i == 0 ? 0 : 1)));
            right = std::max(right, r.x() + r.width());
        }
        gaps.push_back(std::max(0, m_natural.width() - right));
        spare.push_back(gaps.back());
        long long total = 0;
        for (int g : spare) total += g;
        const int need = m_natural.width() - width;
        if (need > total) return false;
        // Each gap gives its share, rounded down; the rest comes from the
        // widest gaps.
        std::vector<int> give(spare.size());
        int given = 0;
        for (std::size_t i = 0; i < spare.size(); ++i) {
            give[i] = total > 0 ? static_cast<int>(static_cast<long long>(spare[i]) * need / total) : 0;
            given += give[i];
        }
        while (given < need) {
            std::size_t widest = 0;
            for (std::size_t i = 1; i < spare.size(); ++i)
                if (spare[i] - give[i] > spare[widest] - give[widest]) widest = i;
            if (spare[widest] - give[widest] <= 0) return false;
            ++give[widest];
            ++given;
        }
        int shift = 0;   // how far the controls so far have moved left
        right = 0;       // the template's right edge of the controls so far
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const QRect& r = m_items[i].place;
            // A control that overlaps those before it moves with them.
            if (r.x() >= right) shift += give[i];
            if (QWidget* w = findChild<QWidget*>(m_items[i].name, Qt::FindDirectChildrenOnly))
                w->move(r.x() - shift, r.y());
            right = std::max(right, r.x() + r.width());
        }
        return true;
    }

    QSize m_natural;
    std::vector<Item> m_items;
    int m_nMargin = 0;
    int m_nWidest = 0;
    int m_nRows = 1;
};

// What the bar holds: the form at its left, at most as wide as the
// template and as high as its rows; the bar asks for that height, and for
// no more: the main window's bar area shrinks with the rows again (a
// narrow window's second row gone once it is wide, also when the area's
// height came from a saved layout or a drag of its edge).
class CBarHolder : public QWidget {
public:
    CBarHolder(QWidget* parent, CBarForm* form) : QWidget(parent), m_form(form)
    {
        form->setParent(this);
        setMaximumHeight(m_form->Smallest().height());
    }

    QSize sizeHint() const override { return m_form->Natural(); }
    QSize minimumSizeHint() const override { return m_form->Smallest(); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        const int width = std::min(m_form->Natural().width(), event->size().width());
        const QSize before = m_form->Smallest();
        const int rows = m_form->Flow(width);
        m_form->setGeometry(0, 0, width, m_form->Natural().height() * rows);
        if (maximumHeight() != m_form->Smallest().height()) setMaximumHeight(m_form->Smallest().height());
        if (m_form->Smallest() != before) updateGeometry();
    }

private:
    CBarForm* m_form;
};

}  // namespace

CDialogBar::CDialogBar(QWidget* parent) : QDockWidget(parent)
{
    UpdateFeatures(false);
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) { UpdateFeatures(floating); });
}

CDialogBar::~CDialogBar() = default;

void CDialogBar::UpdateFeatures(bool floating)
{
    DockWidgetFeatures f = DockWidgetMovable | DockWidgetFloatable | DockWidgetVerticalTitleBar;
    if (floating) f |= DockWidgetClosable;
    setFeatures(f);
}

bool CDialogBar::Create(QWidget* parent, const CDialogTemplate& tmpl, Qt::DockWidgetAreas areas, int barId)
{
    if (parent) setParent(parent);
    auto* form = new CBarForm(this);
    CFormBuilder::Options options;
    options.setCaption = false;
    options.fixedSize = false;
    if (!CFormBuilder::Build(tmpl, form, options)) {
        delete form;
        return false;
    }
    form->TakeTemplateLayout();
    setWidget(new CBarHolder(this, form));
    m_pForm = form;
    m_nBarId = barId;
    setObjectName(QStringLiteral("nvBar%1").arg(barId));
    setWindowTitle(QString::fromStdString(tmpl.caption));
    setAllowedAreas(areas);
    return true;
}

QWidget* CDialogBar::GetDlgItem(int id) const { return CFormBuilder::FindItem(m_pForm, id); }

void CDialogBar::BindCommands(CCommandBinder& binder)
{
    if (!m_pForm) return;
    for (QAbstractButton* button : m_pForm->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        int id = 0;
        if (CFormBuilder::ItemId(button, id) && id > 0) binder.Bind(button, id);
    }
}
