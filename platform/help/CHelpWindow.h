// The help window both programs open: the pages of a program's help, with
// a contents tree, a keyword index and a full-text search beside the page.
//
// The pages come as a Qt help collection (.qhc) and its compressed help
// (.qch) that the build makes from the authored pages. The window works on
// a copy of the two in a folder the user may write (the program folder may
// be read-only, and the search index is kept beside the collection); it
// copies them when it is made, so each run reads the help it ships with.
// The copy lies in a folder of the window's own ("help-XXXXXX") inside the
// work folder it is given, so two windows (of one program or of two copies
// of it) never share one, and goes with the window, search index and all.
//
// One click on a title of the contents opens its page (so do Enter and a
// double click); the index opens a keyword's page on Enter or a double
// click, the search a hit's page on a click.
//
// Topics are found by their identifier (the keyword ids of the help
// project): ShowTopic("workflow"), and for version 2 its context numbers,
// ShowTopic("120"). The full-text index is built when the window is made,
// on the help engine's own thread; a search asked for before it is ready
// runs once it is (SearchReady, then SearchFinished). The contents and the
// index are built the same way, once the event loop runs (ContentsReady).
//
// The window is 920 x 660, or smaller on a screen whose work area has not
// the room, and first opens in the middle of the work area.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>

class QHelpEngine;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTemporaryDir;
class QTextBrowser;
class QToolButton;

// Where a program's help lies.
struct CHelpFiles {
    QString collection;   // the shipped .qhc; its .qch lies beside it
    QString workFolder;   // a folder of the user's own; the working copy goes in a folder of its own there
    QString title;        // the window's caption
    QString home;         // the identifier of the contents page
};

class CHelpWindow : public QWidget {
    Q_OBJECT
public:
    enum Tab { ContentsTab = 0, IndexTab = 1, SearchTab = 2 };

    explicit CHelpWindow(const CHelpFiles& files, QWidget* parent = nullptr);
    ~CHelpWindow() override;

    // The help could be opened and has its contents page. When it has not,
    // Problem() says why and every Show call shows nothing.
    bool IsInstalled() const { return m_installed; }
    const QString& Problem() const { return m_problem; }

    // Each Show... shows and raises the window.
    // The contents tab and the contents page.
    void ShowContents();
    // The page of a topic identifier; false (the window unchanged) when the
    // help has no such topic.
    bool ShowTopic(const QString& id);
    bool HasTopic(const QString& id) const;
    // The index tab, its list narrowed to the keywords that begin with the
    // given text.
    void ShowIndex(const QString& keyword = QString());
    // The search tab; a non-empty query is searched for (now, or once the
    // search index is ready).
    void ShowSearch(const QString& query = QString());

    // The page shown and its title.
    QUrl CurrentPage() const;
    QString CurrentTitle() const;
    Tab CurrentTab() const;

    // The contents tree and the keyword index are both built (ContentsReady);
    // the index is narrowed by what the user typed before it was.
    bool IsContentsReady() const { return m_contentsReady; }
    // The full-text index is built; searches run at once.
    bool IsSearchReady() const { return m_searchReady; }
    // The pages the last search found, best first.
    QList<QUrl> SearchHits() const;

    QHelpEngine& Engine() const { return *m_engine; }
    QTextBrowser& Browser() const;
    // The folder of this window's working copy ("" when none was made).
    QString WorkCopyFolder() const;

signals:
    void PageShown(const QUrl& url, const QString& title);
    void ContentsReady();
    void SearchReady();
    void SearchFinished(int hits);

private:
    bool OpenCollection(const CHelpFiles& files);
    void BuildWindow();
    void RunSearch(const QString& query);
    void OpenLink(const QUrl& url);
    void Present();
    // The wanted size, as far as the work area of the window's screen has
    // room for it with a window manager's frame.
    QSize SizeOnScreen(const QSize& wanted) const;

    std::unique_ptr<QTemporaryDir> m_workCopy;
    QHelpEngine* m_engine = nullptr;
    bool m_installed = false;
    bool m_searchReady = false;
    bool m_contentsReady = false;
    bool m_contentsBuilt = false;   // the contents' last build has ended
    bool m_indexBuilt = false;      // the index's last build has ended
    QString m_problem;
    QString m_home;
    QString m_pendingQuery;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_indexFilter = nullptr;
    QLabel* m_searchState = nullptr;
    QPointer<QTextBrowser> m_browser;
};
