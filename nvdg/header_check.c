/* Compiled as C so the exports header can never drift into C++. */
#include "NvdgExports.h"

int nvdg_header_check_sizes(void)
{
    return (int)(sizeof(NVMACHINEINFO) + sizeof(NVRESAMPLEINFO));
}
