#include <taskdialog/QVXProgressBar.h>

namespace qvx {

namespace {

// commctrl.h's values; its task-dialog names clash with the library's own.
constexpr UINT PbmSetMarquee = WM_USER + 10;
constexpr DWORD PbsMarquee = 0x08;

} // namespace

TQVXProgressBar::TQVXProgressBar(TComponent* owner) : TProgressBar(owner) {}

void TQVXProgressBar::SetMarquee(bool marquee) {
    if (marquee == m_marquee)
        return;
    m_marquee = marquee;
    SetStyleBits(PbsMarquee, marquee);
    UpdateProgressBar();
}

void TQVXProgressBar::SetMarqueeSpeed(std::uint32_t speed) {
    if (speed == m_marqueeSpeed)
        return;
    m_marqueeSpeed = speed;
    UpdateProgressBar();
}

void TQVXProgressBar::UpdateProgressBar() {
    if (HandleAllocated())
        ::SendMessageW(Handle(), PbmSetMarquee, m_marquee ? 1 : 0,
                       static_cast<LPARAM>(m_marqueeSpeed));
}

void TQVXProgressBar::HandleCreated() {
    TProgressBar::HandleCreated();
    // A new window of a marquee bar must animate too.
    if (m_marquee)
        UpdateProgressBar();
}

} // namespace qvx
