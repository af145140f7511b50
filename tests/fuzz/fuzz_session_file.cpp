// Session files (.nvs), both layouts, read into a headless session with an
// environment in a scratch program folder; the parameter set read then goes
// through every stage computation.
#include "CAppEnvironment.h"
#include "CNVDoc.h"
#include "CProfile.h"
#include "CScreenInfo.h"
#include "FuzzStages.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <filesystem>
#include <memory>

namespace {

CAppEnvironment& Environment()
{
    static std::unique_ptr<CAppEnvironment> env = [] {
        const std::string root = NvFuzzSubfolder("session-env");
        std::filesystem::create_directories(root + "program");
        CProfile::SetFile(root + "settings.ini");
        auto e = std::make_unique<CAppEnvironment>();
        e->Init(root + "program/", CScreenInfo(), root + "user");
        return e;
    }();
    return *env;
}

}  // namespace

NV_FUZZ_TARGET(session_file)
{
    NvFuzzQuietQt();
    CAppEnvironment& env = Environment();
    const std::string path = NvFuzzFile("session.nvs", data, size);
    CNVDoc doc(env, CNVDocWindows{});
    if (doc.OnOpenDocument(path)) NvFuzzRunStages(doc.m_params);
    doc.DeleteExtractedImage();
    env.DeleteDocTempFiles(doc.GetSessionId());
    return 0;
}
