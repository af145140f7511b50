// A host that does not link the levels control creates it by class id from
// a template item and drives it only through dispatch ids.
#include <dlfcn.h>
#include <filesystem>

#include <QImage>

#include "CNvClassStore.h"
#include "LevelsTestSupport.h"

namespace {

bool ModuleLoaded()
{
    void* h = dlopen(NV_LEVELS_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

}  // namespace

// The module is loaded when its control is created, not when it is
// registered, and stays loaded until the host frees the modules no object
// holds (NvCoFreeUnusedLibraries). The host keeps what it loaded for the
// process: what an earlier case (or an earlier run of this one) left loaded
// is freed before the registration, and this case frees the module again
// once its control is gone.
TEST(LevelsHostLoading, TheModuleIsLoadedOnlyWhenTheControlIsCreated)
{
    NvCoFreeUnusedLibraries();
    ASSERT_FALSE(ModuleLoaded());   // this program does not link it
    CScopedClassStore store;
    ASSERT_EQ(NvRegisterModule(NV_LEVELS_MODULE, false), NV_S_OK);
    EXPECT_FALSE(ModuleLoaded());
    {
        QWidget parent;
        CDlgItemTemplate item;
        item.id = 2000;
        item.className = NVLEVELSCTRL_CLSID_TEXT;
        QWidget* w = nullptr;
        ASSERT_EQ(NvCreateControlFromTemplate(item, &parent, QRect(7, 9, 300, 150), &w), NV_S_OK);
        EXPECT_TRUE(ModuleLoaded());
        EXPECT_EQ(w->parentWidget(), &parent);
        EXPECT_EQ(w->geometry(), QRect(7, 9, 300, 150));

        CNvControlSite site(w);
        ASSERT_TRUE(site.IsAlive());
        const char* names[] = {"SetDataB", "SetDataUI", "SetDataI", "SetDataF", "SetDataD",
                               "SetSliderPos", "SetSliders", "GetSlider", "Refresh", "SetSlider"};
        for (int i = 0; i < 10; ++i) {
            NVDISPID id = 0;
            EXPECT_EQ(site.GetIDOfName(names[i], &id), NV_S_OK) << names[i];
            EXPECT_EQ(id, i + 1) << names[i];
        }
        NVDISPID id = 0;
        EXPECT_EQ(site.GetIDOfName("SliderMoved", &id), NV_DISP_E_UNKNOWNNAME);   // an event, not a method
    }
    NvCoFreeUnusedLibraries();
    EXPECT_FALSE(ModuleLoaded());
}

TEST(LevelsHostLoading, AMissingOrUnregisteredModuleFailsCreationWithACode)
{
    CScopedClassStore store;
    QWidget parent;
    CDlgItemTemplate item;
    item.id = 2000;
    item.className = NVLEVELSCTRL_CLSID_TEXT;
    QWidget* w = nullptr;
    EXPECT_EQ(NvCreateControlFromTemplate(item, &parent, QRect(0, 0, 300, 150), &w), NV_REGDB_E_CLASSNOTREG);
    EXPECT_EQ(w, nullptr);

    // Registered from a copy that is then removed.
    const std::string copy = store.Dir().File("NVLevelsCtrl.ocx");
    std::filesystem::copy_file(NV_LEVELS_MODULE, copy);
    ASSERT_EQ(NvRegisterModule(copy, false), NV_S_OK);
    std::filesystem::remove(copy);
    EXPECT_EQ(NvCreateControlFromTemplate(item, &parent, QRect(0, 0, 300, 150), &w), NV_E_MOD_NOT_FOUND);
    EXPECT_EQ(w, nullptr);
    EXPECT_TRUE(parent.children().isEmpty());
}

// The toolbox picture the registration names ("<module>, 1") is the
// module's bitmap resource 1: 16 x 15 pixels in 16 colours.
TEST(LevelsHostLoading, TheRegisteredToolboxBitmapIsSixteenByFifteenInSixteenColours)
{
    CScopedClassStore store;
    ASSERT_EQ(NvRegisterModule(NV_LEVELS_MODULE, false), NV_S_OK);
    CNvGuid clsid;
    ASSERT_EQ(NvCLSIDFromString(NVLEVELSCTRL_CLSID_TEXT, &clsid), NV_S_OK);
    std::vector<std::uint8_t> bmp;
    ASSERT_EQ(NvLoadToolboxBitmap(clsid, bmp), NV_S_OK);
    ASSERT_GE(bmp.size(), 54u);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24);
    };
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(2), bmp.size());
    EXPECT_EQ(u32(18), 16u);                     // width
    EXPECT_EQ(u32(22), 15u);                     // height, bottom-up
    EXPECT_EQ(bmp[28] | bmp[29] << 8, 4);        // 4 bits per pixel: 16 colours
    EXPECT_EQ(u32(30), 0u);                      // uncompressed
    EXPECT_EQ(u32(10), 14u + 40u + 16u * 4u);    // the 16-entry palette, then the pixels
    EXPECT_EQ(bmp.size(), 118u + 8u * 15u);
    const QImage picture = QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(16, 15));
    EXPECT_GT(picture.colorCount(), 1);

    // Another id is not there; an unregistered class has no entry.
    std::string module;
    ASSERT_EQ(NvLookupInprocServer(NVLEVELSCTRL_CLSID_TEXT, module), NV_S_OK);
    EXPECT_EQ(NvLoadModuleBitmap(module, 2, bmp), NV_E_INVALIDARG);
    CNvGuid other;
    ASSERT_EQ(NvCLSIDFromString("{00000000-1111-2222-3333-444444444444}", &other), NV_S_OK);
    EXPECT_EQ(NvLoadToolboxBitmap(other, bmp), NV_REGDB_E_CLASSNOTREG);
}

TEST_F(CLevelsHost, WrongCallsGetDispatchErrorsAndChangeNothing)
{
    ASSERT_EQ(SetDataUI(PeakHistogram()), NV_S_OK);
    const std::vector<double> before = AllSliders();
    const std::vector<unsigned> bins(256, 7);
    const std::vector<double> reals(256, 7.0);
    struct Case {
        const char* what;
        NVDISPID id;
        std::vector<CNvVariant> args;
        NVHRESULT hr;
    };
    const Case cases[] = {
        {"no such id", 0, {}, NV_DISP_E_MEMBERNOTFOUND},
        {"no such id", 11, {}, NV_DISP_E_MEMBERNOTFOUND},
        {"event number is not a method", -1, {}, NV_DISP_E_MEMBERNOTFOUND},
        {"SetSliders with two", DISPID_NVLC_SETSLIDERS, {CNvVariant(1.0), CNvVariant(2.0)}, NV_DISP_E_BADPARAMCOUNT},
        {"Refresh with one", DISPID_NVLC_REFRESH, {CNvVariant(1.0)}, NV_DISP_E_BADPARAMCOUNT},
        {"doubles to SetDataUI", DISPID_NVLC_SETDATAUI,
         {CNvVariant::Array(reals.data(), 256), CNvVariant(std::int32_t(256))}, NV_DISP_E_TYPEMISMATCH},
        {"number for the array", DISPID_NVLC_SETDATAD, {CNvVariant(1.0), CNvVariant(std::int32_t(256))},
         NV_DISP_E_TYPEMISMATCH},
        {"length beyond the array", DISPID_NVLC_SETDATAUI,
         {CNvVariant::Array(bins.data(), 100), CNvVariant(std::int32_t(256))}, NV_E_INVALIDARG},
        {"index too large for int", DISPID_NVLC_GETSLIDER, {CNvVariant(1e12)}, NV_DISP_E_OVERFLOW},
    };
    for (const Case& c : cases) {
        int argErr = -1;
        EXPECT_EQ(m_site.Invoke(c.id, c.args.data(), static_cast<int>(c.args.size()), nullptr, &argErr), c.hr)
            << c.what;
    }
    EXPECT_EQ(AllSliders(), before);

    // Numbers coerce as in any dispatch call: a double index is an int.
    CNvVariant r;
    ASSERT_EQ(Call(DISPID_NVLC_GETSLIDER, {CNvVariant(1.0)}, &r), NV_S_OK);
    EXPECT_EQ(r.GetR8(), before[1]);
    // Refresh and the setters return nothing.
    r = CNvVariant(5.0);
    ASSERT_EQ(Call(DISPID_NVLC_REFRESH, {}, &r), NV_S_OK);
    EXPECT_TRUE(r.IsEmpty());
}

TEST_F(CLevelsHost, TheSiteOutlivingTheControlGetsAnError)
{
    RecordSliderEvents();
    delete m_window;
    m_window = nullptr;
    EXPECT_FALSE(m_site.IsAlive());
    EXPECT_EQ(SetSliders(1, 2, 3), NV_E_UNEXPECTED);
    EXPECT_EQ(m_site.BindEvent(DISPID_NVLC_SLIDERMOVED, [](const CNvVariant*, int) {}), NV_E_UNEXPECTED);
    m_site.Detach();   // nothing to unbind from
}
