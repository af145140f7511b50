// File > Email Session on a desktop whose mail launcher cannot hand the
// message on: the user is told, and the session's copy for the message
// lives and goes with this program copy.
#include "AppFixture.h"

#include "NvCommandIds.h"
#include "NvEventWait.h"

#include <QByteArray>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

// xdg-email present but no mail program behind it (it ends with status
// 3): the user is told that the mail program could not take the message.
// The copy of the session handed to it lies in this program copy's own
// temporary folder and goes when the program ends.
TEST_F(AppTest, EmailSessionSaysWhenTheMailProgramCouldNotTakeTheMessage)
{
    namespace fs = std::filesystem;
    const std::string bin = m_dir.File("bin");
    fs::create_directories(bin);
    const std::string record = m_dir.File("attached.txt");
    const std::string client = bin + "/xdg-email";
    {
        std::ofstream script(client);
        script << "#!/bin/sh\nprintf '%s' \"$2\" > '" << record << "'\n"
               << "echo \"xdg-email: no method available for opening 'mailto:'\" >&2\nexit 3\n";
    }
    ASSERT_EQ(::chmod(client.c_str(), 0755), 0);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin) + ':' + path);

    ASSERT_TRUE(Start({WritePhoto("photo.png")}));
    std::vector<std::string> told;
    nvtest::CWake wake;
    const NvMessageBoxHandler kept =
        NvSetMessageBoxHandler([&told, &wake](const std::string& text, const std::string&, unsigned type) {
            told.push_back(text);
            wake.Post();
            return NvMessageBoxDefaultAnswer(type);
        });
    EXPECT_TRUE(Frame().ExecuteCommand(NvCmd::FileSendMail));
    const bool answered = wake.Wait([&told] { return !told.empty(); });
    NvSetMessageBoxHandler(kept);
    qputenv("PATH", path);
    ASSERT_TRUE(answered);
    EXPECT_EQ(told, std::vector<std::string>{"The session could not be sent: no mail program is set up on this desktop."});

    const std::vector<std::uint8_t> bytes = ReadAll(record);
    const fs::path attached(std::string(bytes.begin(), bytes.end()));
    const std::string folder = m_app->Env().m_strTempFolder;
    EXPECT_NE(folder, m_app->Env().m_strSharedTempFolder);
    EXPECT_EQ(attached.parent_path().string(), folder);
    EXPECT_TRUE(fs::is_regular_file(attached)) << attached;
    Quit();
    EXPECT_FALSE(fs::exists(attached)) << attached;
    EXPECT_FALSE(fs::exists(folder)) << folder;
}
