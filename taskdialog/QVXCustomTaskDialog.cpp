#include <taskdialog/QVXCustomTaskDialog.h>

#include <core/QVXStrings.h>
#include <html/QVXHTMLGdiMeasurer.h>
#include <platform/controls/Barrier.h>
#include <platform/controls/Messages.h>
#include <platform/controls/WindowClass.h>
#include <platform/graphics/Canvas.h>
#include <platform/io/FileNames.h>
#include <platform/system/WinError.h>
#include <taskdialog/QVXCollapseButton.h>
#include <taskdialog/QVXCommandLinkButton.h>
#include <taskdialog/QVXProgressBar.h>
#include <taskdialog/QVXTaskDialogLayout.h>
#include <taskdialog/QVXTaskLabel.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace qvx {

namespace {

constexpr DWORD kFlagEnableHyperlinks = TaskDialogFlagBit(tdfEnableHyperlinks);
constexpr DWORD kFlagHiconMain = TaskDialogFlagBit(tdfUseHiconMain);
constexpr DWORD kFlagHiconFooter = TaskDialogFlagBit(tdfUseHiconFooter);
constexpr DWORD kFlagAllowCancellation = TaskDialogFlagBit(tdfAllowDialogCancellation);
// Either kind of command links.
constexpr DWORD kFlagCommandLinks =
    TaskDialogFlagBit(tdfUseCommandLinks) | TaskDialogFlagBit(tdfUseCommandLinksNoIcon);
constexpr DWORD kFlagCommandLinksNoIcon = TaskDialogFlagBit(tdfUseCommandLinksNoIcon);
constexpr DWORD kFlagExpandFooterArea = TaskDialogFlagBit(tdfExpandFooterArea);
constexpr DWORD kFlagExpandedByDefault = TaskDialogFlagBit(tdfExpandedByDefault);
constexpr DWORD kFlagVerificationChecked = TaskDialogFlagBit(tdfVerificationFlagChecked);
// Either kind of progress bar.
constexpr DWORD kFlagProgress =
    TaskDialogFlagBit(tdfShowProgressBar) | TaskDialogFlagBit(tdfShowMarqueeProgressBar);
constexpr DWORD kFlagMarquee = TaskDialogFlagBit(tdfShowMarqueeProgressBar);
constexpr DWORD kFlagCallbackTimer = TaskDialogFlagBit(tdfCallbackTimer);
constexpr DWORD kFlagRelativeToWindow = TaskDialogFlagBit(tdfPositionRelativeToWindow);
constexpr DWORD kFlagNoDefaultRadio = TaskDialogFlagBit(tdfNoDefaultRadioButton);
constexpr DWORD kFlagCanBeMinimized = TaskDialogFlagBit(tdfCanBeMinimized);

struct TCommonButtonKind {
    DWORD Bit;
    const char16_t* Caption;
    int Id;
};
// Creation order: right to left on the strip, so that they read OK ... Close. Close reports
// IDCLOSE, as the platform's dialog does: 3 is IDABORT to the programs that read the result.
constexpr TCommonButtonKind kCommonButtons[] = {
    {32, u"Close", IDCLOSE}, {16, u"&Retry", 4}, {8, u"Cancel", 2},
    {4, u"&No", 7},          {2, u"&Yes", 6},    {1, u"OK", 1},
};

// A text of the record: the caller's, read only while building.
bool Present(PCWSTR text) {
    return text && *text;
}
String Text(PCWSTR text) {
    return text ? FromWide(text) : String();
}
// Line breaks of the record's texts as markup: CR LF, CR and a lone LF alike.
String BreakLines(const String& text) {
    String s = ReplaceAllText(text, u"\r\n", u"<br>");
    s = ReplaceAllText(s, u"\r", u"<br>");
    return ReplaceAllText(s, u"\n", u"<br>");
}

String ExecutableName() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    String full = FromWide(path, length);
    const std::size_t slash = full.find_last_of(u"\\/");
    return slash == String::npos ? full : full.substr(slash + 1);
}

// The shield pictures' key colour.
constexpr TColor kShieldKey = 0xFF00FF;

// A picture with a key colour as an icon whose mask holds the key: drawn, nothing of the key
// shows on any background. (Drawn as a transparent bitmap, the key is whatever colour the
// drawing code takes for it, and the key's square showed where that went wrong.)
HICON KeyedIcon(const TBitmap& picture, TColor key) {
    const int width = picture.GetWidth();
    const int height = picture.GetHeight();
    const std::vector<TColor> pixels = picture.Pixels();
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height)
        throw EInvalidGraphic(u"The picture has no pixels to make an icon of");
    // Rows of the monochrome mask are padded to 16 bits; a set bit is a transparent pixel.
    const int maskStride = (width + 15) / 16 * 2;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride) * height, 0);
    std::vector<std::uint32_t> colour(pixels.size(), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            const auto rgb = static_cast<std::uint32_t>(pixels[i]) & 0xFFFFFF;
            if (rgb == static_cast<std::uint32_t>(key)) {
                mask[static_cast<std::size_t>(y) * maskStride + x / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
                continue;
            }
            // Opaque, as blue, green, red, alpha.
            colour[i] = 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
        }
    }
    TBitmapHandle maskBitmap(::CreateBitmap(width, height, 1, 1, mask.data()));
    TBitmapHandle colourBitmap(::CreateBitmap(width, height, 1, 32, colour.data()));
    if (!maskBitmap.Valid() || !colourBitmap.Valid())
        RaiseLastOSError();
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = maskBitmap.Get();
    info.hbmColor = colourBitmap.Get();
    HICON icon = ::CreateIconIndirect(&info);
    if (!icon)
        RaiseLastOSError();
    return icon;
}

// The standard icons at the sizes asked for, and the shields, loaded once for the process:
// reading one from the system's resources costs more than all the rest of a small dialog's
// build, and making the shield's mask about as much. Each dialog shows a copy of its own.
class TStandardIcons {
public:
    TStandardIcons() = default;
    TStandardIcons(const TStandardIcons&) = delete;
    TStandardIcons& operator=(const TStandardIcons&) = delete;
    ~TStandardIcons() {
        for (const TEntry& entry : m_icons)
            ::DestroyIcon(entry.Icon);
    }

    // The picture of icon 101 (warning) to 104 (information), or 106 (the shield), drawn on the
    // background into target: an opaque bitmap, so that no key or mask is left to the drawing, and
    // copying it into an image costs a tenth of copying an icon (CopyIcon alone took about 2 ms
    // under Wine). Each picture is drawn once per background.
    void AssignPicture(TPicture& target, int id, int size, bool large, TColor background) {
        const std::lock_guard<std::mutex> guard(m_lock);
        for (const TPictureEntry& entry : m_pictures)
            if (entry.Id == id && entry.Size == size && entry.Large == large &&
                entry.Background == background) {
                target.Assign(entry.Picture.get());
                return;
            }
        // Drawn at the icon size of the resolution: the shield's pictures exist at 96 dpi only
        // and are stretched, the system's icons were copied at that size already.
        HICON icon = Icon(id, size, large);
        auto picture = std::make_unique<TBitmap>(size, size, pf32bit);
        TCanvas& canvas = picture->GetCanvas();
        canvas.GetBrush()->SetColor(background);
        canvas.FillRect({0, 0, size, size});
        if (!::DrawIconEx(canvas.GetHandle(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL))
            RaiseLastOSError();
        picture->FreeCanvasContext();
        m_pictures.reserve(m_pictures.size() + 1);
        target.Assign(picture.get());
        m_pictures.push_back({id, size, large, background, std::move(picture)});
    }

private:
    struct TEntry {
        int Id;
        int Size;
        bool Large;
        HICON Icon;
    };
    struct TPictureEntry {
        int Id;
        int Size;
        bool Large;
        TColor Background;
        std::unique_ptr<TBitmap> Picture;
    };

    // The icon, loaded on first use; the lock is held.
    HICON Icon(int id, int size, bool large) {
        for (const TEntry& entry : m_icons)
            if (entry.Id == id && entry.Size == size && entry.Large == large)
                return entry.Icon;
        m_icons.reserve(m_icons.size() + 1); // the push below cannot fail and leak the icon
        HICON icon = Load(id, size, large);
        m_icons.push_back({id, size, large, icon});
        return icon;
    }

    static HICON Load(int id, int size, bool large) {
        if (id == 106) {
            TBitmap shield;
            shield.LoadFromResourceName(CodeModule(),
                                        large ? u"QVXBMPSHIELD_BIG" : u"QVXBMPSHIELD_SMALL");
            return KeyedIcon(shield, kShieldKey);
        }
        static const LPCWSTR kStandard[] = {IDI_WARNING, IDI_QUESTION, IDI_ERROR, IDI_INFORMATION};
        HICON icon = nullptr;
        if (!large) {
            // The small ones from the user-interface library's own icon resources.
            icon =
                static_cast<HICON>(::LoadImageW(::GetModuleHandleW(L"user32.dll"),
                                                MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
        }
        if (!icon) {
            // A shared icon: copied at the size, never destroyed itself.
            HICON shared = ::LoadIconW(nullptr, kStandard[id - 101]);
            if (!shared)
                RaiseLastOSError();
            icon = static_cast<HICON>(
                ::CopyImage(shared, IMAGE_ICON, size, size, LR_COPYFROMRESOURCE));
            if (!icon)
                icon = static_cast<HICON>(::CopyImage(shared, IMAGE_ICON, size, size, 0));
            if (!icon)
                RaiseLastOSError();
        }
        return icon;
    }

    std::mutex m_lock;
    std::vector<TEntry> m_icons;
    std::vector<TPictureEntry> m_pictures;
};

TStandardIcons& StandardIcons() {
    static TStandardIcons icons;
    return icons;
}

// A strip of the dialog: a control parent, so that the dialog keys enter it (Tab, arrows) and
// never stop on it.
class TQVXDialogStrip : public TPanel {
public:
    QVX_CLASS_NAME(TQVXDialogStrip)
    using TPanel::TPanel;

protected:
    void CreateParams(TCreateParams& params) const override {
        TPanel::CreateParams(params);
        params.ExStyle |= WS_EX_CONTROLPARENT;
    }
};

// The window that carries a text's name for screen readers and automation: the label draws on
// its parent and has no window of its own. A static control to them; zero-sized, so that it
// neither paints over the label nor takes its mouse.
class TQVXTextName : public TWinControl {
public:
    QVX_CLASS_NAME(TQVXTextName)
    using TWinControl::TWinControl;

protected:
    void CreateParams(TCreateParams& params) const override {
        TWinControl::CreateParams(params);
        params.Style |= SS_LEFT | SS_NOPREFIX;
        params.WindowClass = &TWindowClassOf<TQVXTextName>::Instance(L"QVXTextName", L"STATIC", 0);
    }
};

template <class T> bool Contains(const std::vector<T*>& list, const TWinControl* control) {
    return std::find(list.begin(), list.end(), control) != list.end();
}

void PanelLook(TPanel& panel) {
    panel.SetBevelOuter(bvNone);
    panel.SetBevelKind(bkFlat);
    panel.SetBevelEdges({beTop});
    panel.SetParentBackground(false);
}

// The scheme's colours of a strip. Its font only where the text colour differs: a font of its
// own would no longer follow the window's.
void StripColors(TPanel& strip, const TTaskDialogColors& colors) {
    strip.SetColor(colors.Strip);
    if (colors.StripText != colors.WindowText)
        strip.GetFont()->SetColor(colors.StripText);
    else if (!strip.GetParentFont())
        strip.SetParentFont(true);
}

} // namespace

const TMessageMap& TQVXCustomTaskDialog::ClassMessageMap() {
    using T = TQVXCustomTaskDialog;
    static const TMessageMap map(
        &TForm::ClassMessageMap(),
        {
            QVX_MESSAGE(TDM_NAVIGATE_PAGE, T, TDMNavigatePage),
            QVX_MESSAGE(TDM_CLICK_BUTTON, T, TDMClickButton),
            QVX_MESSAGE(TDM_SET_PROGRESS_BAR_RANGE, T, TDMSetProgressBarRange),
            QVX_MESSAGE(TDM_SET_PROGRESS_BAR_POS, T, TDMSetProgressBarPos),
            QVX_MESSAGE(TDM_SET_ELEMENT_TEXT, T, TDMSetElementText),
            QVX_MESSAGE(TDM_CLICK_RADIO_BUTTON, T, TDMClickRadioButton),
            QVX_MESSAGE(TDM_ENABLE_BUTTON, T, TDMEnableButton),
            QVX_MESSAGE(TDM_ENABLE_RADIO_BUTTON, T, TDMEnableRadioButton),
            QVX_MESSAGE(TDM_CLICK_VERIFICATION, T, TDMClickVerification),
            QVX_MESSAGE(TDM_SET_BUTTON_ELEVATION_REQUIRED_STATE, T, TDMSetElevationRequired),
            QVX_MESSAGE(TDM_UPDATE_ICON, T, TDMUpdateIcon),
            QVX_MESSAGE(TDM_SET_FLAGS, T, TDMSetFlags),
            QVX_MESSAGE(WM_CLOSE, T, WMClose),
            QVX_MESSAGE(WM_SYSCOLORCHANGE, T, WMSystemColorsChanged),
            QVX_MESSAGE(WM_SETTINGCHANGE, T, WMSystemColorsChanged),
            QVX_MESSAGE(WM_THEMECHANGED, T, WMSystemColorsChanged),
            QVX_MESSAGE(WM_COMMAND, T, WMCommand),
            QVX_MESSAGE(DM_GETDEFID, T, DMGetDefID),
            QVX_MESSAGE(WM_SETFOCUS, T, WMSetFocus),
            QVX_MESSAGE(WM_KILLFOCUS, T, WMKillFocus),
            QVX_MESSAGE(WM_GETDLGCODE, T, WMGetDlgCode),
            QVX_MESSAGE(WM_DPICHANGED, T, WMDpiChanged),
        });
    return map;
}

TQVXCustomTaskDialog::TQVXCustomTaskDialog(TComponent* owner) : TForm(owner) {
    SetBorderStyle(bsDialog);
    SetBorderIcons({});
    // The colours before the parts: set afterwards, each part would take them (and measure
    // its text) again.
    m_colors = QVXResolveTaskDialogColors(QVXSystemTaskDialogColors());
    SetColor(m_colors.Window);
    GetFont()->SetColor(m_colors.WindowText);
    GetFont()->SetName(u"Tahoma");
    GetFont()->SetHeight(-Scaled(11));
    SetKeyPreview(true);
    SetClientWidth(Scaled(444));
    SetClientHeight(Scaled(293));

    m_mainIcon = new TImage(this);
    m_mainIcon->SetParent(this);
    m_mainIcon->SetVisible(false);
    m_mainIcon->SetAutoSize(true);

    m_progressBar = new TQVXProgressBar(this);
    m_progressBar->SetParent(this);
    m_progressBar->SetVisible(false);

    const TQVXHTMLLinkClickEvent link =
        MakeMethod<TQVXHTMLLinkClickEvent>(this, &TQVXCustomTaskDialog::LinkClick);
    m_mainInstruction = new TQVXTaskLabel(this);
    m_mainInstruction->SetParent(this);
    m_mainInstruction->SetWordWrap(true);
    m_mainInstruction->SetShowAccelChar(false);
    m_mainInstruction->OnLinkClick = link;
    {
        TFont font;
        font.Assign(GetFont());
        font.SetPixelsPerInch(GetCurrentPPI());
        font.SetSize(11);
        font.SetColor(m_colors.MainInstruction);
        m_mainInstruction->SetFont(&font);
    }

    m_content = new TQVXTaskLabel(this);
    m_content->SetParent(this);
    m_content->SetShowAccelChar(false);
    m_content->OnLinkClick = link;
    m_content->SetWordWrap(true);

    m_buttonPanel = new TQVXDialogStrip(this);
    m_buttonPanel->SetParent(this);
    PanelLook(*m_buttonPanel);
    StripColors(*m_buttonPanel, m_colors);

    m_verification = new TCheckBox(m_buttonPanel);
    m_verification->SetParent(m_buttonPanel);

    m_collapse = new TQVXCollapseButton(m_buttonPanel);
    m_collapse->SetParent(m_buttonPanel);
    m_collapse->SetChecked(false);
    m_collapse->OnClick = MakeMethod<TNotifyEvent>(this, &TQVXCustomTaskDialog::CollapseClick);

    m_footerPanel = new TQVXDialogStrip(this);
    m_footerPanel->SetParent(this);
    PanelLook(*m_footerPanel);
    StripColors(*m_footerPanel, m_colors);

    m_footerText = new TQVXTaskLabel(m_footerPanel);
    m_footerText->SetParent(m_footerPanel);
    m_footerText->SetShowAccelChar(false);
    m_footerText->OnLinkClick = link;
    m_footerText->SetWordWrap(true);

    m_footerIcon = new TImage(m_footerPanel);
    m_footerIcon->SetParent(m_footerPanel);
    m_footerIcon->SetVisible(false);
    const int small = TaskDialogIconSizes(GetCurrentPPI()).Small;
    m_footerIcon->SetBounds(0, 0, small, small);

    m_expandedInfo = new TQVXDialogStrip(this);
    m_expandedInfo->SetParent(this);
    PanelLook(*m_expandedInfo);
    StripColors(*m_expandedInfo, m_colors);
    m_expandedInfo->SetVisible(false);

    m_expandText = new TQVXTaskLabel(this);
    m_expandText->SetShowAccelChar(false);
    m_expandText->SetWordWrap(true);
    m_expandText->OnLinkClick = link;

    for (TQVXTaskLabel* label : {m_mainInstruction, m_content, m_expandText, m_footerText}) {
        auto* name = new TQVXTextName(this);
        name->SetBounds(0, 0, 0, 0);
        name->SetVisible(false);
        // Never a stop of the dialog keys (nor of their arrows).
        name->SetEnabled(false);
        m_textNames.push_back({label, name});
    }

    m_callbackTimer = new TTimer(this);
    m_callbackTimer->SetEnabled(false);
    m_callbackTimer->SetInterval(1);
    m_callbackTimer->OnTimer =
        MakeMethod<TNotifyEvent>(this, &TQVXCustomTaskDialog::CallbackTimerTick);
    m_timerCount = 0;

    for (TQVXTaskLabel* label : {m_mainInstruction, m_content, m_expandText, m_footerText})
        label->SetLinkColors(m_colors.Link, m_colors.SelectedLink, m_colors.SelectedLinkBackground);
}

TQVXCustomTaskDialog::~TQVXCustomTaskDialog() {
    m_callbackTimer->SetEnabled(false);
    FreeListControls();
    for (TWinControl* control : m_garbage)
        delete control;
    m_garbage.clear();
}

void TQVXCustomTaskDialog::FreeListControls() {
    // Emptied first, so that nothing finds a control that is being freed.
    std::vector<TWinControl*> controls;
    controls.insert(controls.end(), m_radioButtons.begin(), m_radioButtons.end());
    controls.insert(controls.end(), m_buttons.begin(), m_buttons.end());
    controls.insert(controls.end(), m_commonButtons.begin(), m_commonButtons.end());
    m_radioButtons.clear();
    m_buttons.clear();
    m_commonButtons.clear();
    m_defaultButton = nullptr;
    for (TWinControl* control : controls)
        delete control;
}

void TQVXCustomTaskDialog::SetConfig(const TASKDIALOGCONFIG& config) {
    std::memcpy(&m_config, &config, sizeof(TASKDIALOGCONFIG));
}

int TQVXCustomTaskDialog::Scaled(int pixels) const {
    return TTaskDialogScale{GetCurrentPPI()}(pixels);
}

bool TQVXCustomTaskDialog::UsesCommandLinks() const noexcept {
    return HasFlag(kFlagCommandLinks);
}

bool TQVXCustomTaskDialog::HasButtons() const noexcept {
    return m_config.cButtons != 0 && m_config.pButtons;
}

DWORD TQVXCustomTaskDialog::EffectiveCommonButtons() const noexcept {
    // A page that asks for no button at all gets OK, as on the platform's dialog: without it
    // nothing could close the page.
    if (m_config.dwCommonButtons == 0 && !HasButtons())
        return 1;
    return m_config.dwCommonButtons;
}

bool TQVXCustomTaskDialog::HasRadioButtons() const noexcept {
    return m_config.cRadioButtons != 0 && m_config.pRadioButtons;
}

HRESULT TQVXCustomTaskDialog::Notify(UINT code, WPARAM wp, LPARAM lp) {
    if (!m_config.pfCallback)
        return S_OK;
    if (!HandleAllocated()) {
        // Only a notification of the build (a default radio button's) makes the window.
        if (!m_building)
            return S_OK;
        HandleNeeded();
    }
    const TQVXTaskDialogCallBack callback = m_config.pfCallback;
    const LONG_PTR data = m_config.lpCallbackData;
    HWND window = Handle();
    // The caller's callback is the caller's: its exception is reported as the component
    // reports one from its own handlers, and the dialog carries on.
    return ExceptionBarrier(this, S_OK, [&] { return callback(window, code, wp, lp, data); });
}

void TQVXCustomTaskDialog::NotifyCreated() {
    Notify(TDN_CREATED, 0, 0);
}

void TQVXCustomTaskDialog::NotifyNavigated() {
    Notify(TDN_NAVIGATED, 0, 0);
}

void TQVXCustomTaskDialog::NotifyDialogConstructed() {
    if (m_built)
        Notify(TDN_DIALOG_CONSTRUCTED, 0, 0);
}

// --- Building ------------------------------------------------------------------------------

void TQVXCustomTaskDialog::BuildDialog() {
    NotifyDialogConstructed();
    // The windows wait for the layout: each is made once, in its final place. The dialog's own
    // is made by the first notification that needs it, at the latest for "created".
    TChildHandlesDeferral deferral(*this);
    TScopedValue<bool> building(m_building, true);
    m_rescaled = false;

    TBorderIcons icons;
    if (HasFlag(kFlagAllowCancellation))
        icons = icons + biSystemMenu;
    if (HasFlag(kFlagCanBeMinimized))
        icons = icons + biMinimize;
    SetBorderIcons(icons);
    SetCaption(Present(m_config.pszWindowTitle) ? Text(m_config.pszWindowTitle) : ExecutableName());

    BuildCommonButtons();
    if (!UsesCommandLinks() && HasButtons())
        BuildPushButtons();

    BuildMainIcon();
    if (HasButtons() && UsesCommandLinks())
        BuildCommandLinks();
    ChooseDefaultButton();

    m_collapse->SetVisible(Present(m_config.pszExpandedInformation));
    m_collapse->SetCollapsedText(m_config.pszCollapsedControlText
                                     ? Text(m_config.pszCollapsedControlText)
                                     : String(u"See details"));
    m_collapse->SetExpandedText(m_config.pszExpandedControlText
                                    ? Text(m_config.pszExpandedControlText)
                                    : String(u"Hide details"));
    m_collapse->SetChecked(HasFlag(kFlagExpandedByDefault));

    m_verification->SetVisible(Present(m_config.pszVerificationText));
    m_verification->SetChecked(HasFlag(kFlagVerificationChecked));
    m_verification->SetWordWrap(true);
    m_verification->SetCaption(Text(m_config.pszVerificationText));

    BuildRadioButtons();
    BuildFooterIcon();
    BuildMainInstruction();
    BuildContent();
    BuildProgressBar();

    m_footerPanel->SetVisible(Present(m_config.pszFooter));
    SetLabelText(*m_footerText, Text(m_config.pszFooter));
    SetLabelText(*m_expandText, Text(m_config.pszExpandedInformation));

    m_callbackTimer->SetEnabled(HasFlag(kFlagCallbackTimer));
    // Every text is in: measured once, then each control goes to its place.
    Layout();
    ApplyTabOrder();
    deferral.End();
    HandleNeeded();
    if (m_rescaled) {
        // The window came up at another resolution than the page was laid out at.
        m_rescaled = false;
        BuildMainIcon();
        BuildFooterIcon();
        Layout();
    }
    AssignWindowIDs();
    if (!m_built) {
        // Focus rectangles and accelerator marks as the system's setting says: hidden until
        // the keyboard is used, unless they are always to be shown.
        BOOL cues = FALSE;
        ::SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
        ::SendMessageW(Handle(), WM_CHANGEUISTATE,
                       MAKEWPARAM(cues ? UIS_CLEAR : UIS_SET, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    }
    m_built = true;
    // Built: what the created handler does (a change of resolution, say) happens to a page.
    m_building = false;
    // The page starts with the focus on its default button; the created handler may move it.
    // (The window may not be shown yet: it focuses its active control when it is.)
    SetActiveControl(m_defaultButton);
    NotifyCreated();
}

void TQVXCustomTaskDialog::BuildCommonButtons() {
    m_defaultButton = nullptr; // chosen again once the page's buttons are made
    for (TWinControl* control :
         std::vector<TWinControl*>(m_commonButtons.begin(), m_commonButtons.end()))
        delete control;
    m_commonButtons.clear();
    for (const TCommonButtonKind& kind : kCommonButtons) {
        if (!(EffectiveCommonButtons() & kind.Bit))
            continue;
        // On the window itself, over its strip: a child of the dialog, so that its identifier
        // finds it (GetDlgItem(dialog, IDOK)) as on the platform's dialog.
        auto* button = new TButton(this);
        m_commonButtons.push_back(button);
        button->SetParent(this);
        button->OnClick = MakeMethod<TNotifyEvent>(this, &TQVXCustomTaskDialog::ButtonClick);
        button->SetCaption(kind.Caption);
        button->SetTag(kind.Id);
        button->SetCancel(kind.Id == kTaskDialogCancelId);
        button->SetModalResult(mrNone);
    }
}

void TQVXCustomTaskDialog::BuildPushButtons() {
    for (TWinControl* control : m_buttons)
        delete control;
    m_buttons.clear();
    // From the last entry to the first, so that they read in record order.
    std::vector<TWinControl*> built;
    for (UINT i = m_config.cButtons; i-- > 0;) {
        const TASKDIALOG_BUTTON& entry = m_config.pButtons[i];
        auto* button = new TButton(this);
        built.push_back(button);
        button->SetParent(this);
        button->SetCaption(Text(entry.pszButtonText));
        button->SetTag(entry.nButtonID);
        button->SetModalResult(mrNone);
        button->OnClick = MakeMethod<TNotifyEvent>(this, &TQVXCustomTaskDialog::ButtonClick);
    }
    // Kept in record order, which is also the order of the placement's widths.
    m_buttons.assign(built.rbegin(), built.rend());
}

void TQVXCustomTaskDialog::BuildCommandLinks() {
    for (TWinControl* control : m_buttons)
        delete control;
    m_buttons.clear();
    for (UINT i = 0; i < m_config.cButtons; ++i) {
        const TASKDIALOG_BUTTON& entry = m_config.pButtons[i];
        auto* link = new TQVXCommandLinkButton(this);
        m_buttons.push_back(link);
        link->SetParent(this);
        const String text = Text(entry.pszButtonText);
        const std::size_t lineFeed = text.find(u'\n');
        if (lineFeed == String::npos) {
            link->SetCaption(text);
            link->SetNote(String());
        } else {
            link->SetCaption(text.substr(0, lineFeed));
            link->SetNote(text.substr(lineFeed + 1));
        }
        link->SetTag(entry.nButtonID);
        link->SetShowIcon(!HasFlag(kFlagCommandLinksNoIcon));
        // Negative: the link gives its form no result of its own; ButtonClick decides.
        link->SetModalResult(-1);
        link->OnClick = MakeMethod<TNotifyEvent>(this, &TQVXCustomTaskDialog::ButtonClick);
        link->SetColors(m_colors.CommandLink);
    }
}

void TQVXCustomTaskDialog::BuildRadioButtons() {
    for (TWinControl* control : m_radioButtons)
        delete control;
    m_radioButtons.clear();
    if (!HasRadioButtons())
        return;
    const bool noDefault = HasFlag(kFlagNoDefaultRadio);
    bool anyChecked = false;
    for (UINT i = 0; i < m_config.cRadioButtons; ++i) {
        const TASKDIALOG_BUTTON& entry = m_config.pRadioButtons[i];
        auto* radio = new TRadioButton(this);
        m_radioButtons.push_back(radio);
        radio->SetParent(this);
        radio->SetCaption(Text(entry.pszButtonText));
        radio->SetTag(entry.nButtonID);
        radio->SetWordWrap(true);
        radio->OnClick = MakeMethod<TNotifyEvent>(this, &TQVXCustomTaskDialog::RadioButtonClick);
        if (!noDefault && entry.nButtonID == m_config.nDefaultRadioButton) {
            // Checking it counts as a click: the radio notification goes out during the build.
            radio->SetChecked(true);
            anyChecked = true;
        }
    }
    if (!noDefault && !anyChecked)
        m_radioButtons.front()->SetChecked(true);
}

void TQVXCustomTaskDialog::BuildProgressBar() {
    if (HasFlag(kFlagProgress)) {
        m_progressBar->UpdateProgressBar();
        m_progressBar->SetVisible(true);
        if (HasFlag(kFlagMarquee))
            m_progressBar->SetMarquee(true);
    } else {
        m_progressBar->SetVisible(false);
    }
}

void TQVXCustomTaskDialog::BuildMainInstruction() {
    SetLabelText(*m_mainInstruction, Text(m_config.pszMainInstruction));
}

void TQVXCustomTaskDialog::SetLabelText(TQVXTaskLabel& label, const String& text) {
    // Its links are about to go: none of them keeps the focus.
    if (m_linkLabel == &label) {
        m_linkLabel = nullptr;
        m_link = -1;
    }
    // Markup only where the program asked for links: elsewhere the texts are the program's
    // file names and messages, shown exactly as given (and no link can be slipped in).
    // Laid out when the dialog places it, at its final width.
    const bool markup = HasFlag(kFlagEnableHyperlinks);
    label.SetContent(markup ? BreakLines(text) : text, markup);
}

void TQVXCustomTaskDialog::PlaceTextNames() {
    for (auto& [label, name] : m_textNames) {
        TWinControl* parent = label->GetParent();
        if (!parent)
            continue;
        if (name->GetParent() != parent)
            name->SetParent(parent);
        name->SetBounds(label->GetLeft(), label->GetTop(), 0, 0);
        name->SetCaption(label->PlainText());
        name->SetVisible(label->GetVisible() && !label->GetCaption().empty());
    }
}

void TQVXCustomTaskDialog::BuildContent() {
    SetLabelText(*m_content, Text(m_config.pszContent));
}

void TQVXCustomTaskDialog::SetIconImage(TImage& image, bool byHandle, ULONG_PTR value, bool large) {
    const TTaskDialogIconSizes sizes = TaskDialogIconSizes(GetCurrentPPI());
    const int size = large ? sizes.Large : sizes.Small;
    // Which of our pictures the image shows, so that a change of colours draws it again.
    int& shown = &image == m_mainIcon ? m_mainIconPicture : m_footerIconPicture;
    if (byHandle) {
        shown = 0;
        if (value == 0) {
            image.SetVisible(false);
            return;
        }
        HICON copy = static_cast<HICON>(::CopyImage(reinterpret_cast<HICON>(value), IMAGE_ICON,
                                                    size, size, LR_COPYFROMRESOURCE));
        if (!copy)
            copy = static_cast<HICON>(
                ::CopyImage(reinterpret_cast<HICON>(value), IMAGE_ICON, size, size, 0));
        if (!copy)
            RaiseLastOSError();
        image.GetPicture()->GetIcon()->SetHandle(copy);
        image.SetVisible(true);
        return;
    }
    switch (value) {
    // The platform's own numbers, so that a record written for its dialog shows its icon.
    case 65535: // warning
        value = 101;
        break;
    case 65534: // error
        value = 103;
        break;
    case 65533: // information
        value = 104;
        break;
    case 65532: // shield
        value = 106;
        break;
    default:
        break;
    }
    switch (value) {
    case 0:
    case 100:
    case 105:
        shown = 0;
        image.SetVisible(false);
        return;
    case 101:
    case 102:
    case 103:
    case 104:
    case 106:
        // The main icon sits on the window, the footer's on its strip.
        image.SetTransparent(false);
        StandardIcons().AssignPicture(*image.GetPicture(), static_cast<int>(value), size, large,
                                      large ? m_colors.Window : m_colors.Strip);
        shown = static_cast<int>(value);
        image.SetVisible(true);
        return;
    default:
        // A number of no known icon keeps the picture it had, if any: an empty image takes
        // no room beside the texts.
        image.SetVisible(!image.GetPicture()->Empty());
        return;
    }
}

void TQVXCustomTaskDialog::BuildMainIcon() {
    SetIconImage(*m_mainIcon, HasFlag(kFlagHiconMain),
                 reinterpret_cast<ULONG_PTR>(m_config.pszMainIcon), true);
}

void TQVXCustomTaskDialog::BuildFooterIcon() {
    SetIconImage(*m_footerIcon, HasFlag(kFlagHiconFooter),
                 reinterpret_cast<ULONG_PTR>(m_config.pszFooterIcon), false);
}

// --- Layout ---------------------------------------------------------------------------------

TTaskDialogDescription TQVXCustomTaskDialog::Describe() {
    TTaskDialogDescription d;
    d.Dpi = GetCurrentPPI();
    // The monitor the window is on (or will be on: its owner's), its work area.
    HWND nearby = HandleAllocated() ? Handle() : m_config.hwndParent;
    HMONITOR monitor = ::MonitorFromWindow(nearby, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor && ::GetMonitorInfoW(monitor, &info))
        d.WorkArea = {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    TCreateParams params;
    CreateParams(params);
    RECT frame{0, 0, 0, 0};
    if (::AdjustWindowRectEx(&frame, params.Style, FALSE, params.ExStyle))
        d.NonClient = {frame.right - frame.left, frame.bottom - frame.top};
    if (HasFlag(kFlagRelativeToWindow) && m_config.hwndParent) {
        RECT owner{};
        if (::GetWindowRect(m_config.hwndParent, &owner))
            d.Owner = TRect{owner.left, owner.top, owner.right, owner.bottom};
    }
    d.CxWidth = static_cast<int>(m_config.cxWidth);

    auto text = [](const TQVXTaskLabel& label) {
        return TTaskDialogText{label.GetCaption(), label.GetIsHTML()};
    };
    d.MainInstruction = text(*m_mainInstruction);
    d.Content = text(*m_content);
    if (m_collapse->GetVisible())
        d.ExpandedInformation = text(*m_expandText);
    if (m_footerPanel->GetVisible())
        d.Footer = text(*m_footerText);
    if (m_verification->GetVisible())
        d.VerificationText = m_verification->GetCaption();
    d.CollapsedControlText = m_collapse->GetCollapsedText();
    d.ExpandedControlText = m_collapse->GetExpandedText();
    d.ExpandFooterArea = HasFlag(kFlagExpandFooterArea);
    d.Expanded = m_collapse->GetChecked();
    d.ProgressBar = HasFlag(kFlagProgress);
    d.MainIcon = m_mainIcon->GetVisible();
    d.FooterIcon = m_footerIcon->GetVisible();
    d.CommandLinks = UsesCommandLinks();
    d.CommandLinkIcons = !HasFlag(kFlagCommandLinksNoIcon);
    for (TWinControl* button : m_buttons) {
        if (auto* link = dynamic_cast<TQVXCommandLinkButton*>(button))
            d.Buttons.push_back(link->GetNote().empty()
                                    ? link->GetCaption()
                                    : link->GetCaption() + u"\n" + link->GetNote());
        else
            d.Buttons.push_back(button->GetCaption());
    }
    // Made right to left: read them left to right.
    for (auto it = m_commonButtons.rbegin(); it != m_commonButtons.rend(); ++it)
        d.CommonButtons.push_back((*it)->GetCaption());
    for (TRadioButton* radio : m_radioButtons)
        d.RadioButtons.push_back(radio->GetCaption());
    return d;
}

IQVXHTMLMeasurer& TQVXCustomTaskDialog::Measurer() {
    if (!m_measurer)
        m_measurer = std::make_unique<TQVXGdiMeasurer>();
    return *m_measurer;
}

void TQVXCustomTaskDialog::Layout() {
    m_geometry = LayoutTaskDialog(Describe(), Measurer());
    Place(m_geometry);
}

namespace {

// A rectangle of the dialog's client area in the client area of a strip on it.
TRect InStrip(const TRect& r, const TPanel& strip) {
    const TRect edges = strip.EdgeSizes();
    const int dx = strip.GetLeft() + edges.Left;
    const int dy = strip.GetTop() + edges.Top;
    return {r.Left - dx, r.Top - dy, r.Right - dx, r.Bottom - dy};
}

void SetRect(TControl& control, const TRect& r) {
    control.SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void PlaceLabel(TQVXTaskLabel& label, const TTaskDialogTextBox& box, const TRect& r,
                TFontDesc font) {
    // The label keeps its colour: the look is the theme's business, the size the layout's.
    font.Color = label.GetFont()->GetColor();
    label.Place(r, font, box.Lines, box.LineHeight);
}

} // namespace

void TQVXCustomTaskDialog::Place(const TTaskDialogGeometry& g) {
    // The form's own font is the one its buttons and check boxes measure with.
    if (!(GetFont()->GetDesc().SameFace(g.Fonts.Body))) {
        TFontDesc body = g.Fonts.Body;
        body.Color = GetFont()->GetColor();
        GetFont()->SetDesc(body);
    }
    SetClientWidth(g.Client.cx);
    SetClientHeight(g.Client.cy);
    SetPosition(poDesigned);
    if (!m_built) {
        SetBounds(g.Window.Left, g.Window.Top, GetWidth(), GetHeight());
    } else {
        // A page that grows stays where it is, as long as it stays on the work area.
        const TRect work = Describe().WorkArea;
        const int left =
            std::max<int>(work.Left, std::min<int>(GetLeft(), work.Right - GetWidth()));
        const int top = std::max<int>(work.Top, std::min<int>(GetTop(), work.Bottom - GetHeight()));
        SetBounds(left, top, GetWidth(), GetHeight());
    }

    if (m_mainIcon->GetVisible())
        SetRect(*m_mainIcon, g.MainIcon);
    PlaceLabel(*m_mainInstruction, g.MainInstruction, g.MainInstruction.Rect,
               g.Fonts.MainInstruction);
    PlaceLabel(*m_content, g.Content, g.Content.Rect, g.Fonts.Body);
    if (HasFlag(kFlagProgress))
        SetRect(*m_progressBar, g.ProgressBar);
    // The glyphs at the layout's size: the system's button would keep its own at any resolution.
    m_verification->SetGlyphSize(g.Glyph.Size, g.Glyph.CaptionLeft);
    for (TRadioButton* radio : m_radioButtons)
        radio->SetGlyphSize(g.Glyph.Size, g.Glyph.CaptionLeft);
    for (std::size_t i = 0; i < m_radioButtons.size() && i < g.RadioButtons.size(); ++i)
        SetRect(*m_radioButtons[i], g.RadioButtons[i].Rect);
    if (UsesCommandLinks()) {
        for (std::size_t i = 0; i < m_buttons.size() && i < g.CommandLinks.size(); ++i)
            SetRect(*m_buttons[i], g.CommandLinks[i]);
    } else {
        for (std::size_t i = 0; i < m_buttons.size() && i < g.PushButtons.size(); ++i)
            SetRect(*m_buttons[i], g.PushButtons[i].Rect);
    }
    // Common buttons are kept right to left; the geometry reads left to right.
    const std::size_t commons = std::min(m_commonButtons.size(), g.CommonButtons.size());
    for (std::size_t i = 0; i < commons; ++i)
        SetRect(*m_commonButtons[m_commonButtons.size() - 1 - i], g.CommonButtons[i].Rect);

    SetRect(*m_buttonPanel, g.ButtonStrip);
    if (m_collapse->GetVisible())
        SetRect(*m_collapse, InStrip(g.Expando, *m_buttonPanel));
    if (m_verification->GetVisible())
        SetRect(*m_verification, InStrip(g.Verification.Rect, *m_buttonPanel));

    if (m_footerPanel->GetVisible()) {
        SetRect(*m_footerPanel, g.FooterStrip);
        if (m_footerIcon->GetVisible())
            SetRect(*m_footerIcon, InStrip(g.FooterIcon, *m_footerPanel));
        PlaceLabel(*m_footerText, g.FooterText, InStrip(g.FooterText.Rect, *m_footerPanel),
                   g.Fonts.Body);
    }

    const bool expandedShown = g.ExpandedText.Shown();
    if (g.ExpandedTextInStrip) {
        SetRect(*m_expandedInfo, g.ExpandedStrip);
        m_expandedInfo->SetVisible(true);
        if (m_expandText->GetParent() != m_expandedInfo)
            m_expandText->SetParent(m_expandedInfo);
        PlaceLabel(*m_expandText, g.ExpandedText, InStrip(g.ExpandedText.Rect, *m_expandedInfo),
                   g.Fonts.Body);
    } else {
        m_expandedInfo->SetVisible(false);
        // The text stays with the strip in footer-area mode: its links come after the footer's.
        TWinControl* home = this;
        if (HasFlag(kFlagExpandFooterArea))
            home = m_expandedInfo;
        if (m_expandText->GetParent() != home)
            m_expandText->SetParent(home);
        if (expandedShown)
            PlaceLabel(*m_expandText, g.ExpandedText, g.ExpandedText.Rect, g.Fonts.Body);
    }
    m_expandText->SetVisible(expandedShown);
    PlaceTextNames();
    Invalidate();
}

void TQVXCustomTaskDialog::ChangeScale(int multiplier, int divisor) {
    TForm::ChangeScale(multiplier, divisor);
    // During a build (the window made on a monitor of another resolution) the build lays the
    // page out again at its end; before the first build there is nothing to lay out.
    if (m_building) {
        m_rescaled = true;
        return;
    }
    if (!m_built)
        return;
    // Icons at the new sizes, the texts measured again in the new fonts, everything placed.
    BuildMainIcon();
    BuildFooterIcon();
    Layout();
}

void TQVXCustomTaskDialog::WMDpiChanged(TMessage& message) {
    const TWMDpiChanged change(message);
    ScaleForPPI(change.Dpi);
    // The system's rectangle keeps the window under the mouse and on its monitor: its place is
    // taken; the size is the new layout's.
    if (const RECT* r = change.Suggested)
        SetBounds(r->left, r->top, GetWidth(), GetHeight());
    message.Result = 0;
}

// --- Buttons and results ------------------------------------------------------------------

void TQVXCustomTaskDialog::ButtonClick(TObject* sender) {
    auto* control = dynamic_cast<TControl*>(sender);
    if (!control)
        return;
    m_resultButton = static_cast<int>(control->GetTag());
    const int id = m_resultButton;
    if (HandleAllocated() && m_config.pfCallback) {
        const HRESULT answer = Notify(TDN_BUTTON_CLICKED, static_cast<WPARAM>(id), 0);
        if ((answer & 0xFF) != 0) {
            if (auto* button = dynamic_cast<TButton*>(control))
                button->SetModalResult(mrNone);
            else if (auto* link = dynamic_cast<TQVXCommandLinkButton*>(control))
                link->SetModalResult(-1);
            return;
        }
    }
    // 0 means "no result" to the modal loop: such a button cannot end the dialog.
    if (id != 0)
        SetModalResult(id);
}

void TQVXCustomTaskDialog::RadioButtonClick(TObject* sender) {
    auto* radio = dynamic_cast<TControl*>(sender);
    if (radio)
        Notify(TDN_RADIO_BUTTON_CLICKED, static_cast<WPARAM>(radio->GetTag()), 0);
}

void TQVXCustomTaskDialog::CancelDialog() {
    m_resultButton = kTaskDialogCancelId;
    if ((Notify(TDN_BUTTON_CLICKED, kTaskDialogCancelId, 0) & 0xFF) != 0)
        return;
    SetModalResult(kTaskDialogCancelId);
}

void TQVXCustomTaskDialog::ChooseDefaultButton() {
    // The record's default when it names any button of the page; else the first custom button
    // or command link; else the first common button in the order OK, Yes, No, Cancel, Retry,
    // Close (the last one made).
    TWinControl* chosen =
        m_config.nDefaultButton != 0 ? FindButton(m_config.nDefaultButton) : nullptr;
    if (!chosen && !m_buttons.empty())
        chosen = m_buttons.front();
    if (!chosen && !m_commonButtons.empty())
        chosen = m_commonButtons.back();
    m_defaultButton = chosen;
    for (TButton* button : m_commonButtons)
        button->SetDefault(button == chosen);
    for (TWinControl* button : m_buttons) {
        if (auto* push = dynamic_cast<TButton*>(button))
            push->SetDefault(button == chosen);
        else if (auto* link = dynamic_cast<TQVXCommandLinkButton*>(button); link && link == chosen)
            link->SetIsDefault(true);
    }
}

TWinControl* TQVXCustomTaskDialog::EnterTarget() const {
    // The focused push button or command link, else the default button.
    TWinControl* focused = FindControl(::GetFocus());
    TWinControl* target = m_defaultButton;
    if (focused && (std::find(m_buttons.begin(), m_buttons.end(), focused) != m_buttons.end() ||
                    std::find(m_commonButtons.begin(), m_commonButtons.end(), focused) !=
                        m_commonButtons.end()))
        target = focused;
    return target && target->CanFocus() ? target : nullptr;
}

void TQVXCustomTaskDialog::PressButton(TWinControl* button) {
    if (auto* push = dynamic_cast<TButton*>(button))
        push->Click();
    else if (auto* link = dynamic_cast<TQVXCommandLinkButton*>(button))
        link->Click();
}

void TQVXCustomTaskDialog::ShowKeyboardCues(WORD cues) {
    // As the dialog keys do for the keys they see: the keyboard is in use.
    if (HandleAllocated())
        ::SendMessageW(Handle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, cues), 0);
}

void TQVXCustomTaskDialog::PressEnter() {
    if (m_linkLabel)
        ActivateFocusedLink();
    else if (TWinControl* target = EnterTarget())
        PressButton(target);
}

void TQVXCustomTaskDialog::ActivateFocusedLink() {
    if (m_linkLabel)
        LinkClick(m_linkLabel, m_linkLabel->LinkTarget(m_link));
}

void TQVXCustomTaskDialog::ClearLinkFocus() {
    if (!m_linkLabel)
        return;
    TQVXTaskLabel* label = m_linkLabel;
    m_linkLabel = nullptr;
    m_link = -1;
    label->SelectLink(-1);
}

void TQVXCustomTaskDialog::FocusStop(const TTabStop& stop) {
    if (stop.Control) {
        ClearLinkFocus();
        stop.Control->SetFocus();
        return;
    }
    // A link of a text: the window itself keeps the focus and its text shows the link
    // selected; Enter and Space open it.
    if (m_linkLabel != stop.Label)
        ClearLinkFocus();
    m_linkLabel = stop.Label;
    m_link = stop.Link;
    stop.Label->SelectLink(stop.Link);
    SetActiveControl(nullptr);
    if (::GetFocus() != Handle())
        ::SetFocus(Handle());
}

std::vector<TQVXCustomTaskDialog::TTabStop> TQVXCustomTaskDialog::KeyboardStops() const {
    // The links of the texts above the controls, the controls, then the links of the texts
    // below the button strip.
    std::vector<TTabStop> stops;
    auto links = [&](TQVXTaskLabel* label) {
        for (const TControl* c = label; c; c = c->GetParent())
            if (!c->GetVisible())
                return;
        const int count = label->LinkCount();
        for (int i = 0; i < count; ++i)
            stops.push_back({nullptr, label, i});
    };
    links(m_mainInstruction);
    links(m_content);
    if (m_expandText->GetParent() == this)
        links(m_expandText);
    for (TWinControl* control : TabStops())
        stops.push_back({control, nullptr, -1});
    links(m_footerText);
    if (m_expandText->GetParent() != this)
        links(m_expandText);
    return stops;
}

void TQVXCustomTaskDialog::WMSetFocus(TMessage& message) {
    // With a link focused the window keeps the focus instead of passing it to a control.
    if (m_linkLabel)
        DefaultHandler(message);
    else
        TForm::WMSetFocus(message);
}

void TQVXCustomTaskDialog::WMKillFocus(TMessage& message) {
    DefaultHandler(message);
    ClearLinkFocus();
}

void TQVXCustomTaskDialog::WMGetDlgCode(TMessage& message) {
    // A focused link takes every key; the dialog keys would move the focus past it.
    if (m_linkLabel)
        message.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    else
        DefaultHandler(message);
}

int TQVXCustomTaskDialog::CheckedRadioButton() const {
    for (TRadioButton* radio : m_radioButtons) {
        if (radio->GetChecked())
            return static_cast<int>(radio->GetTag());
    }
    return 0;
}

bool TQVXCustomTaskDialog::VerificationChecked() const {
    return m_verification->GetChecked();
}

TWinControl* TQVXCustomTaskDialog::FindButton(int id) const {
    // Custom buttons take precedence over common buttons with the same identifier.
    for (TWinControl* button : m_buttons) {
        if (button->GetTag() == id)
            return button;
    }
    for (TButton* button : m_commonButtons) {
        if (button->GetTag() == id)
            return button;
    }
    return nullptr;
}

// --- Runtime ------------------------------------------------------------------------------

void TQVXCustomTaskDialog::CallbackTimerTick(TObject*) {
    if (!HandleAllocated() || !m_config.pfCallback)
        return;
    const std::uint32_t now = ::GetTickCount();
    const HRESULT answer = Notify(TDN_TIMER, static_cast<WPARAM>(now - m_timerCount), 0);
    if ((answer & 0xFF) != 0)
        m_timerCount = ::GetTickCount();
}

void TQVXCustomTaskDialog::LinkClick(TObject*, const String& href) {
    const String target = href;
    Notify(TDN_HYPERLINK_CLICKED, 0, reinterpret_cast<LPARAM>(AsWide(target)));
}

void TQVXCustomTaskDialog::CollapseClick(TObject*) {
    Layout();
}

void TQVXCustomTaskDialog::Paint(TCanvas& canvas) {
    TForm::Paint(canvas);
    // A one-pixel grey frame round the client area; the strips sit inside it.
    canvas.GetPen()->SetColor(m_colors.Frame);
    canvas.GetBrush()->SetColor(GetColor());
    canvas.Rectangle(GetClientRect());
}

// --- Colours --------------------------------------------------------------------------------

void TQVXCustomTaskDialog::SetColorScheme(const TTaskDialogColors& colors) {
    m_colors = colors;
    m_colorsGiven = true;
    ApplyColors();
}

void TQVXCustomTaskDialog::ApplyColors() {
    SetColor(m_colors.Window);
    GetFont()->SetColor(m_colors.WindowText);
    m_mainInstruction->GetFont()->SetColor(m_colors.MainInstruction);
    for (TPanel* strip : {m_buttonPanel, m_footerPanel, m_expandedInfo})
        StripColors(*strip, m_colors);
    for (TQVXTaskLabel* label : {m_mainInstruction, m_content, m_expandText, m_footerText})
        label->SetLinkColors(m_colors.Link, m_colors.SelectedLink, m_colors.SelectedLinkBackground);
    for (TWinControl* button : m_buttons)
        if (auto* link = dynamic_cast<TQVXCommandLinkButton*>(button))
            link->SetColors(m_colors.CommandLink);
    // The icons are drawn on their backgrounds.
    if (m_mainIconPicture)
        SetIconImage(*m_mainIcon, false, static_cast<ULONG_PTR>(m_mainIconPicture), true);
    if (m_footerIconPicture)
        SetIconImage(*m_footerIcon, false, static_cast<ULONG_PTR>(m_footerIconPicture), false);
    Invalidate();
}

void TQVXCustomTaskDialog::WMSystemColorsChanged(TMessage& message) {
    DefaultHandler(message);
    if (m_colorsGiven)
        return;
    const TTaskDialogColors colors = QVXResolveTaskDialogColors(QVXSystemTaskDialogColors());
    if (colors == m_colors)
        return;
    m_colors = colors;
    ApplyColors();
}

void TQVXCustomTaskDialog::KeyDown(WORD& key, TShiftState shift) {
    TForm::KeyDown(key, shift);
    // The window previews the keys of its controls and gets those sent to itself; the dialog
    // keys see only what is left.
    if (key == VK_MENU) {
        ShowKeyboardCues(UISF_HIDEFOCUS | UISF_HIDEACCEL);
        return;
    }
    if (shift.Contains(ssAlt))
        return;
    if (key == VK_TAB || key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT)
        ShowKeyboardCues(UISF_HIDEFOCUS);
    if (m_linkLabel && (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT)) {
        key = 0; // a link is no group
        return;
    }
    switch (key) {
    case VK_RETURN:
        // The focused link or button, else the default one; never an identifier of no button.
        key = 0;
        PressEnter();
        break;
    case VK_SPACE:
        if (m_linkLabel) {
            key = 0;
            ActivateFocusedLink();
        }
        break;
    case VK_ESCAPE:
        // A focused link takes every key: Escape goes on as the dialog keys send it.
        if (m_linkLabel) {
            key = 0;
            ::SendMessageW(Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(Handle(), IDCANCEL)));
        }
        break;
    case VK_TAB:
        if (!shift.Contains(ssCtrl) && MoveFocus(!shift.Contains(ssShift)))
            key = 0;
        break;
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
        if (MoveInGroup(key == VK_DOWN || key == VK_RIGHT, key == VK_UP || key == VK_DOWN))
            key = 0;
        break;
    default:
        break;
    }
}

void TQVXCustomTaskDialog::AssignWindowIDs() {
    // Every button's window identifier is its button identifier, as on the platform's dialog:
    // GetDlgItem(dialog, IDOK) and GetDlgItem(dialog, 101) find them.
    auto assign = [](TWinControl* control) {
        if (control->HandleAllocated())
            ::SetWindowLongPtrW(control->Handle(), GWLP_ID,
                                static_cast<LONG_PTR>(control->GetTag()));
    };
    for (TWinControl* control : m_buttons)
        assign(control);
    for (TWinControl* control : m_commonButtons)
        assign(control);
    for (TWinControl* control : m_radioButtons)
        assign(control);
}

void TQVXCustomTaskDialog::ApplyTabOrder() {
    // The windows' order is what the dialog keys follow for keys sent to the window itself,
    // and what keeps the buttons above their strip: the reading order of TabStops.
    int order = 0;
    for (TWinControl* control : TabStopsOf(/*all=*/true))
        if (control->GetParent() == this)
            control->SetTabOrder(order++);
    order = 0;
    for (TWinControl* control : TabStopsOf(true))
        if (control->GetParent() == m_buttonPanel)
            control->SetTabOrder(order++);
    // A group with nothing selected is entered at its first button.
    if (!m_radioButtons.empty() && CheckedRadioButton() == 0)
        m_radioButtons.front()->SetTabStop(true);
}

std::vector<TWinControl*> TQVXCustomTaskDialog::TabStops() const {
    return TabStopsOf(false);
}

std::vector<TWinControl*> TQVXCustomTaskDialog::TabStopsOf(bool all) const {
    // Reading order: the radio group (one stop, at its selected button or else its first),
    // the command links, the push buttons and the common buttons left to right, then the
    // expando button and the verification check box. With all, every radio button and every
    // control whether it can take the focus now or not.
    std::vector<TWinControl*> stops;
    auto add = [&](TWinControl* control) {
        if (control && (all || control->CanFocus()))
            stops.push_back(control);
    };
    if (all)
        stops.insert(stops.end(), m_radioButtons.begin(), m_radioButtons.end());
    TWinControl* radioStop = nullptr;
    for (TRadioButton* radio : m_radioButtons)
        if (!radioStop && radio->GetChecked() && radio->CanFocus())
            radioStop = radio;
    for (TRadioButton* radio : m_radioButtons)
        if (!radioStop && radio->CanFocus())
            radioStop = radio;
    if (!all)
        add(radioStop);
    for (TWinControl* button : m_buttons)
        add(button);
    for (auto it = m_commonButtons.rbegin(); it != m_commonButtons.rend(); ++it)
        add(*it);
    add(m_collapse);
    add(m_verification);
    return stops;
}

bool TQVXCustomTaskDialog::MoveFocus(bool forward) {
    const std::vector<TTabStop> stops = KeyboardStops();
    if (stops.empty())
        return false;
    TTabStop current{FindControl(::GetFocus()), nullptr, -1};
    if (m_linkLabel)
        current = {nullptr, m_linkLabel, m_link};
    // Any button of the radio group stands at the group's stop.
    if (current.Control && Contains(m_radioButtons, current.Control)) {
        for (const TTabStop& stop : stops)
            if (stop.Control && Contains(m_radioButtons, stop.Control))
                current = stop;
    }
    const auto at = std::find(stops.begin(), stops.end(), current);
    const std::size_t count = stops.size();
    std::size_t next = 0;
    if (at == stops.end())
        next = forward ? 0 : count - 1;
    else {
        const auto index = static_cast<std::size_t>(at - stops.begin());
        next = forward ? (index + 1) % count : (index + count - 1) % count;
    }
    FocusStop(stops[next]);
    return true;
}

bool TQVXCustomTaskDialog::MoveInGroup(bool forward, bool vertical) {
    TWinControl* focused = FindControl(::GetFocus());
    if (!focused)
        return false;
    // The radio buttons: the arrows move and select (a user's click, with its notification).
    // The command links: Up and Down move.
    std::vector<TWinControl*> group;
    if (Contains(m_radioButtons, focused))
        group.assign(m_radioButtons.begin(), m_radioButtons.end());
    else if (vertical && UsesCommandLinks() && Contains(m_buttons, focused))
        group = m_buttons;
    else
        return false;
    const std::size_t count = group.size();
    const auto index =
        static_cast<std::size_t>(std::find(group.begin(), group.end(), focused) - group.begin());
    for (std::size_t step = 1; step < count; ++step) {
        TWinControl* candidate =
            group[forward ? (index + step) % count : (index + count - step) % count];
        if (!candidate->CanFocus())
            continue;
        candidate->SetFocus();
        if (auto* radio = dynamic_cast<TRadioButton*>(candidate); radio && !radio->GetChecked())
            radio->SetChecked(true);
        return true;
    }
    return true;
}

void TQVXCustomTaskDialog::KeyUp(WORD& key, TShiftState shift) {
    TForm::KeyUp(key, shift);
    if (shift == TShiftState{ssCtrl} && (key == 'C' || key == VK_INSERT)) {
        CopyToClipboard();
        key = 0;
    }
}

String TQVXCustomTaskDialog::ClipboardText() const {
    TTaskDialogTextParts parts;
    parts.Caption = GetCaption();
    // The texts as shown, never their markup.
    parts.MainInstruction = m_mainInstruction->PlainText();
    parts.Content = m_content->PlainText();
    // Left to right: the push buttons in record order, then the common ones.
    if (!UsesCommandLinks()) {
        for (TWinControl* button : m_buttons) {
            if (button->GetVisible())
                parts.ButtonCaptions.push_back(button->GetCaption());
        }
    }
    for (auto it = m_commonButtons.rbegin(); it != m_commonButtons.rend(); ++it) {
        if ((*it)->GetVisible())
            parts.ButtonCaptions.push_back((*it)->GetCaption());
    }
    parts.ExpandedText = m_expandText->PlainText();
    parts.Footer = m_footerText->PlainText();
    return TaskDialogClipboardText(parts);
}

void TQVXCustomTaskDialog::CopyToClipboard() {
    const String text = ClipboardText();
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    TGlobalMemory memory(::GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory.Valid())
        RaiseLastOSError();
    if (void* target = ::GlobalLock(memory.Get())) {
        std::memcpy(target, AsWide(text), bytes);
        ::GlobalUnlock(memory.Get());
    }
    if (!::OpenClipboard(Handle()))
        RaiseLastOSError();
    ::EmptyClipboard();
    // The clipboard owns the memory once it took it.
    if (::SetClipboardData(CF_UNICODETEXT, memory.Get()))
        (void)memory.Detach();
    ::CloseClipboard();
}

// --- Control messages -----------------------------------------------------------------------

void TQVXCustomTaskDialog::TDMNavigatePage(TMessage& message) {
    // A record of another size is not read beyond its size field: the page stays as it is.
    if (message.LParam == 0 || reinterpret_cast<const TASKDIALOGCONFIG*>(message.LParam)->cbSize !=
                                   sizeof(TASKDIALOGCONFIG))
        return;
    SetConfig(*reinterpret_cast<const TASKDIALOGCONFIG*>(message.LParam));
    for (TWinControl* control : m_garbage)
        delete control;
    m_garbage.clear();
    // The replaced controls stay alive, hidden: a click handler of one of them may be what
    // asked for this navigation, and it is still running.
    for (TWinControl* control : m_buttons)
        m_garbage.push_back(control);
    for (TWinControl* control : m_radioButtons)
        m_garbage.push_back(control);
    for (TWinControl* control : m_commonButtons)
        m_garbage.push_back(control);
    // Out of sight and out of reach at once: nothing of the old page can be focused or found
    // by the dialog keys until the next navigation frees it.
    for (TWinControl* control : m_garbage) {
        control->SetVisible(false);
        control->SetEnabled(false);
        control->SetTabStop(false);
        // Its own unique identifier again: the new page's buttons take the button ones.
        if (control->HandleAllocated())
            ::SetWindowLongPtrW(control->Handle(), GWLP_ID, control->GetControlID());
    }
    m_defaultButton = nullptr;
    m_buttons.clear();
    m_radioButtons.clear();
    m_commonButtons.clear();
    BuildDialog();
    NotifyNavigated();
}

void TQVXCustomTaskDialog::TDMClickButton(TMessage& message) {
    if (TWinControl* button = FindButton(static_cast<int>(message.WParam)))
        PressButton(button);
}

void TQVXCustomTaskDialog::TDMSetProgressBarRange(TMessage& message) {
    const auto range = static_cast<DWORD>(message.LParam);
    message.Result = MAKELRESULT(m_progressBar->GetMin(), m_progressBar->GetMax());
    m_progressBar->SetRange(LOWORD(range), HIWORD(range));
}

void TQVXCustomTaskDialog::TDMSetProgressBarPos(TMessage& message) {
    message.Result = m_progressBar->GetPosition();
    m_progressBar->SetPosition(static_cast<int>(message.WParam));
}

void TQVXCustomTaskDialog::TDMSetElementText(TMessage& message) {
    const String text = Text(reinterpret_cast<PCWSTR>(message.LParam));
    switch (message.WParam) {
    case TDE_CONTENT:
        SetLabelText(*m_content, text);
        break;
    case TDE_EXPANDED_INFORMATION:
        SetLabelText(*m_expandText, text);
        break;
    case TDE_FOOTER:
        SetLabelText(*m_footerText, text);
        break;
    case TDE_MAIN_INSTRUCTION:
        SetLabelText(*m_mainInstruction, text);
        break;
    default:
        return;
    }
    Layout();
}

void TQVXCustomTaskDialog::TDMClickRadioButton(TMessage& message) {
    // As a user's click: the button is selected (the others of the group cleared) and the
    // notification goes out, also for the one already selected.
    for (TRadioButton* radio : m_radioButtons) {
        if (radio->GetTag() == static_cast<std::intptr_t>(message.WParam)) {
            if (radio->GetChecked())
                RadioButtonClick(radio);
            else
                radio->SetChecked(true); // notifies through its click
            return;
        }
    }
}

void TQVXCustomTaskDialog::TDMEnableButton(TMessage& message) {
    if (TWinControl* button = FindButton(static_cast<int>(message.WParam)))
        button->SetEnabled(message.LParam != 0);
}

void TQVXCustomTaskDialog::TDMEnableRadioButton(TMessage& message) {
    for (TRadioButton* radio : m_radioButtons) {
        if (radio->GetTag() == static_cast<std::intptr_t>(message.WParam)) {
            radio->SetEnabled(message.LParam != 0);
            return;
        }
    }
}

void TQVXCustomTaskDialog::TDMClickVerification(TMessage& message) {
    // As the platform's dialog does: wParam is the new state, lParam asks for the focus. The
    // check box has no click handler here, so nothing is sent.
    m_verification->SetChecked(message.WParam != 0);
    if (message.LParam != 0 && m_verification->CanFocus())
        m_verification->SetFocus();
}

void TQVXCustomTaskDialog::TDMSetElevationRequired(TMessage& message) {
    if (!UsesCommandLinks())
        return;
    for (TWinControl* button : m_buttons) {
        if (button->GetTag() == static_cast<std::intptr_t>(message.WParam)) {
            if (auto* link = dynamic_cast<TQVXCommandLinkButton*>(button))
                link->SetIsElevationButton(message.LParam != 0);
            return;
        }
    }
}

void TQVXCustomTaskDialog::TDMUpdateIcon(TMessage& message) {
    if (message.WParam == TDIE_ICON_MAIN) {
        m_config.hMainIcon = reinterpret_cast<HICON>(message.LParam);
        BuildMainIcon();
    } else if (message.WParam == TDIE_ICON_FOOTER) {
        m_config.hFooterIcon = reinterpret_cast<HICON>(message.LParam);
        BuildFooterIcon();
    } else {
        return;
    }
    // An icon that appears narrows the texts beside it: they wrap anew and move what lies below.
    Layout();
}

void TQVXCustomTaskDialog::TDMSetFlags(TMessage& message) {
    m_config.dwFlags = static_cast<DWORD>(message.LParam);
}

void TQVXCustomTaskDialog::WMClose(TMessage&) {
    // The close box (and Alt+F4) cancel as the platform's dialog does: the Cancel button's
    // identifier, through the button notification.
    if (HasFlag(kFlagAllowCancellation) || (EffectiveCommonButtons() & 8))
        CancelDialog();
}

void TQVXCustomTaskDialog::DMGetDefID(TMessage& message) {
    // What the dialog keys press for Enter.
    TWinControl* target = EnterTarget();
    message.Result =
        target && target->HandleAllocated()
            ? MAKELONG(static_cast<WORD>(::GetDlgCtrlID(target->Handle())), DC_HASDEFID)
            : 0;
}

void TQVXCustomTaskDialog::WMCommand(TMessage& message) {
    const TWMCommand command(message);
    // A click comes from the control with that identifier; the dialog keys send Enter's
    // default identifier (IDOK when there is none) and Escape's IDCANCEL with another window
    // or none.
    const bool fromControl = command.Ctl && ::GetDlgCtrlID(command.Ctl) == command.ItemID;
    if (command.NotifyCode == BN_CLICKED && !fromControl) {
        if (TWinControl* button = FindButton(command.ItemID); button && button->CanFocus()) {
            PressButton(button);
            return;
        }
        if (command.ItemID == IDOK) {
            PressEnter();
            return;
        }
        if (command.ItemID == IDCANCEL) {
            // Escape without a Cancel button: allowed cancellation ends the dialog with 2.
            if (HasFlag(kFlagAllowCancellation))
                CancelDialog();
            return;
        }
    }
    TForm::WMCommand(message);
}

} // namespace qvx
