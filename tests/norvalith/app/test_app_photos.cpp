// Photographs coming into the program's sessions: the names the file
// dispatcher and the Open dialogs take for each picture format.
#include "AppFixture.h"

#include "CAppDialogs.h"
#include "CStringTable.h"
#include "NvAppStrings.h"
#include "NvFileKinds.h"

#include <QDir>

namespace {

// The patterns of the first choice of a classic filter text.
QStringList FirstChoicePatterns(const std::string& filter)
{
    const QStringList choices = CAppDialogs::NameFilters(filter);
    if (choices.isEmpty()) return {};
    QString first = choices.front();
    const qsizetype open = first.lastIndexOf(u'(');
    first = first.mid(open + 1).chopped(1);
    return first.split(u' ', Qt::SkipEmptyParts);
}

}  // namespace

TEST_F(AppTest, EveryUsualNameOfAPictureFormatOpensAsAPhoto)
{
    ASSERT_TRUE(Start());
    const std::string images = CStringTable::App().Get(NvAppIds::ImageExtensions);
    const QStringList openImage = FirstChoicePatterns(CStringTable::App().Get(NvAppIds::OpenImageFilter));
    const QStringList openAny = FirstChoicePatterns(CStringTable::App().Get(NvAppIds::OpenSupportedFilter));
    struct Case {
        const char* name;
        const char* format;     // what the file holds
    };
    const Case cases[] = {
        {"photo.jpeg", "JPEG"}, {"PHOTO.JPEG", "JPEG"}, {"photo.jpe", "JPEG"}, {"Photo.Jpe", "JPEG"},
        {"photo.jpg", "JPEG"},  {"PHOTO.JPG", "JPEG"},  {"scan.tif", "TIFF"},  {"scan.tiff", "TIFF"},
        {"SCAN.TIFF", "TIFF"},  {"shot.png", "PNG"},    {"SHOT.BMP", "BMP"},
    };
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NvClassifyFile(NvFileNameExtension(c.name), images, "prm;nvp"), NvFileKind::Image);
        // Both Open dialogs list it under their first choice.
        EXPECT_TRUE(QDir::match(openImage, QString::fromLatin1(c.name))) << openImage.join(u' ').toStdString();
        EXPECT_TRUE(QDir::match(openAny, QString::fromLatin1(c.name))) << openAny.join(u' ').toStdString();

        // The dispatcher opens it into the session, at its size.
        QImage picture(90 + opened, 60, QImage::Format_RGB888);
        picture.fill(qRgb(40 * (opened % 6), 120, 200));
        const std::string path = m_dir.File(std::to_string(opened) + "/" + c.name);
        std::filesystem::create_directories(m_dir.File(std::to_string(opened)));
        ASSERT_TRUE(picture.save(QString::fromStdString(path), c.format));
        m_messages.clear();
        m_app->OpenDocumentFile(path);
        CNVDoc* doc = m_app->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(m_messages.empty()) << m_messages.front();
        EXPECT_EQ(doc->m_strImagePath, path);
        EXPECT_EQ(doc->m_nWidth, 90 + opened);
        ++opened;
    }
    // Still one session: every photo went into it.
    EXPECT_EQ(m_app->GetSessions().size(), 1u);
}
