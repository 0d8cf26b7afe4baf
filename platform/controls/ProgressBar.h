// The platform's progress bar (Windows only).
//
//   TProgressBar   the system's progress bar: range, position (kept within the range), step,
//                  smooth look; derived classes may switch window style bits, such as the
//                  marquee style, that the bar keeps across new windows
#pragma once

#include <platform/controls/Controls.h>

namespace qvx {

class TProgressBar : public TWinControl {
public:
    QVX_CLASS_NAME(TProgressBar)
    // 150 x 17, range 0 to 100, position 0, step 10.
    explicit TProgressBar(TComponent* owner);

    int GetMin() const noexcept { return m_min; }
    int GetMax() const noexcept { return m_max; }
    // Each keeps the other end; a minimum above the maximum (or the reverse) raises
    // EInvalidOperation and changes nothing. The position is moved into the new range.
    void SetMin(int min) { SetRange(min, m_max); }
    void SetMax(int max) { SetRange(m_min, max); }
    void SetRange(int min, int max);
    int GetPosition() const noexcept { return m_position; }
    // Clamped to the range.
    void SetPosition(int position);
    int GetStep() const noexcept { return m_step; }
    void SetStep(int step) { m_step = step; }
    // The position moves by Step, or by delta; past the maximum it starts again at the
    // minimum.
    void StepIt();
    void StepBy(int delta);
    // One continuous bar instead of blocks.
    bool GetSmooth() const noexcept { return m_smooth; }
    void SetSmooth(bool smooth);

protected:
    void CreateParams(TCreateParams& params) const override;
    void HandleCreated() override;
    // Sets or clears bits of the window's style, now and in every window made later.
    void SetStyleBits(DWORD bits, bool on);
    DWORD GetStyleBits() const noexcept { return m_extraStyle; }

private:
    void ApplyRangeAndPosition();

    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
    int m_step = 10;
    bool m_smooth = false;
    DWORD m_extraStyle = 0;
};

} // namespace qvx
