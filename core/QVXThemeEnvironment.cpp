// The Windows answers of IQVXThemeEnvironment: the platform's style services and the forms of
// the platform layer.
#include <core/QVXClass.h>

#include <platform/controls/Forms.h>
#include <platform/graphics/StyleServices.h>

#include <windows.h>

#include <uxtheme.h>

#include <vector>

namespace qvx {

namespace {

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    // No exception may cross the system's call: out of memory ends the enumeration.
    try {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// The library's forms among this thread's top-level windows, front to back.
std::vector<HWND> FormWindows() {
    std::vector<HWND> windows;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectWindow, reinterpret_cast<LPARAM>(&windows));
    std::vector<HWND> forms;
    for (HWND window : windows)
        if (dynamic_cast<TCustomForm*>(FindControl(window)))
            forms.push_back(window);
    return forms;
}

// Depth first, children in index order; controls without a window are descended into too.
void SendThemeChanged(TWinControl& parent) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(parent.GetControl(i));
        if (!child)
            continue;
        if (child->HandleAllocated())
            ::SendMessageW(child->Handle(), WM_THEMECHANGED, 0, 0);
        SendThemeChanged(*child);
    }
}

class TWindowsThemeEnvironment final : public IQVXThemeEnvironment {
public:
    bool StylesAvailable() override { return StyleServices().Available(); }
    bool ThemeActive() override { return ::IsThemeActive() != FALSE; }
    bool ThemesInUse() override { return StyleServices().Enabled(); }
    void SetAppProperties(unsigned flags) override { ::SetThemeAppProperties(flags); }
    void ApplicationThemeChanged() override { StyleServices().UpdateThemes(); }

    void NotifyForms(bool qvxOnly) override {
        // Handlers may close forms or change their controls: each step finds its form anew.
        for (HWND window : FormWindows()) {
            if (!dynamic_cast<TCustomForm*>(FindControl(window)))
                continue;
            ::SendMessageW(window, CM_QVXTHEMECHANGED, 0, 0);
            auto* form = dynamic_cast<TCustomForm*>(FindControl(window));
            if (!form || !form->GetVisible())
                continue;
            for (int i = 0; i < form->ControlCount(); ++i)
                form->GetControl(i)->Perform(CM_QVXTHEMECHANGED, 0, 0);
            if (!dynamic_cast<TCustomForm*>(FindControl(window)))
                continue;
            SendThemeChanged(*form);
            if (!qvxOnly && ::IsWindow(window))
                ::SendMessageW(window, WM_THEMECHANGED, 0, 0);
        }
    }
};

} // namespace

IQVXThemeEnvironment& PlatformThemeEnvironment() {
    static TWindowsThemeEnvironment environment;
    return environment;
}

} // namespace qvx
