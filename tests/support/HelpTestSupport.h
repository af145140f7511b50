// What the help tests read of a help window: the titles of the contents
// (depth first), the index's keywords and the pages each opens, and the
// links of the pages that lead nowhere, each once the window has them
// built; a wait for a signal the help sends; and the check that the index
// leads each word a user types to the place that answers it.
#pragma once

#include "CHelpWindow.h"

#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <initializer_list>

// Waits for the spy's signal (at once when it came already); false when it
// did not come within a minute.
inline bool WaitFor(QSignalSpy& spy)
{
    return !spy.isEmpty() || spy.wait(60000);
}

// Waits until the window's contents and index are built.
inline bool WaitForContents(CHelpWindow& window)
{
    if (window.IsContentsReady()) return true;
    QSignalSpy ready(&window, &CHelpWindow::ContentsReady);
    return WaitFor(ready);
}

inline QStringList ContentTitles(CHelpWindow& window)
{
    if (!WaitForContents(window)) return {};
    QHelpContentModel* model = window.Engine().contentModel();
    QStringList titles;
    auto walk = [&](auto&& self, const QModelIndex& parent) -> void {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex at = model->index(row, 0, parent);
            titles << model->data(at, Qt::DisplayRole).toString();
            self(self, at);
        }
    };
    walk(walk, QModelIndex());
    return titles;
}

inline QStringList IndexKeywords(CHelpWindow& window)
{
    if (!WaitForContents(window)) return {};
    QHelpIndexModel* model = window.Engine().indexModel();
    QStringList keywords;
    for (int row = 0; row < model->rowCount(); ++row)
        keywords << model->data(model->index(row, 0), Qt::DisplayRole).toString();
    return keywords;
}

// The pages the index's keyword opens; none for a keyword it lacks.
inline QList<QUrl> KeywordPages(CHelpWindow& window, const QString& keyword)
{
    QList<QUrl> pages;
    if (!WaitForContents(window)) return pages;
    for (const QHelpLink& link : window.Engine().documentsForKeyword(keyword)) pages << link.url;
    return pages;
}

// Whether the help holds the page url names and, when url names a place
// on it (#name), an element of that id.
inline bool HelpHoldsPlace(CHelpWindow& window, const QUrl& url)
{
    const QByteArray page = window.Engine().fileData(url.adjusted(QUrl::RemoveFragment));
    if (page.isEmpty()) return false;
    return !url.hasFragment() || page.contains("id=\"" + url.fragment().toUtf8() + "\"");
}

// Each link that leads to no page of the help, or to a place its page
// lacks, as "<where it stands> -> <link>": of the contents, of the index,
// and of every page these lead to, link by link.
inline QStringList BrokenHelpLinks(CHelpWindow& window)
{
    QStringList broken;
    if (!WaitForContents(window)) return {QStringLiteral("the contents were never built")};
    QList<QPair<QString, QUrl>> toVisit;     // where the link stands, where it leads
    QHelpContentModel* contents = window.Engine().contentModel();
    auto walk = [&](auto&& self, const QModelIndex& parent) -> void {
        for (int row = 0; row < contents->rowCount(parent); ++row) {
            const QModelIndex at = contents->index(row, 0, parent);
            if (QHelpContentItem* item = contents->contentItemAt(at))
                toVisit.append({QStringLiteral("contents: ") + item->title(), item->url()});
            self(self, at);
        }
    };
    walk(walk, QModelIndex());
    for (const QString& keyword : IndexKeywords(window))
        for (const QUrl& url : KeywordPages(window, keyword))
            toVisit.append({QStringLiteral("index: ") + keyword, url});
    static const QRegularExpression kLink(QStringLiteral("href=\"([^\"]+)\""));
    QSet<QUrl> read;
    while (!toVisit.isEmpty()) {
        const auto [from, url] = toVisit.takeFirst();
        if (!HelpHoldsPlace(window, url)) {
            broken << from + QStringLiteral(" -> ") + url.toString();
            continue;
        }
        const QUrl page = url.adjusted(QUrl::RemoveFragment);
        if (read.contains(page) || !page.path().endsWith(QStringLiteral(".html"))) continue;
        read.insert(page);
        const QString text = QString::fromUtf8(window.Engine().fileData(page));
        for (auto it = kLink.globalMatch(text); it.hasNext();) {
            const QUrl link(it.next().captured(1));
            if (!link.scheme().isEmpty()) continue;      // another site, mail: not the help's
            toVisit.append({page.fileName(), page.resolved(link)});
        }
    }
    return broken;
}

// A word of the index and the place it must open ("page.html#id").
struct CIndexPlace {
    const char* keyword;
    const char* place;
};

// Each word is in the index and opens exactly its place; and every entry
// of the contents and the index, and every link of the pages they lead to,
// opens a page of the help at a place it has.
inline void ExpectIndexLeadsToPlaces(CHelpWindow& window, std::initializer_list<CIndexPlace> places)
{
    const QStringList keywords = IndexKeywords(window);
    for (const CIndexPlace& c : places) {
        SCOPED_TRACE(c.keyword);
        EXPECT_TRUE(keywords.contains(QString::fromLatin1(c.keyword)));
        const QList<QUrl> pages = KeywordPages(window, QString::fromLatin1(c.keyword));
        EXPECT_EQ(pages.size(), 1);
        if (pages.size() == 1) {
            EXPECT_TRUE(pages.first().toString().endsWith(QStringLiteral("/") + QLatin1String(c.place)))
                << pages.first().toString().toStdString();
        }
    }
    const QStringList broken = BrokenHelpLinks(window);
    EXPECT_TRUE(broken.isEmpty()) << broken.join(QLatin1Char('\n')).toStdString();
}
