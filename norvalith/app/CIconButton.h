// A flat picture button in place of a push button or check box of a form's
// template: an icon or a masked bitmap, an optional caption, a border only
// while the mouse is over it or it is pressed, colours of its own, its own
// cursor and tooltip, and a check state when the template made it a check
// box.
//
// The button takes the template control's place (SubclassDlgItem): id,
// geometry, caption, visibility and enabled state; the template's default
// bit (1) and check-box bit (2) are remembered. A check-box button toggles
// its own check state once per click, before its owner hears of the click,
// so a command bound to the click sees the new state.
//
// Pictures: the in-picture shows while the mouse is over the button or it is
// pressed, the out-picture otherwise (a check-box button shows the
// out-picture whenever it is neither checked nor pushed, wherever the mouse
// is); a missing out-picture means the in-picture always.
//
// "Repaints" below means the button is drawn again at the next paint of its
// window, never on the spot: a button set while its window is being laid
// out (a session window moved and sized by a layout command, whose session
// sets the main window's check buttons meanwhile) would otherwise paint the
// window halfway through the layout, and the parts laid out after that
// paint would stay undrawn.
#pragma once

#include "NvColors.h"

#include <QAbstractButton>
#include <QImage>

#include <cstdint>
#include <string>

class QPainter;

class CIconButton : public QAbstractButton {
    Q_OBJECT

public:
    // Colour indices.
    static constexpr int kColorBackIn = 0;    // background while hovering or pressed
    static constexpr int kColorTextIn = 1;    // text while hovering or pressed
    static constexpr int kColorBackOut = 2;   // background otherwise
    static constexpr int kColorTextOut = 3;   // text otherwise
    // Results of the setters.
    static constexpr int kOk = 0;
    static constexpr int kInvalidResource = 1;
    static constexpr int kFailedMask = 2;
    static constexpr int kInvalidIndex = 3;
    // Picture alignments.
    static constexpr int kAlignHorz = 0;      // picture left of the caption
    static constexpr int kAlignVert = 1;      // picture above the caption
    static constexpr int kAlignHorzRight = 2; // picture right of the caption

    explicit CIconButton(QWidget* parent = nullptr);
    ~CIconButton() override;

    // Takes the place of the form's control id (see above). False when the
    // form has no such control.
    bool SubclassDlgItem(int id, QWidget* form);
    // The template style of a button made without a form: bit 1 default,
    // bit 2 check box.
    void SetTemplateStyle(std::uint32_t style);

    // Icons of the program's resources (0 = none for the second). 1 when an
    // icon cannot be read: both slots are then cleared. Repaints.
    int SetIcon(int idIn, int idOut = 0);
    int SetIcon(const QImage& in, const QImage& out = QImage());
    // Bitmaps of the program's resources, each with its transparent colour
    // (0 = none for the second). 1 when a bitmap cannot be read (slots
    // cleared). Repaints.
    int SetBitmaps(int idIn, NvColorRef transparentIn, int idOut = 0, NvColorRef transparentOut = 0);
    int SetBitmaps(const QImage& in, NvColorRef transparentIn, const QImage& out = QImage(),
                   NvColorRef transparentOut = 0);
    // 0, 1 or 2; other values are ignored. Repaints in any case.
    void SetAlign(int align);
    int GetAlign() const { return m_nAlign; }
    // kOk, or kInvalidIndex above 3.
    int SetColor(int index, NvColorRef colour, bool repaint = true);
    NvColorRef GetColor(int index) const;
    // The cursor over the button; null removes it. True.
    bool SetBtnCursor(const QCursor* cursor);
    // Nothing for an empty text; otherwise the tip text and whether it shows.
    void SetTooltipText(const std::string& text, bool activate = true);
    // The same with a text of the program's string table.
    void SetTooltipText(int stringId, bool activate = true);
    const std::string& GetTooltipText() const { return m_strTooltip; }
    bool IsTooltipActive() const { return m_bTooltipActive; }

    // Check state (0 or 1). SetCheck acts in check-box mode only and
    // repaints when asked.
    int GetCheck() const;
    void SetCheck(int check, bool repaint = true);

    bool IsCheckBox() const { return m_bIsCheckBox != 0; }
    bool IsDefault() const { return m_bIsDefault != 0; }
    bool IsMouseOnButton() const { return m_bMouseOnButton != 0; }
    // Which picture the next paint draws: true for the in-picture.
    bool ShowsInPicture() const;

    QSize sizeHint() const override;

protected:
    // Fills the button's rectangle; a derived button draws its own.
    virtual void PaintBackground(QPainter& dc, const QRect& rect);
    // The frame of a pressed (sunken) or hovered (raised) button.
    virtual void PaintBorder(QPainter& dc, const QRect& rect);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    void SetHover(bool on);
    bool IsPressedState() const;

    int m_bMouseOnButton = 0;
    int m_bIsPressed = 0;
    int m_bIsFocused = 0;
    int m_bIsDisabled = 0;
    NvColorRef m_crColors[4] = {};
    int m_nAlign = kAlignHorz;
    int m_bDrawBorder = 1;
    int m_bIsFlat = 1;
    int m_bIsDefault = 0;
    int m_bIsCheckBox = 0;

private:
    struct Picture {
        QImage image;   // ARGB32, transparent where the mask is set
        bool icon = false;
    };
    void ClearPictures();
    void DrawPicture(QPainter& dc, const QRect& client, QRect& caption, bool pressed);
    void DrawCaption(QPainter& dc, QRect caption, bool pressed);

    Picture m_in;
    Picture m_out;
    std::string m_strTooltip;
    bool m_bTooltipActive = false;
};
