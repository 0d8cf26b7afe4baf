/*
 * Wraps the system progress bar. The object keeps the range, position, step, smooth flag and extra
 * style bits, and sends them to the window whenever one exists. CreateParams puts the style bits
 * on each new window and HandleCreated sends the range and position, so settings made before a
 * window exists still reach it.
 */
#include <platform/controls/ProgressBar.h>

#include <platform/base/Exceptions.h>

#include <commctrl.h>

#include <algorithm>

namespace qvx {

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 150, 17);
}

void TProgressBar::CreateParams(TCreateParams& params) const {
    TWinControl::CreateParams(params);
    params.Style |= m_extraStyle;
    if (m_smooth)
        params.Style |= PBS_SMOOTH;
    params.WindowClass =
        &TWindowClassOf<TProgressBar>::Instance(L"QVXProgressBar", PROGRESS_CLASSW, 0);
}

void TProgressBar::HandleCreated() {
    ApplyRangeAndPosition();
}

void TProgressBar::ApplyRangeAndPosition() {
    if (!HandleAllocated())
        return;
    ::SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(m_min), m_max);
    ::SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(m_position), 0);
}

void TProgressBar::SetRange(int min, int max) {
    if (min > max)
        throw EInvalidOperation(u"Progress bar range " + IntToStr(min) + u".." + IntToStr(max) +
                                u" is empty");
    if (min == m_min && max == m_max)
        return;
    m_min = min;
    m_max = max;
    // The position is clamped before it is sent, so it stays inside the new range; position 80
    // with the range changed to 0..50 becomes 50.
    m_position = std::clamp(m_position, m_min, m_max);
    ApplyRangeAndPosition();
}

void TProgressBar::SetPosition(int position) {
    position = std::clamp(position, m_min, m_max);
    if (position == m_position)
        return;
    m_position = position;
    if (HandleAllocated())
        ::SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void TProgressBar::StepIt() {
    StepBy(m_step);
}

void TProgressBar::StepBy(int delta) {
    // The sum is a long long so a large delta cannot overflow int. With a maximum of 100, position
    // 95 and delta 10, next is 105, past the maximum, so the bar starts again at the minimum; a
    // result below the minimum stops at it.
    const long long next = static_cast<long long>(m_position) + delta;
    SetPosition(next > m_max ? m_min : static_cast<int>(std::max<long long>(next, m_min)));
}

void TProgressBar::SetSmooth(bool smooth) {
    if (smooth == m_smooth)
        return;
    m_smooth = smooth;
    if (HandleAllocated()) {
        LONG_PTR style = ::GetWindowLongPtrW(Handle(), GWL_STYLE);
        style = smooth ? (style | PBS_SMOOTH) : (style & ~static_cast<LONG_PTR>(PBS_SMOOTH));
        ::SetWindowLongPtrW(Handle(), GWL_STYLE, style);
        Invalidate();
    }
}

void TProgressBar::SetStyleBits(DWORD bits, bool on) {
    // The bits are kept in m_extraStyle as well as on the window, so CreateParams applies them
    // again to a recreated window.
    m_extraStyle = on ? (m_extraStyle | bits) : (m_extraStyle & ~bits);
    if (!HandleAllocated())
        return;
    LONG_PTR style = ::GetWindowLongPtrW(Handle(), GWL_STYLE);
    style = on ? (style | bits) : (style & ~static_cast<LONG_PTR>(bits));
    ::SetWindowLongPtrW(Handle(), GWL_STYLE, style);
    Invalidate();
}

} // namespace qvx
