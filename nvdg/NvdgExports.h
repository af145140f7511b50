/* The dialog library's outside face: seven functions with C linkage, each
 * taking a pointer to a record that the caller owns. Dialog functions return
 * 1 when the user confirmed (OK or Enter) and 2 when the dialog was
 * cancelled; only 1 writes anything back. Text results go into caller-owned
 * buffers of fixed size, terminator included: NVDG_TEXT_SHORT for makes,
 * models, names, types and versions, NVDG_TEXT_PATH for paths and
 * NVDG_TEXT_DATA for the Base64 parameter text. A result never exceeds its
 * buffer. This header compiles as C and as C++. */
#ifndef NVDG_EXPORTS_H
#define NVDG_EXPORTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NVDG_TEXT_SHORT 48
#define NVDG_TEXT_PATH 512
#define NVDG_TEXT_DATA 640

#define NVDG_RESULT_OK 1
#define NVDG_RESULT_CANCEL 2

/* The largest width or height in pixels the resample dialog asks for
 * (NVRESAMPLEINFO); a session file may ask for no more either. */
#define NVDG_RESAMPLE_MAX_PIXELS 9999

#if defined(NVDG_BUILDING)
#define NVDG_API __attribute__((visibility("default")))
#else
#define NVDG_API
#endif

typedef int32_t NVBOOL;
typedef uint32_t NVCOLORREF; /* red, green, blue in the three low bytes */

typedef struct NVABOUTINFO {
    const char* pszCaption;
    const char* pszTopText;
    const char* pszFrameText;
    const char* pszEditLabel;
    const char* pszBottomText;
    const char* pszButtonText;
    const char* pszEditText;
} NVABOUTINFO;

typedef struct NVCOLORADJUST {
    int32_t nTextureMode;
    float fRedTint;
    float fGreenTint;
    float fBlueTint;
    float fContrast;
    float fBrightness;
    float fTextureColor[10];
    char* pszImagePath;
    char* pszPatternPath;
} NVCOLORADJUST;

typedef struct NVEXPORTIMAGEINFO {
    NVBOOL bMirrorHorizontal;
    NVBOOL bMirrorVertical;
    int32_t nImageKind;
    NVBOOL bEngravedEnabled;
    NVBOOL bSimulatedEnabled;
} NVEXPORTIMAGEINFO;

typedef struct NVRESAMPLEINFO {
    int32_t nOrigWidth;
    int32_t nOrigHeight;
    int32_t nOrigDpiX;
    int32_t nOrigDpiY;
    int32_t nWidth;
    int32_t nHeight;
    int32_t nDpiX;
    int32_t nDpiY;
    int32_t nBitsPerPixel;
    NVBOOL bKeepSize;
    NVBOOL bKeepAspect;
    NVBOOL bSameDpi;
    NVBOOL bLockAspect;
} NVRESAMPLEINFO;

typedef struct NVMACHINEINFO {
    const char* pszXmlPath;
    char* pszMake;      /* NVDG_TEXT_SHORT */
    char* pszModel;     /* NVDG_TEXT_SHORT */
    char* pszVersion;   /* NVDG_TEXT_SHORT */
    float fPower;
    float fMaxSpeed;
    float fTurnTime;
    float fSpotSize;
    int32_t nDpi;
    NVBOOL bAlwaysUseDpi;
    NVBOOL bReadOnly;
} NVMACHINEINFO;

typedef struct NVMATERIALINFO {
    const char* pszXmlPath;
    const char* pszImageFolder;
    const char* pszPatternPath;
    char* pszName;      /* NVDG_TEXT_SHORT */
    char* pszType;      /* NVDG_TEXT_SHORT */
    char* pszVersion;   /* NVDG_TEXT_SHORT */
    char* pszData;      /* NVDG_TEXT_DATA */
} NVMATERIALINFO;

typedef struct NVSPLASHINFO {
    int32_t nStepMs;
    int32_t nDisplayMs;
    int32_t nDelayMs;
    NVCOLORREF crTransparent;
    const char* pszBitmapPath;   /* shorter than NVDG_TEXT_PATH */
    void* hMainWnd;              /* the caller's main window (a QWidget) */
} NVSPLASHINFO;

NVDG_API int NVDLGAbout(NVABOUTINFO* info);
NVDG_API int NVDLGAdjustColor(NVCOLORADJUST* working, NVCOLORADJUST* defaults);
NVDG_API int NVDLGExportImage(NVEXPORTIMAGEINFO* info);
NVDG_API int NVDLGResample(NVRESAMPLEINFO* info);
NVDG_API int NVDLGSelectMachine(NVMACHINEINFO* info);
NVDG_API int NVDLGSelectMaterial(NVMATERIALINFO* info);
NVDG_API void* NVFUNCSplashScreen(NVSPLASHINFO* info);

#ifdef __cplusplus
}
#endif

#endif /* NVDG_EXPORTS_H */
