// Another program on a test's X server (NvXServer.h, CXClient), as the user
// would have one beside ours:
//
//   nvtest_xclient clipboard FORMAT DATA [FORMAT DATA ...]
//       holds the clipboard with the data of each format ("image/png" with
//       DATA "-": a small picture; DATA "@file:PATH": the bytes of that
//       file, for data longer than a command line takes); says "ready" once
//       the clipboard is its own
//   nvtest_xclient window TITLE
//       shows a plain window and asks for the focus; says "ready" once its
//       window is the active one, then "inactive" and "active" as it loses
//       and gets the focus again
//
// It ends when its standard input closes.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

QByteArray SmallPicture()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The bytes a DATA argument stands for.
QByteArray DataOf(const QString& format, const QString& data)
{
    if (format == QStringLiteral("image/png") && data == QStringLiteral("-")) return SmallPicture();
    const QString file = QStringLiteral("@file:");
    if (!data.startsWith(file)) return data.toUtf8();
    QFile in(data.mid(file.size()));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "nvtest_xclient: cannot read %s\n", qPrintable(in.fileName()));
        std::exit(2);
    }
    return in.readAll();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: nvtest_xclient clipboard FORMAT DATA ... | window TITLE\n");
        return 2;
    }
    // The end of the input ends the program.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });

    std::unique_ptr<QWidget> window;
    bool ready = false;
    if (args[0] == QStringLiteral("clipboard") && args.size() % 2 == 1) {
        auto* data = new QMimeData;
        for (int i = 1; i + 1 < args.size(); i += 2)
            data->setData(args[i], DataOf(args[i], args[i + 1]));
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setMimeData(data);
        if (!clipboard->ownsClipboard()) {
            std::fprintf(stderr, "nvtest_xclient: the clipboard is not its own\n");
            return 3;
        }
        Say("ready");
    } else if (args[0] == QStringLiteral("window") && args.size() == 2) {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(args[1]);
        window->resize(400, 300);
        window->show();
        QObject::connect(window->windowHandle(), &QWindow::activeChanged, &app, [&] {
            const bool active = window->windowHandle()->isActive();
            if (!ready && active) {
                ready = true;
                Say("ready");
            } else if (ready) {
                Say(active ? "active" : "inactive");
            }
        });
        window->activateWindow();
    } else {
        std::fprintf(stderr, "nvtest_xclient: unknown request\n");
        return 2;
    }
    return app.exec();
}
