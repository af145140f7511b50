// A host of the levels control for the tests: a temporary class store with
// the module registered, a parent window, and the control created in it by
// class id from a template item and driven only through dispatch ids.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include <QWidget>

#include <gtest/gtest.h>

#include "CDialogTemplate.h"
#include "CNvControlSite.h"
#include "ComTestSupport.h"
#include "NVLevelsCtrlIds.h"
#include "NvComHost.h"

struct CSliderEvent {
    double value;
    int pixel;
    int index;
};

class CLevelsHost : public ::testing::Test {
protected:
    static constexpr int kWidth = 300, kHeight = 150;

    void SetUp() override
    {
        ASSERT_EQ(NvRegisterModule(NV_LEVELS_MODULE, false), NV_S_OK);
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(kWidth + 40, kHeight + 40);
        ASSERT_EQ(Create(QRect(0, 0, kWidth, kHeight)), NV_S_OK);
    }

    // The control as the host's form makes it: item 2000 of the panel.
    NVHRESULT Create(const QRect& rect)
    {
        CDlgItemTemplate item;
        item.id = 2000;
        item.className = NVLEVELSCTRL_CLSID_TEXT;
        item.x = 9;
        item.y = 20;
        item.cx = 188;
        item.cy = 113;
        m_site.Detach();
        delete m_window;
        m_window = nullptr;
        QWidget* w = nullptr;
        const NVHRESULT hr = NvCreateControlFromTemplate(item, m_parent.get(), rect, &w);
        if (NvFailed(hr)) return hr;
        m_window = w;
        return m_site.Attach(w);
    }

    NVHRESULT Call(NVDISPID id, std::initializer_list<CNvVariant> args, CNvVariant* result = nullptr)
    {
        return m_site.Invoke(id, args, result);
    }

    NVHRESULT SetDataUI(const std::vector<unsigned>& bins)
    {
        return Call(DISPID_NVLC_SETDATAUI, {CNvVariant::Array(bins.data(), bins.size()),
                                            CNvVariant(static_cast<std::int32_t>(bins.size()))});
    }
    NVHRESULT SetDataI(const std::vector<int>& bins)
    {
        return Call(DISPID_NVLC_SETDATAI, {CNvVariant::Array(bins.data(), bins.size()),
                                           CNvVariant(static_cast<std::int32_t>(bins.size()))});
    }
    NVHRESULT SetDataD(const std::vector<double>& bins)
    {
        return Call(DISPID_NVLC_SETDATAD, {CNvVariant::Array(bins.data(), bins.size()),
                                           CNvVariant(static_cast<std::int32_t>(bins.size()))});
    }
    NVHRESULT SetSliderPos(double pos, int index)
    {
        return Call(DISPID_NVLC_SETSLIDERPOS, {CNvVariant(pos), CNvVariant(std::int32_t(index))});
    }
    NVHRESULT SetSliders(double a, double b, double c)
    {
        return Call(DISPID_NVLC_SETSLIDERS, {CNvVariant(a), CNvVariant(b), CNvVariant(c)});
    }
    NVHRESULT SetSlider(int pos, int index)
    {
        return Call(DISPID_NVLC_SETSLIDER, {CNvVariant(std::int32_t(pos)), CNvVariant(std::int32_t(index))});
    }
    double GetSlider(int index)
    {
        CNvVariant r;
        EXPECT_EQ(Call(DISPID_NVLC_GETSLIDER, {CNvVariant(std::int32_t(index))}, &r), NV_S_OK);
        EXPECT_EQ(r.Type(), NvVarType::R8);
        return r.GetR8();
    }
    std::vector<double> AllSliders()
    {
        return {GetSlider(0), GetSlider(1), GetSlider(2), GetSlider(3)};
    }

    // Records event 1 with its argument types checked.
    void RecordSliderEvents()
    {
        ASSERT_EQ(m_site.BindEvent(DISPID_NVLC_SLIDERMOVED, [this](const CNvVariant* a, int n) {
            ASSERT_EQ(n, 3);
            EXPECT_EQ(a[0].Type(), NvVarType::R8);
            EXPECT_EQ(a[1].Type(), NvVarType::I4);
            EXPECT_EQ(a[2].Type(), NvVarType::UI2);
            m_events.push_back({a[0].GetR8(), a[1].GetI4(), a[2].GetUI2()});
        }), NV_S_OK);
    }

    // A histogram of 256 bins of 1000 with a peak of 5000 at bin 128.
    static std::vector<unsigned> PeakHistogram()
    {
        std::vector<unsigned> bins(256, 1000);
        bins[128] = 5000;
        return bins;
    }

    // The value GetSlider reports for an X slider at pixel x (300 wide, 256 bins).
    static double XValue(int x) { return (x - 15) * 255.0 / 268.0 - 1; }

    CScopedClassStore m_store;
    std::unique_ptr<QWidget> m_parent;
    QWidget* m_window = nullptr;
    CNvControlSite m_site;
    std::vector<CSliderEvent> m_events;
};
