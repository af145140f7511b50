// The host's typed wrapper of the levels control: it binds to the control's
// window (made by class id from a form's template, or by Create) and turns
// each method into a late-bound call by dispatch id; the control's one
// event, SliderMoved (value, pixel, slider index), reaches a handler bound
// with OnSliderMoved.
//
// The wrapper never links the control's module. Without a control (the
// class could not be created, or its window is gone) every call does
// nothing and GetSlider answers -1.0, so its host keeps working.
//
// User-interface thread only: the control's calls and its event all run
// there.
#pragma once

#include "CNvControlSite.h"

#include <cstdint>
#include <functional>

class QRect;
class QWidget;

class CNVLevelsOCX {
public:
    using SliderMovedHandler = std::function<void(double value, std::int32_t pixel, std::uint16_t index)>;

    CNVLevelsOCX() = default;
    ~CNVLevelsOCX();
    CNVLevelsOCX(const CNVLevelsOCX&) = delete;
    CNVLevelsOCX& operator=(const CNVLevelsOCX&) = delete;

    // Creates the control by its class id as a child of parent at rect
    // (pixels) with the id, and binds to it. False, nothing made, when the
    // class cannot be created.
    bool Create(QWidget* parent, const QRect& rect, int id);
    // Binds to the control that a form made for its item id (the form's data
    // exchange). False when that item is not a control.
    bool SubclassDlgItem(int id, QWidget* form);
    // Binds to a control window; false when it is not one.
    bool Attach(QWidget* window);
    void Detach();

    // There is a control to talk to.
    bool IsAlive() const { return m_site.IsAlive(); }
    QWidget* GetWindow() const { return m_site.Window(); }

    // The dispatch methods, in the control's order (dispatch ids 1-10).
    // Arrays are read, never kept: length elements from data.
    void SetDataB(const std::uint8_t* data, std::int32_t length);
    void SetDataUI(const std::uint32_t* data, std::int32_t length);
    void SetDataI(const std::int32_t* data, std::int32_t length);
    void SetDataF(const float* data, std::int32_t length);
    void SetDataD(const double* data, std::int32_t length);
    void SetSliderPos(double pos, int index);
    void SetSliders(double pos1, double pos2, double pos3);
    double GetSlider(int index);
    void Refresh();
    void SetSlider(int pos, int index);

    // Binds the handler of SliderMoved; it runs while the control handles
    // the mouse move. False without a control.
    bool OnSliderMoved(SliderMovedHandler handler);

private:
    template <class T>
    void SetData(int dispid, const T* data, std::int32_t length);

    CNvControlSite m_site;
};
