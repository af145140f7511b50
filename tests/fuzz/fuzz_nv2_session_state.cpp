// Version 2's session state (NORVALTH.INI, a binary file): read whole and
// for the parameters only, then written back and read again.
#include "CSessionState.h"
#include "FuzzTarget.h"

NV_FUZZ_TARGET(nv2_session_state)
{
    nv2::CSessionState state;
    state.Unpack(data, size, false, "NORVALTH.INI");
    const std::vector<std::uint8_t> packed = state.Pack();
    nv2::CSessionState again;
    again.Unpack(packed.data(), packed.size(), false, "NORVALTH.INI");
    nv2::CSessionState parameters;
    parameters.Unpack(data, size, true, "NORVALTH.INI");
    return 0;
}
