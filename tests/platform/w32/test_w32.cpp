#include "NvEventWait.h"
#include "NvTestSupport.h"
#include "ShortSocketAddress.h"
#include "nvw32.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPixmap>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

TEST(Helper, ASecondCopyIsDetectedAndBringsTheFirstForward)
{
    const std::string title = "NvTestProgram" + std::to_string(::getpid());
    EXPECT_NE(W32_IsFirstInstance(title.c_str()), 0);
    EXPECT_NE(W32_IsFirstInstance(title.c_str()), 0);     // this process is that copy

    int broughtForward = 0;
    nvtest::CWake served;
    W32FrontHandler previous = W32_SetBringToFrontHandler([&] {
        ++broughtForward;
        served.Post();
    });
    // The second copy runs as its own process; its exit code says what it found.
    const std::string cmd = std::string("\"") + NV_W32_PEER + "\" " + title;
    EXPECT_EQ(W32_LaunchNewProcessModal(cmd.c_str()), 0);
    EXPECT_TRUE(served.Wait([&] { return broughtForward > 0; }));
    EXPECT_EQ(broughtForward, 1);

    // Another program's name is another instance.
    const std::string other = "/opt/x/NvOtherProgram" + std::to_string(::getpid()) + ".EXE";
    EXPECT_EQ(W32_LaunchNewProcessModal((std::string("\"") + NV_W32_PEER + "\" NvOtherProgram"
                                         + std::to_string(::getpid())).c_str()),
              1);
    EXPECT_EQ(W32_BringAppToFront(other.c_str()), 0);
    W32_SetBringToFrontHandler(previous);
}

TEST(Helper, ACopyThatEndedItsPartIsNoLongerFound)
{
    // A copy whose main window has gone ends its part: a later copy is the
    // first itself, rather than handing its files to a copy with no window.
    const std::string title = "NvTestEnded" + std::to_string(::getpid());
    const std::string peer = std::string("\"") + NV_W32_PEER + "\" " + title;
    ASSERT_NE(W32_IsFirstInstance(title.c_str()), 0);
    W32FrontHandler previous = W32_SetBringToFrontHandler([] {});
    // Files that nothing takes yet (the program is still starting) are not
    // taken: the second copy is told so.
    W32OpenFilesHandler previousOpen = W32_SetOpenFilesHandler(W32OpenFilesHandler());
    EXPECT_EQ(W32_LaunchNewProcessModal((peer + " /tmp/a.png").c_str()), 2);
    std::vector<std::string> taken;
    W32_SetOpenFilesHandler([&](const std::vector<std::string>& files) { taken = files; });
    EXPECT_EQ(W32_LaunchNewProcessModal((peer + " /tmp/a.png").c_str()), 0);   // found, and took the file
    EXPECT_EQ(taken, std::vector<std::string>{"/tmp/a.png"});
    W32_EndInstance(title.c_str());
    EXPECT_EQ(W32_LaunchNewProcessModal((peer + " /tmp/a.png").c_str()), 1);   // the first copy itself
    W32_EndInstance(title.c_str());     // once is enough
    EXPECT_NE(W32_IsFirstInstance(title.c_str()), 0);
    EXPECT_EQ(W32_LaunchNewProcessModal(peer.c_str()), 0);
    W32_EndInstance(title.c_str());
    W32_SetBringToFrontHandler(previous);
    W32_SetOpenFilesHandler(previousOpen);
}

TEST(Helper, ASecondCopyHandsItsFilesToTheFirst)
{
    const std::string title = "NvTestHandOver" + std::to_string(::getpid());
    ASSERT_NE(W32_IsFirstInstance(title.c_str()), 0);
    std::vector<std::vector<std::string>> received;
    int broughtForward = 0;
    W32OpenFilesHandler previousOpen = W32_SetOpenFilesHandler([&](const std::vector<std::string>& files) {
        received.push_back(files);
        // A request's files come before its request to come forward.
        EXPECT_EQ(broughtForward + 1, static_cast<int>(received.size()));
    });
    nvtest::CWake served;
    W32FrontHandler previousFront = W32_SetBringToFrontHandler([&] {
        ++broughtForward;
        served.Post();
    });

    // Names with blanks, a percent sign, a line break and non-ASCII letters
    // arrive as they were given.
    const std::vector<std::string> files = {"/tmp/a photo.bmp", "/tmp/100% x.nvs", "/tmp/line\nbreak.tif",
                                            "/tmp/Gr\xc3\xbc\xc3\x9f" "e.png"};
    std::string cmd = std::string("\"") + NV_W32_PEER + "\" " + title;
    for (const std::string& f : files) {
        std::string quoted;
        for (char c : f) {
            if (c == '"') quoted += '"';
            quoted += c;
        }
        cmd += " \"" + quoted + "\"";
    }
    EXPECT_EQ(W32_LaunchNewProcessModal(cmd.c_str()), 0);
    EXPECT_TRUE(served.Wait([&] { return broughtForward > 0; }));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], files);

    // Requests that break the rules change nothing: an unknown line, a
    // request cut off before "front", an overlong line. (The first copy
    // listens at "<program name in lower case>.sock" in the user's private
    // folder.)
    const nvtest::CShortSocketAddress socketAddress(W32_InstanceFolder() + "/" +
                                                    QString::fromStdString(title).toLower().toStdString() + ".sock");
    ASSERT_NE(socketAddress.Address(), "");
    const QString socketName = QString::fromStdString(socketAddress.Address());
    // Then a good request: the first copy takes its connections in turn, so
    // once that one is served the others have been.
    for (const QByteArray& request : {QByteArray("open /tmp/x\nrm -rf /\nfront\n"), QByteArray("open /tmp/y\n"),
                                      QByteArray("open ") + QByteArray(4 * W32_kMaxHandedPath, 'a') + "\nfront\n",
                                      QByteArray("open /tmp/last\nfront\n")}) {
        QLocalSocket socket;
        socket.connectToServer(socketName);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(request);
        socket.waitForBytesWritten(5000);
        socket.disconnectFromServer();
    }
    EXPECT_TRUE(served.Wait([&] { return broughtForward > 1; }));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1], std::vector<std::string>{"/tmp/last"});
    EXPECT_EQ(broughtForward, 2);
    W32_SetOpenFilesHandler(previousOpen);
    W32_SetBringToFrontHandler(previousFront);
}

TEST(Helper, LaunchWaitsForTheChildAndGivesItsExitCode)
{
    CTempDir dir;
    const std::string marker = dir.File("done marker");
    // The child writes its marker only after a pause: the call must have waited.
    const std::string cmd = "/bin/sh -c \"sleep 0.3; echo finished > '" + marker + "'; exit 7\"";
    EXPECT_EQ(W32_LaunchNewProcessModal(cmd.c_str()), 7);
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_EQ(W32_LaunchNewProcessModal("/nonexistent/nvupdate.exe 0 Norvalith.exe"), -1);
    EXPECT_EQ(W32_LaunchNewProcessModal(""), -1);
    EXPECT_EQ(W32_LaunchNewProcessModal(nullptr), -1);
}

TEST(Helper, FileSizesAboveFourGigabytesAreExact)
{
    CTempDir dir;
    const std::string path = dir.File("sparse.bin");
    const std::uint64_t size = (5ull << 30) + 123;     // no blocks are written
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    EXPECT_EQ(W32_GetFileSizeOnDisk(path.c_str()), size);
    EXPECT_EQ(W32_GetFileSizeOnDisk(dir.File("missing").c_str()), 0u);
    EXPECT_EQ(W32_GetFileSizeOnDisk(dir.Path().c_str()), 0u);
    EXPECT_EQ(W32_GetFileSizeOnDisk(nullptr), 0u);
}

TEST(Helper, VersionTextsFitTheCallersBuffer)
{
    char buf[64];
    ASSERT_NE(W32_GetFileVersion("/proc/self/exe", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "3.0.0.0");
    char small[4];
    std::memset(small, 'x', sizeof small);
    W32_GetFileVersion("/proc/self/exe", small, sizeof small);
    EXPECT_STREQ(small, "3.0");
    EXPECT_EQ(W32_GetFileVersion("/nonexistent/Norvalith.exe", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");

    ASSERT_NE(W32_GetVersionInfo(buf, sizeof buf, "ProductNameVer", nullptr), 0);
    EXPECT_STREQ(buf, "Norvalith 3.0");
    ASSERT_NE(W32_GetVersionInfo(buf, sizeof buf, "FileDescription", nullptr), 0);
    EXPECT_STREQ(buf, "Photo Engraving");
    ASSERT_NE(W32_GetVersionInfo(buf, sizeof buf, "LegalCopyright", nullptr), 0);
    EXPECT_NE(std::string(buf).find("Corvanta, LLC"), std::string::npos);
    EXPECT_EQ(W32_GetVersionInfo(buf, sizeof buf, "NoSuchKey", nullptr), 0);
    EXPECT_STREQ(buf, "");
}

TEST(Helper, TrayRectangleIsEmptyWithoutAPanel)
{
    // The offscreen screen has no panel: the whole screen is available.
    const W32Rect r = W32_GetTrayRect();
    EXPECT_TRUE(r.IsEmpty());
}

TEST(Helper, CursorFromBitmapSeesThroughTheTransparentColour)
{
    QImage bmp(32, 32, QImage::Format_RGB32);
    bmp.fill(QColor(0, 128, 128));
    for (int i = 0; i < 32; ++i) bmp.setPixelColor(i, i, Qt::black);
    const QCursor c = W32_CreateCursorFromBitmap(bmp, QColor(0, 128, 128), 11, 11);
    EXPECT_EQ(c.hotSpot(), QPoint(11, 11));
    const QImage img = c.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(img.size(), QSize(32, 32));
    EXPECT_EQ(qAlpha(img.pixel(5, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(5, 5)), 255);
    EXPECT_EQ(img.pixel(5, 5) & 0xFFFFFF, 0u);
}
