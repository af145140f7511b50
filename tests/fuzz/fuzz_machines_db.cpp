// The machines database (nv.mch): the lists of makes and models and every
// entry loaded as the machine dialog and the session load them (a GRBL
// machine's values too).
#include "CMachine.h"
#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include <string>
#include <vector>

NV_FUZZ_TARGET(machines_db)
{
    const std::string path = NvFuzzFile("nv.mch", data, size);
    CMachine machine(path);
    machine.GetFileVersion();
    machine.LoadDefaultMachine(0);
    machine.LoadDefaultMachine(1);
    std::vector<std::string> makes;
    machine.GetMakeList(makes);
    int loads = 0;
    for (const std::string& make : makes) {
        for (int nDefault : {0, 1}) {
            std::vector<std::string> models;
            machine.GetModelList(models, make, nDefault);
            for (const std::string& model : models) {
                if (++loads > 6) return 0;
                CMachine m(path);
                // As the machine dialog reads it, with the rule's words for
                // what it refuses (its GRBL values among them).
                CMachine stored(path);
                stored.m_strMake = make;
                stored.m_strModel = model;
                if (stored.LoadAsStored(nDefault)) stored.UnusableValuesText();
                if (m.LoadByName(make, model, nDefault)) {
                    m.GetWatts();
                    m.GetSpotSizes();
                    m.GetResolutions();
                    m.GetMaxSpeedText();
                    m.GetSpotSizeText();
                    m.SortWatts();
                    m.SortSpotSizes();
                    m.SortResolutions();
                }
            }
        }
    }
    return 0;
}
