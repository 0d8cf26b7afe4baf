// The emulated task dialog's progress bar (Windows only).
//
//   TQVXProgressBar   the platform's progress bar with a switchable marquee (indeterminate)
//                     mode and its animation step; the marquee message goes to the window only
//                     when a value changes (and again to every new window of a marquee bar)
#pragma once

#include <platform/controls/ProgressBar.h>

#include <cstdint>

namespace qvx {

class TQVXProgressBar : public TProgressBar {
public:
    QVX_CLASS_NAME(TQVXProgressBar)
    // Not marquee, 60 milliseconds per step.
    explicit TQVXProgressBar(TComponent* owner);

    bool GetMarquee() const noexcept { return m_marquee; }
    // Sets or clears the marquee style, then UpdateProgressBar.
    void SetMarquee(bool marquee);
    // Milliseconds between the marquee's animation steps.
    std::uint32_t GetMarqueeSpeed() const noexcept { return m_marqueeSpeed; }
    void SetMarqueeSpeed(std::uint32_t speed);

    // Tells the window the marquee mode and speed (PBM_SETMARQUEE); nothing without a window.
    void UpdateProgressBar();

protected:
    void HandleCreated() override;

private:
    bool m_marquee = false;
    std::uint32_t m_marqueeSpeed = 60;
};

} // namespace qvx
