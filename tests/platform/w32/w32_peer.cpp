// Started by the helper-library tests as a second copy of a program:
// exits 0 when it finds the first copy running and brings it forward
// (handing it the files named after the title, if any), 1 when it is the
// first copy itself, 2 when the request was not delivered.
#include "nvw32.h"

#include <QCoreApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 3;
    const std::string title = argv[1];
    if (W32_IsFirstInstance(title.c_str())) return 1;
    if (argc > 2) {
        const std::vector<std::string> files(argv + 2, argv + argc);
        return W32_HandFilesToFirstInstance((title + ".exe").c_str(), files) ? 0 : 2;
    }
    return W32_BringAppToFront((title + ".exe").c_str()) ? 0 : 2;
}
