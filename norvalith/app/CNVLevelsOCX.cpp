/*
 * Forwards the levels control's methods as dispatch calls whose arguments are packed into
 * variants. Create and SubclassDlgItem both end in Attach, which ties m_site to a window, and the
 * later calls go through that site. The typed array setters share one template. Results of Invoke
 * are dropped except in GetSlider, so a failed setter goes unreported.
 */
#include "CNVLevelsOCX.h"

#include "CFormBuilder.h"
#include "NVLevelsCtrlIds.h"
#include "NvComHost.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

namespace {

void AssertUiThread()
{
    // Passes when no application object exists yet, since there is then no thread to compare with.
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

}  // namespace

CNVLevelsOCX::~CNVLevelsOCX() = default;

bool CNVLevelsOCX::Create(QWidget* parent, const QRect& rect, int id)
{
    AssertUiThread();
    // The old binding goes first, so a failed creation leaves the wrapper unbound instead of still
    // driving the previous control.
    Detach();
    QWidget* window = nullptr;
    if (NvFailed(NvCreateControl(CLSID_NVLevelsCtrl, parent, rect, &window))) return false;
    window->setObjectName(QStringLiteral("nvDlgItem%1").arg(id));
    return Attach(window);
}

bool CNVLevelsOCX::SubclassDlgItem(int id, QWidget* form)
{
    return Attach(CFormBuilder::FindItem(form, id));
}

bool CNVLevelsOCX::Attach(QWidget* window)
{
    AssertUiThread();
    return NvSucceeded(m_site.Attach(window));
}

void CNVLevelsOCX::Detach() { m_site.Detach(); }

template <class T>
void CNVLevelsOCX::SetData(int dispid, const T* data, std::int32_t length)
{
    AssertUiThread();
    // Null data or a length of zero or less gives count 0; cast directly, a length of -1 would
    // become a huge size_t.
    const std::size_t count = data && length > 0 ? static_cast<std::size_t>(length) : 0;
    m_site.Invoke(dispid, {CNvVariant::Array(data, count), CNvVariant(length)});
}

void CNVLevelsOCX::SetDataB(const std::uint8_t* data, std::int32_t length) { SetData(DISPID_NVLC_SETDATAB, data, length); }
void CNVLevelsOCX::SetDataUI(const std::uint32_t* data, std::int32_t length) { SetData(DISPID_NVLC_SETDATAUI, data, length); }
void CNVLevelsOCX::SetDataI(const std::int32_t* data, std::int32_t length) { SetData(DISPID_NVLC_SETDATAI, data, length); }
void CNVLevelsOCX::SetDataF(const float* data, std::int32_t length) { SetData(DISPID_NVLC_SETDATAF, data, length); }
void CNVLevelsOCX::SetDataD(const double* data, std::int32_t length) { SetData(DISPID_NVLC_SETDATAD, data, length); }

void CNVLevelsOCX::SetSliderPos(double pos, int index)
{
    AssertUiThread();
    m_site.Invoke(DISPID_NVLC_SETSLIDERPOS, {CNvVariant(pos), CNvVariant(static_cast<std::int32_t>(index))});
}

void CNVLevelsOCX::SetSliders(double pos1, double pos2, double pos3)
{
    AssertUiThread();
    m_site.Invoke(DISPID_NVLC_SETSLIDERS, {CNvVariant(pos1), CNvVariant(pos2), CNvVariant(pos3)});
}

double CNVLevelsOCX::GetSlider(int index)
{
    AssertUiThread();
    CNvVariant result;
    if (NvFailed(m_site.Invoke(DISPID_NVLC_GETSLIDER, {CNvVariant(static_cast<std::int32_t>(index))}, &result)))
        return -1.0;
    // A reply of another type counts as a failed call, because GetR8 is read only from an R8.
    return result.Type() == NvVarType::R8 ? result.GetR8() : -1.0;
}

void CNVLevelsOCX::Refresh()
{
    AssertUiThread();
    m_site.Invoke(DISPID_NVLC_REFRESH);
}

void CNVLevelsOCX::SetSlider(int pos, int index)
{
    AssertUiThread();
    m_site.Invoke(DISPID_NVLC_SETSLIDER, {CNvVariant(static_cast<std::int32_t>(pos)), CNvVariant(static_cast<std::int32_t>(index))});
}

bool CNVLevelsOCX::OnSliderMoved(SliderMovedHandler handler)
{
    AssertUiThread();
    // An empty std::function would throw when the event called it, so it is refused before
    // binding.
    if (!handler) return false;
    // The lambda holds its own copy of the handler, so the caller's may go away.
    return NvSucceeded(m_site.BindEvent(DISPID_NVLC_SLIDERMOVED, [handler](const CNvVariant* args, int count) {
        // (double value, long pixel, unsigned short index); anything else is
        // not this event.
        if (count != 3 || args[0].Type() != NvVarType::R8 || args[1].Type() != NvVarType::I4
            || args[2].Type() != NvVarType::UI2)
            return;
        handler(args[0].GetR8(), args[1].GetI4(), args[2].GetUI2());
    }));
}
