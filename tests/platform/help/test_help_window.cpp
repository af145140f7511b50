// The help window on a small help made by the build: topics open with their
// titles, the search finds the one page that holds a word, the contents
// list every page, each window's working copy is its own and goes with it,
// and missing or damaged help files leave the window closed with a reason
// instead of a crash.
#include "CHelpWindow.h"
#include "HelpTestSupport.h"
#include "NvEventWait.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

const QString kCollection = QStringLiteral(NV_TEST_HELP_COLLECTION);

class HelpWindow : public ::testing::Test {
protected:
    CHelpFiles Files(const QString& collection = kCollection) const
    {
        return CHelpFiles{collection, m_work.filePath(QStringLiteral("work")), QStringLiteral("Test Help"),
                          QStringLiteral("home")};
    }
    QString Page(const char* name) const
    {
        return QStringLiteral("qthelp://com.corvanta.nvtest.help/doc/") + QLatin1String(name);
    }

    QTemporaryDir m_work;
};

TEST_F(HelpWindow, ATopicOpensWithItsTitle)
{
    CHelpWindow w(Files());
    ASSERT_TRUE(w.IsInstalled()) << w.Problem().toStdString();
    QSignalSpy shown(&w, &CHelpWindow::PageShown);
    struct Case {
        const char* id;
        const char* title;
        const char* page;
    };
    const Case cases[] = {
        {"alpha", "Alpha Window", "alpha.html"},
        {"beta", "Beta Window", "beta.html"},
        {"beta.settings", "Beta Window", "beta.html#settings"},
        {"home", "Test Help", "index.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(w.ShowTopic(QString::fromLatin1(c.id)));
        EXPECT_EQ(w.CurrentTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(w.CurrentPage().toString().toStdString(), Page(c.page).toStdString());
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last().at(1).toString(), QString::fromLatin1(c.title));
    }
    EXPECT_TRUE(w.isVisible());
    // The page's text, and its style sheet named relative to it, come out
    // of the compressed help: the heading takes the sheet's colour.
    ASSERT_TRUE(w.ShowTopic(QStringLiteral("alpha")));
    EXPECT_TRUE(w.Browser().toPlainText().contains(QStringLiteral("zanzibar")));
    const QTextBlock heading = w.Browser().document()->firstBlock();
    EXPECT_EQ(heading.text(), QStringLiteral("Alpha Window"));
    EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(), QColor(0x5a, 0x2d, 0x0c));
    // A topic the help does not have leaves the page as it was.
    EXPECT_FALSE(w.HasTopic(QStringLiteral("gamma")));
    EXPECT_FALSE(w.ShowTopic(QStringLiteral("gamma")));
    EXPECT_EQ(w.CurrentPage().toString(), Page("alpha.html"));

    w.ShowContents();
    EXPECT_EQ(w.CurrentTab(), CHelpWindow::ContentsTab);
    EXPECT_EQ(w.CurrentTitle(), QStringLiteral("Test Help"));
}

TEST_F(HelpWindow, TheSearchFindsTheOnePageThatHoldsAWord)
{
    CHelpWindow w(Files());
    ASSERT_TRUE(w.IsInstalled()) << w.Problem().toStdString();
    QSignalSpy finished(&w, &CHelpWindow::SearchFinished);
    // Asked for before the index is ready: it runs once the index is built.
    w.ShowSearch(QStringLiteral("zanzibar"));
    EXPECT_EQ(w.CurrentTab(), CHelpWindow::SearchTab);
    ASSERT_TRUE(WaitFor(finished));
    EXPECT_TRUE(w.IsSearchReady());
    EXPECT_EQ(finished.last().at(0).toInt(), 1);
    ASSERT_EQ(w.SearchHits().size(), 1);
    EXPECT_EQ(w.SearchHits().first().toString(), Page("alpha.html"));

    // A word every page holds finds them all.
    finished.clear();
    w.ShowSearch(QStringLiteral("engraving"));
    ASSERT_TRUE(WaitFor(finished));
    EXPECT_EQ(w.SearchHits().size(), 3);
}

// Words as a user types them, with a hyphen, a dollar sign or dashes in
// front, find the pages that hold them, as do the search's own phrases in
// quotes, words joined with AND, OR and NOT and a prefix with its '*'; a
// search of signs alone finds nothing and ends.
TEST_F(HelpWindow, WordsWithHyphensAndSignsFindThePagesThatHoldThem)
{
    CHelpWindow w(Files());
    ASSERT_TRUE(w.IsInstalled()) << w.Problem().toStdString();
    QSignalSpy finished(&w, &CHelpWindow::SearchFinished);
    struct Case {
        const char* typed;
        std::vector<const char*> pages;
    };
    const Case cases[] = {
        {"cross-hatch", {"beta.html"}},
        {"Cross-Hatch", {"beta.html"}},
        {"--cross-hatch", {"beta.html"}},
        {"$32=1", {"beta.html"}},
        {"window cross-hatch", {"beta.html"}},
        {"zanzibar cross-hatch", {}},
        {"\"before it burns\"", {"beta.html"}},
        {"zanzibar OR cross-hatch", {"alpha.html", "beta.html"}},
        {"engraving NOT zanzibar", {"beta.html", "index.html"}},
        {"zanzi*", {"alpha.html"}},
        {"cross-h*", {"beta.html"}},
        {"cross-hatch OR", {"beta.html"}},
        {"-", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        finished.clear();
        w.ShowSearch(QString::fromUtf8(c.typed));
        ASSERT_TRUE(WaitFor(finished));
        QStringList found, expected;
        for (const QUrl& hit : w.SearchHits()) found << hit.toString();
        for (const char* page : c.pages) expected << Page(page);
        found.sort();
        EXPECT_EQ(found.join(u' ').toStdString(), expected.join(u' ').toStdString());
    }
}

TEST_F(HelpWindow, TheContentsListEveryPage)
{
    CHelpWindow w(Files());
    ASSERT_TRUE(w.IsInstalled()) << w.Problem().toStdString();
    const QStringList titles = ContentTitles(w);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Test Help"), QStringLiteral("Alpha Window"),
                                   QStringLiteral("Beta Window"), QStringLiteral("Beta Settings")}));
    // The contents open one level deep, showing the pages under the first.
    QHelpContentWidget* tree = w.Engine().contentWidget();
    EXPECT_TRUE(tree->isExpanded(tree->model()->index(0, 0)));
    // The index lists the keywords; narrowing it keeps those that begin so.
    const QStringList keywords = IndexKeywords(w);
    EXPECT_TRUE(keywords.contains(QStringLiteral("alpha window")));
    EXPECT_TRUE(keywords.contains(QStringLiteral("settings")));
    w.ShowIndex(QStringLiteral("be"));
    EXPECT_EQ(w.CurrentTab(), CHelpWindow::IndexTab);
    EXPECT_EQ(w.Engine().indexWidget()->model()->rowCount(), 1);
}

namespace {

// Holds back the word that the contents or the index have been read: the
// engine's thread for each has ended, but its model takes what was read only
// when the test lets it, in the order the test chooses.
class CHeldBuilds : public QObject {
public:
    explicit CHeldBuilds(QHelpEngine& engine) : m_contents(engine.contentModel()), m_index(engine.indexModel())
    {
        m_contents->installEventFilter(this);
        m_index->installEventFilter(this);
    }
    ~CHeldBuilds() override
    {
        m_contents->removeEventFilter(this);
        m_index->removeEventFilter(this);
    }

    // Both threads have ended, their word held.
    bool WaitForBoth()
    {
        return m_wake.Wait([this] { return m_contentsHeld && m_indexHeld; });
    }
    void ReleaseContents()
    {
        m_contents->removeEventFilter(this);
        QMetaObject::invokeMethod(m_contents, "insertContents", Qt::DirectConnection);
    }
    void ReleaseIndex()
    {
        m_index->removeEventFilter(this);
        QMetaObject::invokeMethod(m_index, "insertIndices", Qt::DirectConnection);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // A model's only queued call: its reading thread has ended.
        if (event->type() != QEvent::MetaCall) return false;
        (object == m_contents ? m_contentsHeld : m_indexHeld) = true;
        m_wake.Post();
        return true;
    }

private:
    QObject* m_contents;
    QObject* m_index;
    bool m_contentsHeld = false;
    bool m_indexHeld = false;
    nvtest::CWake m_wake;
};

}  // namespace

// The help is ready only once both the contents and the index are built,
// whichever comes last, and a filter the user typed into the index before
// it was built narrows the built index.
TEST_F(HelpWindow, TheHelpIsReadyOnlyOnceTheContentsAndTheIndexAreBothBuilt)
{
    for (const bool contentsFirst : {true, false}) {
        SCOPED_TRACE(contentsFirst ? "the contents built first" : "the index built first");
        CHelpWindow w(Files());
        ASSERT_TRUE(w.IsInstalled()) << w.Problem().toStdString();
        CHeldBuilds held(w.Engine());
        QSignalSpy ready(&w, &CHelpWindow::ContentsReady);
        w.ShowIndex(QStringLiteral("be"));
        ASSERT_TRUE(held.WaitForBoth());
        EXPECT_FALSE(w.IsContentsReady());

        if (contentsFirst) held.ReleaseContents();
        else held.ReleaseIndex();
        EXPECT_FALSE(w.IsContentsReady());
        EXPECT_TRUE(ready.isEmpty());
        if (contentsFirst) held.ReleaseIndex();
        else held.ReleaseContents();
        EXPECT_TRUE(w.IsContentsReady());
        EXPECT_EQ(ready.size(), 1);

        QAbstractItemModel* index = w.Engine().indexWidget()->model();
        ASSERT_EQ(index->rowCount(), 1);
        EXPECT_EQ(index->data(index->index(0, 0)).toString(), QStringLiteral("beta window"));
        w.ShowIndex();
        const QStringList keywords = IndexKeywords(w);
        EXPECT_TRUE(keywords.contains(QStringLiteral("alpha window")));
        EXPECT_TRUE(keywords.contains(QStringLiteral("settings")));
        EXPECT_EQ(ContentTitles(w).size(), 4);
    }
}

// "Click a title to read it": one click on a title of the contents opens
// its page.
TEST_F(HelpWindow, OneClickOnATitleOfTheContentsOpensItsPage)
{
    CHelpWindow w(Files());
    ASSERT_TRUE(w.IsInstalled()) << w.Problem().toStdString();
    w.ShowContents();
    ASSERT_TRUE(WaitForContents(w));
    QHelpContentWidget* tree = w.Engine().contentWidget();
    tree->expandAll();
    QCoreApplication::processEvents();
    const auto at = [&](const QString& title) {
        const QModelIndexList found = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, title, 1,
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? QModelIndex() : found.first();
    };
    const struct {
        const char* title;
        const char* page;
    } cases[] = {
        {"Alpha Window", "alpha.html"},
        {"Beta Settings", "beta.html#settings"},
        {"Test Help", "index.html"},
        {"Beta Window", "beta.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QModelIndex item = at(QString::fromLatin1(c.title));
        ASSERT_TRUE(item.isValid());
        tree->scrollTo(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(item).center());
        EXPECT_EQ(w.CurrentPage().toString().toStdString(), Page(c.page).toStdString());
    }

    // A click, then Enter (or the second click of a double click) on the
    // same title: the page opens once, and Back goes to the page before.
    const QModelIndex alpha = at(QStringLiteral("Alpha Window"));
    ASSERT_TRUE(alpha.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(alpha).center());
    EXPECT_EQ(w.CurrentPage().toString().toStdString(), Page("alpha.html").toStdString());
    ASSERT_EQ(tree->currentIndex(), alpha);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(w.CurrentPage().toString().toStdString(), Page("alpha.html").toStdString());
    w.Browser().backward();
    EXPECT_EQ(w.CurrentPage().toString().toStdString(), Page("beta.html").toStdString());
}

TEST_F(HelpWindow, TheShippedFilesAreOnlyRead)
{
    // A program folder the user may not write: the window works on its copy.
    QTemporaryDir program;
    for (const char* name : {"testhelp.qhc", "testhelp.qch"}) {
        const QString target = program.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::copy(QFileInfo(kCollection).absolutePath() + u'/' + QLatin1String(name), target));
        QFile(target).setPermissions(QFile::ReadOwner);
    }
    const QString shipped = program.filePath(QStringLiteral("testhelp.qhc"));
    QFile before(shipped);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    {
        CHelpWindow w(Files(shipped));
        ASSERT_TRUE(w.IsInstalled()) << w.Problem().toStdString();
        QSignalSpy finished(&w, &CHelpWindow::SearchFinished);
        w.ShowSearch(QStringLiteral("zanzibar"));
        ASSERT_TRUE(WaitFor(finished));
        EXPECT_EQ(w.SearchHits().size(), 1);
    }
    QFile after(shipped);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    // A second window of a later run opens its own fresh copy.
    CHelpWindow again(Files(shipped));
    EXPECT_TRUE(again.IsInstalled()) << again.Problem().toStdString();
}

TEST_F(HelpWindow, EachWindowWorksOnACopyOfItsOwnThatGoesWithIt)
{
    // Two windows on one work folder (two copies of a program, or two
    // windows of one): each has its own copy, search index and all, and
    // leaves nothing behind when it goes.
    const QString work = m_work.filePath(QStringLiteral("work"));
    QString first, second;
    {
        CHelpWindow a(Files());
        CHelpWindow b(Files());
        ASSERT_TRUE(a.IsInstalled()) << a.Problem().toStdString();
        ASSERT_TRUE(b.IsInstalled()) << b.Problem().toStdString();
        first = a.WorkCopyFolder();
        second = b.WorkCopyFolder();
        EXPECT_NE(first, second);
        for (const QString& folder : {first, second}) {
            EXPECT_EQ(QFileInfo(folder).absolutePath(), QDir(work).absolutePath());
            EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/testhelp.qhc")));
            EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/testhelp.qch")));
        }
        QSignalSpy finished(&a, &CHelpWindow::SearchFinished);
        a.ShowSearch(QStringLiteral("zanzibar"));
        ASSERT_TRUE(WaitFor(finished));
        EXPECT_EQ(a.SearchHits().size(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(QDir(work).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) << QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString();
}

TEST_F(HelpWindow, MissingOrDamagedHelpLeavesTheWindowClosed)
{
    QFile good(kCollection);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray qhc = good.readAll();
    QFile goodQch(QFileInfo(kCollection).absolutePath() + QStringLiteral("/testhelp.qch"));
    ASSERT_TRUE(goodQch.open(QIODevice::ReadOnly));
    const QByteArray qch = goodQch.readAll();

    struct Case {
        const char* what;
        QByteArray collection;   // empty: no file at all
        QByteArray compressed;   // empty: no file
    };
    const Case cases[] = {
        {"missing", {}, {}},
        {"empty collection", QByteArray(""), qch},
        {"garbage collection", QByteArray(4096, '\x5a'), qch},
        {"truncated collection", qhc.left(qhc.size() / 3), qch},
        {"collection without its pages", qhc, {}},
        {"garbage pages", qhc, QByteArray(8192, '\x01')},
        {"truncated pages", qhc, qch.left(qch.size() / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir program;
        const QString path = program.filePath(QStringLiteral("testhelp.qhc"));
        if (!c.collection.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.collection);
        }
        if (!c.compressed.isNull()) {
            QFile f(program.filePath(QStringLiteral("testhelp.qch")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.compressed);
        }
        QTemporaryDir work;
        CHelpWindow w(CHelpFiles{path, work.path(), QStringLiteral("Test Help"), QStringLiteral("home")});
        EXPECT_FALSE(w.IsInstalled());
        EXPECT_FALSE(w.Problem().isEmpty());
        w.ShowContents();
        w.ShowSearch(QStringLiteral("zanzibar"));
        EXPECT_FALSE(w.ShowTopic(QStringLiteral("alpha")));
        EXPECT_FALSE(w.isVisible());
    }
}

}  // namespace

// The window fits the work area of its screen (the offscreen screen is
// 800 x 600, less than the window's 920 x 660), its frame's allowance
// included, and first opens in its middle, its contents laid out within it.
TEST_F(HelpWindow, TheWindowFitsTheScreensWorkArea)
{
    CHelpWindow w(Files());
    ASSERT_TRUE(w.IsInstalled()) << w.Problem().toStdString();
    const QRect area = w.screen()->availableGeometry();
    ASSERT_TRUE(area.width() < 920 + 10 || area.height() < 660 + 40) << "a screen with room for the whole window";
    w.ShowContents();
    EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
                                                  << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    EXPECT_LE(w.width(), area.width() - 10);
    EXPECT_LE(w.height(), area.height() - 40);
    EXPECT_GE(w.width(), area.width() * 3 / 4);
    EXPECT_GE(w.height(), area.height() * 3 / 4);
    EXPECT_LE(std::abs(w.geometry().center().x() - area.center().x()), 10);
    EXPECT_LE(w.minimumSizeHint().width(), w.width());
    EXPECT_LE(w.minimumSizeHint().height(), w.height());
}
