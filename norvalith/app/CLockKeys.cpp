/*
 * Reads the lock keys' state behind the CLockKeys interface from one of two sources, and nothing
 * is cached between reads. System() builds a reader that holds both sources and picks one anew at
 * each Read(), while FromLedFolder() gives the folder reader alone. Both sources fill a
 * CLockKeyState whose known flag turns true as soon as one key has answered, so a key that gave no
 * answer then reads as off.
 */
#include "CLockKeys.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <dlfcn.h>

CLockKeys::~CLockKeys() = default;

namespace {

// Both tables follow the order of CLockKeyState::Key (Caps 0, Num 1, Scroll 2), because the loop
// index k also picks the slot in on[].
const char* const kLedSuffix[3] = {"::capslock", "::numlock", "::scrolllock"};
const char* const kIndicatorName[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};

class CLedFolderKeys : public CLockKeys {
public:
    explicit CLedFolderKeys(std::string folder) : m_folder(std::move(folder)) {}

    CLockKeyState Read() override
    {
        CLockKeyState state;
        const QDir dir(QString::fromStdString(m_folder));
        // The folder is listed again at each read, so a keyboard plugged in or removed since the
        // last one is taken into account.
        const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
        for (int k = 0; k < 3; ++k)
            for (const QString& entry : entries) {
                if (!entry.endsWith(QLatin1String(kLedSuffix[k]))) continue;
                QFile file(dir.filePath(entry + QStringLiteral("/brightness")));
                if (!file.open(QIODevice::ReadOnly)) continue;
                // One light of the key on is enough (several keyboards).
                state.known = true;
                const QByteArray value = file.read(32).trimmed();
                // The file's text is compared after its line end is trimmed: "1\n" sets the key
                // on, "0\n" leaves it as it was, and so does an empty read, though known is
                // already true by then.
                if (!value.isEmpty() && value != "0") state.on[k] = true;
            }
        return state;
    }

private:
    std::string m_folder;
};

// The X server's indicators, through the X library the platform already
// loaded (found at run time, so the program does not link it).
class CX11Keys : public CLockKeys {
public:
    using InternAtom = unsigned long (*)(Display*, const char*, int);
    using GetNamedIndicator = int (*)(Display*, unsigned long, int*, int*, void*, int*);

    CX11Keys(Display* display, void* library, InternAtom intern, GetNamedIndicator get)
        : m_display(display), m_library(library), m_get(get)
    {
        // The last argument 0 lets the server create a missing atom, so a valid atom does not
        // prove that the indicator exists; Read() finds that out.
        for (int k = 0; k < 3; ++k) m_atoms[k] = intern(display, kIndicatorName[k], 0);
    }
    // m_get points into this library, so the handle must stay open as long as the object lives.
    // The display belongs to Qt and is not closed here.
    ~CX11Keys() override { ::dlclose(m_library); }

    CLockKeyState Read() override
    {
        CLockKeyState state;
        for (int k = 0; k < 3; ++k) {
            int on = 0;
            if (m_atoms[k] == 0 || !m_get(m_display, m_atoms[k], nullptr, &on, nullptr, nullptr)) continue;
            state.known = true;
            state.on[k] = on != 0;
        }
        return state;
    }

    static std::unique_ptr<CLockKeys> Open()
    {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        Display* display = x11 ? x11->display() : nullptr;
        if (!display) return nullptr;
        void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!library) return nullptr;
        auto intern = reinterpret_cast<InternAtom>(::dlsym(library, "XInternAtom"));
        auto get = reinterpret_cast<GetNamedIndicator>(::dlsym(library, "XkbGetNamedIndicator"));
        if (!intern || !get) {
            ::dlclose(library);
            return nullptr;
        }
        // From here on the new object owns the library handle and closes it.
        return std::make_unique<CX11Keys>(display, library, intern, get);
    }

private:
    Display* m_display;
    void* m_library;
    GetNamedIndicator m_get;
    unsigned long m_atoms[3] = {};
};

// X11 first; where it does not answer, the kernel's lights.
class CSystemKeys : public CLockKeys {
public:
    CSystemKeys() : m_x11(CX11Keys::Open()), m_leds(CLockKeys::FromLedFolder("/sys/class/leds")) {}

    CLockKeyState Read() override
    {
        // m_x11 is null when the program does not run on X11 or the library or its functions were
        // not found.
        if (m_x11) {
            const CLockKeyState state = m_x11->Read();
            if (state.known) return state;
        }
        return m_leds->Read();
    }

private:
    std::unique_ptr<CLockKeys> m_x11;
    std::unique_ptr<CLockKeys> m_leds;
};

}  // namespace

std::unique_ptr<CLockKeys> CLockKeys::System() { return std::make_unique<CSystemKeys>(); }

std::unique_ptr<CLockKeys> CLockKeys::FromLedFolder(const std::string& folder)
{
    return std::make_unique<CLedFolderKeys>(folder);
}
