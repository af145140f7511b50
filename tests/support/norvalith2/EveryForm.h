// Every window of version 2, each made as the program makes it (the about
// box loaded, as it shows), for the tests that go over all of them. The
// caller unloads them.
#pragma once

#include "CFrmAboutNV.h"
#include "CFrmCaption.h"
#include "CFrmDPI.h"
#include "CFrmEngrave.h"
#include "CFrmImage.h"
#include "CFrmMaterial.h"
#include "CFrmParamDescrip.h"
#include "CFrmPlaque.h"
#include "CFrmPreferences.h"
#include "CFrmProcess.h"
#include "CFrmReport.h"
#include "CFrmResources.h"
#include "CFrmSelect.h"
#include "CFrmStart.h"
#include "CFrmWaitMsg.h"
#include "CFrmWelcome.h"
#include "PrintImage.h"

#include <QPointer>

#include <vector>

namespace wintest {

inline std::vector<QPointer<CForm>> EveryForm()
{
    auto* about = new CFrmAboutNV;
    about->Load();
    return {
        new CFrmStart, new CFrmWelcome, new CFrmSelect, new CFrmResources, about,
        new CFrmImage, new CFrmMaterial, new CFrmProcess, new CFrmEngrave, new CFrmPlaque,
        &CFrmCaption::Instance(), new CFrmPrint, new CFrmReport, new CFrmPreferences(nullptr), new CFrmDPI,
        new CFrmParamDescrip, new CFrmWaitMsg,
    };
}

}  // namespace wintest
