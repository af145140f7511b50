// Version 2's machine libraries (NVdefult.mch, NVcurrnt.mch): the whole
// file, each entry packed back into a record, and one default entry reread.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "MachineLibrary.h"

NV_FUZZ_TARGET(nv2_machine_library)
{
    nv2::MachineLibrary library;
    nv2::ParseMachineFile(data, size, "NVcurrnt.mch", library);
    for (int i = 1; i <= library.MachineCount() && i <= 64; ++i) {
        nv2::MachineRecord record = nv2::PackLibraryEntry(library, i);
        nv2::UnpackLibraryEntry(record, library, i);
    }
    const std::string path = NvFuzzFile("NVdefult.mch", data, size);
    nv2::ReadDefaultMachine(library, 1, path);
    nv2::ReadDefaultMachine(library, size > 0 ? data[0] % 8 + 1 : 2, path);
    return 0;
}
