// Result codes, dispatch identifiers and verbs of the in-process component
// layer. The numeric values are the ones the components and their hosts were
// designed around, so a host can compare results with the documented codes.
#pragma once

#include <cstdint>

using NVHRESULT = std::int32_t;
using NVDISPID = std::int32_t;

constexpr NVHRESULT NvMakeResult(std::uint32_t code) { return static_cast<NVHRESULT>(code); }
constexpr bool NvSucceeded(NVHRESULT hr) { return hr >= 0; }
constexpr bool NvFailed(NVHRESULT hr) { return hr < 0; }

constexpr NVHRESULT NV_S_OK = 0;
constexpr NVHRESULT NV_S_FALSE = 1;

constexpr NVHRESULT NV_E_UNEXPECTED = NvMakeResult(0x8000FFFFu);     // the object is gone
constexpr NVHRESULT NV_E_NOTIMPL = NvMakeResult(0x80004001u);
constexpr NVHRESULT NV_E_NOINTERFACE = NvMakeResult(0x80004002u);
constexpr NVHRESULT NV_E_POINTER = NvMakeResult(0x80004003u);
constexpr NVHRESULT NV_E_FAIL = NvMakeResult(0x80004005u);
constexpr NVHRESULT NV_E_OUTOFMEMORY = NvMakeResult(0x8007000Eu);
constexpr NVHRESULT NV_E_INVALIDARG = NvMakeResult(0x80070057u);
constexpr NVHRESULT NV_E_MOD_NOT_FOUND = NvMakeResult(0x8007007Eu);  // module file missing
constexpr NVHRESULT NV_E_PROC_NOT_FOUND = NvMakeResult(0x8007007Fu); // export missing
constexpr NVHRESULT NV_E_BAD_MODULE = NvMakeResult(0x800700C1u);     // not a loadable module

constexpr NVHRESULT NV_CLASS_E_CLASSNOTAVAILABLE = NvMakeResult(0x80040111u);
constexpr NVHRESULT NV_REGDB_E_READREGDB = NvMakeResult(0x80040150u);  // store unreadable
constexpr NVHRESULT NV_REGDB_E_WRITEREGDB = NvMakeResult(0x80040151u); // store unwritable
constexpr NVHRESULT NV_REGDB_E_CLASSNOTREG = NvMakeResult(0x80040154u);
constexpr NVHRESULT NV_CO_E_CLASSSTRING = NvMakeResult(0x800401F3u);   // not a class id

// Self-registration results of a module's register and unregister exports.
constexpr NVHRESULT NV_SELFREG_E_TYPELIB = NvMakeResult(0x80040200u);
constexpr NVHRESULT NV_SELFREG_E_CLASS = NvMakeResult(0x80040201u);

// Late-bound calls.
constexpr NVHRESULT NV_DISP_E_UNKNOWNNAME = NvMakeResult(0x80020006u);
constexpr NVHRESULT NV_DISP_E_MEMBERNOTFOUND = NvMakeResult(0x80020003u);
constexpr NVHRESULT NV_DISP_E_TYPEMISMATCH = NvMakeResult(0x80020005u);
constexpr NVHRESULT NV_DISP_E_OVERFLOW = NvMakeResult(0x8002000Au);
constexpr NVHRESULT NV_DISP_E_BADPARAMCOUNT = NvMakeResult(0x8002000Eu);

// Verbs a container can ask of a control.
constexpr int NV_OLEIVERB_PROPERTIES = -7;

// OLE misc status bits a control registers.
constexpr std::uint32_t NV_OLEMISC_RECOMPOSEONRESIZE = 0x1;
constexpr std::uint32_t NV_OLEMISC_CANTLINKINSIDE = 0x10;
constexpr std::uint32_t NV_OLEMISC_INSIDEOUT = 0x80;
constexpr std::uint32_t NV_OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
constexpr std::uint32_t NV_OLEMISC_SETCLIENTSITEFIRST = 0x20000;
