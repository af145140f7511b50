#include "CHelpWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResult>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The page view: pages, pictures and style sheets of the help come out of
// the compressed help through the engine.
class CHelpBrowser : public QTextBrowser {
public:
    CHelpBrowser(QHelpEngine& engine, QWidget* parent) : QTextBrowser(parent), m_engine(engine)
    {
        setOpenExternalLinks(true);
    }

    QVariant loadResource(int type, const QUrl& name) override
    {
        // The document names a page's style sheet and pictures by URLs
        // resolved against the page's own.
        if (name.scheme() == QLatin1String("qthelp")) return m_engine.fileData(name);
        return QTextBrowser::loadResource(type, name);
    }

private:
    QHelpEngine& m_engine;
};

// What the user typed as a query of the search index (SQLite's full-text
// search, whose own words are letters, digits and '_'): words of those,
// with a '*' after them for a prefix, the operators AND, OR and NOT and
// phrases in quotes stay as they are; any other word ("G-code", "$32",
// "--export-gcode"), which the index's query language would refuse, becomes
// a phrase of the words it holds ("G-code" finds "G-code" and "G code"),
// and one that holds none ("-", "$") is left out.
QString SearchIndexQuery(const QString& typed)
{
    const auto plain = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c.unicode() > 127; };
    const auto phrase = [](QString word) { return u'"' + word.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    QStringList words;
    for (qsizetype i = 0; i < typed.size();) {
        if (typed[i].isSpace()) {
            ++i;
            continue;
        }
        if (typed[i] == u'"') {
            // A phrase in quotes, closed at the end when the user did not.
            const qsizetype end = typed.indexOf(u'"', i + 1);
            const QString inner = typed.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? typed.size() : end + 1;
            if (std::any_of(inner.begin(), inner.end(), plain)) words << phrase(inner);
            continue;
        }
        qsizetype end = i;
        while (end < typed.size() && !typed[end].isSpace() && typed[end] != u'"') ++end;
        QString word = typed.mid(i, end - i);
        i = end;
        if (word == QLatin1String("AND") || word == QLatin1String("OR") || word == QLatin1String("NOT")) {
            words << word;
            continue;
        }
        const bool prefix = word.size() > 1 && word.endsWith(u'*');
        if (prefix) word.chop(1);
        if (!std::any_of(word.begin(), word.end(), plain)) continue;
        const bool bare = std::all_of(word.begin(), word.end(), plain);
        words << (bare ? word : phrase(word)) + (prefix ? QStringLiteral("*") : QString());
    }
    // An operator needs words on both sides: one at an end goes.
    while (!words.isEmpty() && (words.front() == QLatin1String("AND") || words.front() == QLatin1String("OR") ||
                                words.front() == QLatin1String("NOT")))
        words.removeFirst();
    while (!words.isEmpty() && (words.back() == QLatin1String("AND") || words.back() == QLatin1String("OR") ||
                                words.back() == QLatin1String("NOT")))
        words.removeLast();
    return words.join(u' ');
}

// Replaces target by a fresh copy of source; false when it cannot.
bool CopyFresh(const QString& source, const QString& target)
{
    if (QFileInfo::exists(target) && !QFile::remove(target)) return false;
    if (!QFile::copy(source, target)) return false;
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

}  // namespace

CHelpWindow::CHelpWindow(const CHelpFiles& files, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("nvHelpWindow"));
    setWindowTitle(files.title);
    m_home = files.home;
    m_installed = OpenCollection(files);
    BuildWindow();
    // 920 x 660 where the screen's work area has the room, less where not.
    resize(SizeOnScreen(QSize(920, 660)));
    if (!m_installed) return;

    // The full-text index: built now, on the engine's thread. Each run of
    // the indexer reports its start and end; searches wait for the last.
    QHelpSearchEngine* search = m_engine->searchEngine();
    auto running = std::make_shared<int>(0);
    connect(search, &QHelpSearchEngine::indexingStarted, this, [running] { ++*running; });
    connect(search, &QHelpSearchEngine::indexingFinished, this, [this, running] {
        if (*running > 0) --*running;
        if (*running > 0 || m_searchReady) return;
        m_searchReady = true;
        m_searchState->hide();
        m_engine->searchEngine()->queryWidget()->setEnabled(true);
        emit SearchReady();
        if (!m_pendingQuery.isEmpty()) RunSearch(std::exchange(m_pendingQuery, QString()));
    });
    connect(search, &QHelpSearchEngine::searchingFinished, this, [this](int hits) { emit SearchFinished(hits); });

    // The contents and the index are read on the engine's threads too, once
    // the event loop runs. The help is ready when both are built, whichever
    // ends first: each build says when it starts and when it has ended (a
    // model that is not building may not have begun yet).
    QHelpContentModel* contents = m_engine->contentModel();
    QHelpIndexModel* index = m_engine->indexModel();
    auto built = [this] {
        if (m_contentsReady || !m_contentsBuilt || !m_indexBuilt) return;
        m_contentsReady = m_engine->contentModel()->rowCount() > 0;
        if (!m_contentsReady) return;
        // The contents open one level deep: the pages under the first one.
        m_engine->contentWidget()->expandToDepth(0);
        emit ContentsReady();
    };
    connect(contents, &QHelpContentModel::contentsCreationStarted, this, [this] { m_contentsBuilt = false; });
    connect(index, &QHelpIndexModel::indexCreationStarted, this, [this] { m_indexBuilt = false; });
    connect(contents, &QHelpContentModel::contentsCreated, this, [this, built] {
        m_contentsBuilt = true;
        built();
    });
    connect(index, &QHelpIndexModel::indexCreated, this, [this, built] {
        m_indexBuilt = true;
        // A new index lists every keyword: what the user typed narrows it.
        if (!m_indexFilter->text().isEmpty()) m_engine->indexWidget()->filterIndices(m_indexFilter->text());
        built();
    });
    search->reindexDocumentation();
}

CHelpWindow::~CHelpWindow()
{
    // The engine goes first (its indexer stops and its files close), then
    // the working copy with the search index the engine kept beside it.
    if (m_engine) {
        m_engine->searchEngine()->cancelIndexing();
        delete m_engine;
        m_engine = nullptr;
    }
    m_workCopy.reset();
}

QString CHelpWindow::WorkCopyFolder() const { return m_workCopy ? m_workCopy->path() : QString(); }

bool CHelpWindow::OpenCollection(const CHelpFiles& files)
{
    const QFileInfo shipped(files.collection);
    if (!shipped.isFile()) {
        m_problem = QStringLiteral("The help file %1 is missing.").arg(QDir::toNativeSeparators(files.collection));
        m_engine = new QHelpEngine(QString(), this);
        return false;
    }
    // The collection and the compressed help it names (by a path relative
    // to the collection) go together into a folder of this window's own in
    // the work folder.
    if (QDir().mkpath(QDir(files.workFolder).absolutePath()))
        m_workCopy = std::make_unique<QTemporaryDir>(QDir(files.workFolder).absoluteFilePath(QStringLiteral("help-XXXXXX")));
    if (!m_workCopy || !m_workCopy->isValid()) {
        m_workCopy.reset();
        m_problem = QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(files.workFolder));
        m_engine = new QHelpEngine(QString(), this);
        return false;
    }
    const QDir work(m_workCopy->path());
    QStringList sources{shipped.absoluteFilePath()};
    for (const QFileInfo& qch : shipped.absoluteDir().entryInfoList({QStringLiteral("*.qch")}, QDir::Files))
        sources << qch.absoluteFilePath();
    for (const QString& source : sources) {
        if (!CopyFresh(source, work.filePath(QFileInfo(source).fileName()))) {
            m_problem = QStringLiteral("The help cannot be copied into %1.").arg(QDir::toNativeSeparators(work.path()));
            m_engine = new QHelpEngine(QString(), this);
            return false;
        }
    }

    m_engine = new QHelpEngine(work.filePath(shipped.fileName()), this);
    m_engine->setUsesFilterEngine(true);
    if (!m_engine->setupData()) {
        m_problem = QStringLiteral("The help cannot be read: %1").arg(m_engine->error());
        return false;
    }
    if (m_engine->registeredDocumentations().isEmpty()) {
        m_problem = QStringLiteral("The help file %1 holds no pages.").arg(QDir::toNativeSeparators(files.collection));
        return false;
    }
    // The collection keeps the contents and keywords; the pages themselves
    // are read out of the compressed help.
    const QList<QHelpLink> home = m_engine->documentsForIdentifier(m_home);
    if (home.isEmpty() || m_engine->fileData(home.first().url).isEmpty()) {
        m_problem = QStringLiteral("The help has no contents page.");
        return false;
    }
    return true;
}

void CHelpWindow::BuildWindow()
{
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    m_tabs = new QTabWidget(splitter);
    m_tabs->setObjectName(QStringLiteral("nvHelpTabs"));

    // Contents.
    QHelpContentWidget* contents = m_engine->contentWidget();
    contents->setObjectName(QStringLiteral("nvHelpContents"));
    m_tabs->addTab(contents, QStringLiteral("Contents"));
    // One click on a title opens its page; so do Enter and a double click
    // (the tree's activation), which open it once.
    const auto openTitle = [this](const QUrl& url) {
        if (m_browser && url != m_browser->source()) OpenLink(url);
    };
    connect(contents, &QHelpContentWidget::linkActivated, this, openTitle);
    connect(contents, &QAbstractItemView::clicked, this, [this, openTitle](const QModelIndex& index) {
        if (QHelpContentItem* item = m_engine->contentModel()->contentItemAt(index)) openTitle(item->url());
    });

    // Index: a line that narrows the keyword list, the list.
    auto* indexPage = new QWidget(m_tabs);
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->addWidget(new QLabel(QStringLiteral("Type the first letters of the word you are looking for:"), indexPage));
    m_indexFilter = new QLineEdit(indexPage);
    m_indexFilter->setObjectName(QStringLiteral("nvHelpIndexFilter"));
    indexLayout->addWidget(m_indexFilter);
    QHelpIndexWidget* index = m_engine->indexWidget();
    index->setObjectName(QStringLiteral("nvHelpIndex"));
    indexLayout->addWidget(index);
    m_tabs->addTab(indexPage, QStringLiteral("Index"));
    connect(m_indexFilter, &QLineEdit::textChanged, index, [index](const QString& text) { index->filterIndices(text); });
    connect(m_indexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link, const QString&) { OpenLink(link.url); });
    connect(index, &QHelpIndexWidget::documentsActivated, this, [this](const QList<QHelpLink>& links, const QString&) {
        if (!links.isEmpty()) OpenLink(links.first().url);
    });

    // Search: the query line, a note while the index is built, the hits.
    auto* searchPage = new QWidget(m_tabs);
    auto* searchLayout = new QVBoxLayout(searchPage);
    QHelpSearchEngine* search = m_engine->searchEngine();
    QHelpSearchQueryWidget* query = search->queryWidget();
    query->setObjectName(QStringLiteral("nvHelpSearchQuery"));
    searchLayout->addWidget(query);
    m_searchState = new QLabel(QStringLiteral("Preparing the search..."), searchPage);
    searchLayout->addWidget(m_searchState);
    QHelpSearchResultWidget* results = search->resultWidget();
    results->setObjectName(QStringLiteral("nvHelpSearchResults"));
    searchLayout->addWidget(results, 1);
    m_tabs->addTab(searchPage, QStringLiteral("Search"));
    query->setEnabled(false);
    connect(query, &QHelpSearchQueryWidget::search, this, [this, query] { RunSearch(query->searchInput()); });
    connect(results, &QHelpSearchResultWidget::requestShowLink, this, &CHelpWindow::OpenLink);

    // The page with Back, Forward and Contents above it.
    auto* pagePane = new QWidget(splitter);
    auto* pageLayout = new QVBoxLayout(pagePane);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    auto addButton = [&](const char* name, const QString& text) {
        auto* b = new QToolButton(pagePane);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        buttons->addWidget(b);
        return b;
    };
    QToolButton* back = addButton("nvHelpBack", QStringLiteral("< Back"));
    QToolButton* forward = addButton("nvHelpForward", QStringLiteral("Forward >"));
    QToolButton* home = addButton("nvHelpHome", QStringLiteral("Contents"));
    buttons->addStretch(1);
    pageLayout->addLayout(buttons);
    m_browser = new CHelpBrowser(*m_engine, pagePane);
    m_browser->setObjectName(QStringLiteral("nvHelpPage"));
    pageLayout->addWidget(m_browser, 1);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    connect(home, &QToolButton::clicked, this, &CHelpWindow::ShowContents);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this, contents](const QUrl& url) {
        const QModelIndex at = contents->indexOf(url);
        if (at.isValid()) contents->setCurrentIndex(at);
        emit PageShown(url, CurrentTitle());
    });

    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({280, 640});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
}

QSize CHelpWindow::SizeOnScreen(const QSize& wanted) const
{
    QScreen* screen = this->screen();
    if (!screen) return wanted;
    const QRect area = screen->availableGeometry();
    // A window manager's frame: as it is once shown, before that the usual
    // title bar and borders.
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(10, 40);
    return wanted.boundedTo(area.size() - frame).expandedTo(QSize(200, 150));
}

void CHelpWindow::Present()
{
    if (!isVisible() && !testAttribute(Qt::WA_Moved)) {
        // The first time: in the middle of the screen's work area.
        if (QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            resize(SizeOnScreen(size()));
            const QSize outer = size() + QSize(10, 40);
            move(area.left() + std::max(0, (area.width() - outer.width()) / 2),
                 area.top() + std::max(0, (area.height() - outer.height()) / 2));
        }
    }
    show();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void CHelpWindow::OpenLink(const QUrl& url)
{
    if (!url.isValid() || !m_browser) return;
    m_browser->setSource(url);
}

bool CHelpWindow::HasTopic(const QString& id) const
{
    return m_engine && !id.isEmpty() && !m_engine->documentsForIdentifier(id).isEmpty();
}

void CHelpWindow::ShowContents()
{
    if (!m_installed) return;
    m_tabs->setCurrentIndex(ContentsTab);
    ShowTopic(m_home);
}

bool CHelpWindow::ShowTopic(const QString& id)
{
    if (!m_installed) return false;
    const QList<QHelpLink> links = m_engine->documentsForIdentifier(id);
    if (links.isEmpty()) return false;
    OpenLink(links.first().url);
    Present();
    return true;
}

void CHelpWindow::ShowIndex(const QString& keyword)
{
    if (!m_installed) return;
    m_tabs->setCurrentIndex(IndexTab);
    m_indexFilter->setText(keyword);
    if (CurrentPage().isEmpty()) ShowTopic(m_home);
    Present();
    m_indexFilter->setFocus();
}

void CHelpWindow::ShowSearch(const QString& query)
{
    if (!m_installed) return;
    m_tabs->setCurrentIndex(SearchTab);
    if (CurrentPage().isEmpty()) ShowTopic(m_home);
    Present();
    QHelpSearchQueryWidget* line = m_engine->searchEngine()->queryWidget();
    line->setFocus();
    if (query.isEmpty()) return;
    line->setSearchInput(query);
    RunSearch(query);
}

void CHelpWindow::RunSearch(const QString& query)
{
    if (query.trimmed().isEmpty()) return;
    if (!m_searchReady) {
        m_pendingQuery = query;
        return;
    }
    // Nothing left to look for (only signs): the search as typed, which
    // finds nothing and says so.
    const QString indexQuery = SearchIndexQuery(query);
    m_engine->searchEngine()->search(indexQuery.isEmpty() ? query : indexQuery);
}

QList<QUrl> CHelpWindow::SearchHits() const
{
    QList<QUrl> urls;
    if (!m_engine) return urls;
    const QHelpSearchEngine* search = m_engine->searchEngine();
    for (const QHelpSearchResult& r : search->searchResults(0, search->searchResultCount())) urls << r.url();
    return urls;
}

QUrl CHelpWindow::CurrentPage() const { return m_browser ? m_browser->source() : QUrl(); }

QString CHelpWindow::CurrentTitle() const { return m_browser ? m_browser->documentTitle() : QString(); }

CHelpWindow::Tab CHelpWindow::CurrentTab() const { return static_cast<Tab>(m_tabs->currentIndex()); }

QTextBrowser& CHelpWindow::Browser() const { return *m_browser; }
