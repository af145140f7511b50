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
    /* The GRBL values, after the others so that the fields above keep their
     * places. A null pszGrblPort: the caller carries no GRBL values; the
     * dialog shows the database's and gives none back. */
    char* pszGrblPort;          /* NVDG_TEXT_PATH; "" for none chosen */
    NVBOOL bGrbl;               /* driven over GRBL */
    int32_t nGrblBaud;
    float fGrblFullPower;       /* $30: the S of full power */
    float fGrblAcceleration;    /* $120, mm/sec^2 */
    float fGrblMaxRate;         /* $110, mm/min */
    NVBOOL bGrblOverscan;       /* 0: from speed and acceleration */
    float fGrblOverscan;        /* mm at each end of a line */
    NVBOOL bGrblBothDirections; /* 0: one direction */
    int32_t nGrblOrigin;        /* NVDG_GRBL_ORIGIN_* */
} NVMACHINEINFO;

/* Where a GRBL machine's origin lies on the engraved image; UNKNOWN is a
 * name in the database the program does not know, which the dialog does
 * not take for a GRBL machine. */
#define NVDG_GRBL_ORIGIN_LOWERLEFT 0
#define NVDG_GRBL_ORIGIN_UPPERLEFT 1
#define NVDG_GRBL_ORIGIN_CENTER 2
#define NVDG_GRBL_ORIGIN_UNKNOWN 3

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
