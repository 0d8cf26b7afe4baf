// The theme services through their public operations: the mode rule against the application's
// settings and the renderer, registration and selection of renderers, every query and drawing
// call in the three modes, the hidden window, and the controller and renderer bases.
#include <themes/QVXThemes.h>

#include <platform/controls/Application.h>
#include <platform/graphics/StyleServices.h>

#include "platform_win/DrawingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace qvx;
using test::MakeBitmap;

namespace {

// Converts to UTF-8 so the recorded calls can be compared with plain std::string literals.
std::string Narrow(StringView text) {
    return ToUtf8(text);
}

// A renderer that answers fixed values and writes down every call with its arguments.
class TRecordingRenderer final : public TQVXThemeRenderer {
public:
    // Enabled defaults to true, so registering a fresh recorder gives an enabled renderer that
    // ttmNative can use.
    explicit TRecordingRenderer(String name, bool enabled = true)
        : Name(std::move(name)), Enabled(enabled) {}

    // Returned as the renderer name, which the services list and match on; third reuses "First" to
    // check duplicate names.
    String Name;
    bool Enabled;
    // Every boolean query, activation and drawing call returns this value, so a test can set it to
    // false and check that the services pass the failure through unchanged.
    bool Answer = true;
    // Mutable so the const overrides can record through Log as well.
    mutable std::vector<std::string> Calls;

    void Log(std::string call) const { Calls.push_back(std::move(call)); }
    // Looks for an exact entry anywhere in the log, ignoring order, for tests that only need to
    // know a call happened.
    bool Called(const std::string& call) const {
        return std::find(Calls.begin(), Calls.end(), call) != Calls.end();
    }

    bool GetEnabled() const override { return Enabled; }
    // std::to_string turns the bool into "1" or "0", so the controller test looks for "SetEnabled
    // 1".
    void SetEnabled(bool enabled) override {
        Enabled = enabled;
        Log("SetEnabled " + std::to_string(enabled));
    }
    String GetActiveThemeName() const override { return u"active"; }
    String GetActiveColorSchemeName() const override { return u"scheme"; }
    String GetThemeRendererName() const override { return Name; }
    bool ActivateColorScheme(const String& scheme, bool apply) override {
        Log("ActivateColorScheme " + Narrow(scheme) + " " + std::to_string(apply));
        return Answer;
    }
    bool ActivateTheme(const String& file, const String& scheme) override {
        Log("ActivateTheme " + Narrow(file) + " " + Narrow(scheme));
        return Answer;
    }
    bool ActivateDefaultTheme(const String& scheme, bool apply) override {
        // The scheme is quoted so that an empty one still shows, as "ActivateDefaultTheme '' 1"
        // after registration.
        Log("ActivateDefaultTheme '" + Narrow(scheme) + "' " + std::to_string(apply));
        return Answer;
    }
    void DeactivateTheme() override { Log("DeactivateTheme"); }
    // Logs only the element and answers {1, 2, 3, 4}, a rectangle the services would not work out
    // for themselves, so the native test can tell that the result came from here.
    TRect ContentRect(HDC, const TThemedElementDetails& d, const TRect&) override {
        Log("ContentRect " + std::to_string(d.Element));
        return {1, 2, 3, 4};
    }
    bool GetThemeBackgroundExtent(HDC, TThemedElement e, int p, int s, const TRect&,
                                  TRect& extent) override {
        Log("GetThemeBackgroundExtent " + Args(e, p, s));
        extent = {5, 6, 7, 8};
        return Answer;
    }
    TColor GetThemeColor(TThemedElement e, int p, int s, int prop) override {
        Log("GetThemeColor " + Args(e, p, s) + " " + std::to_string(prop));
        return clTeal;
    }
    // Leaves the font alone and reports Answer; only the arguments are checked.
    bool GetThemeFont(HDC, TThemedElement e, int p, int s, int prop, LOGFONTW&) override {
        Log("GetThemeFont " + Args(e, p, s) + " " + std::to_string(prop));
        return Answer;
    }
    bool GetThemePartSize(HDC, TThemedElement e, int p, int s, TSize& size) override {
        Log("GetThemePartSize " + Args(e, p, s));
        // {9, 10} is the size both part-size calls in native mode expect to get back.
        size = {9, 10};
        return Answer;
    }
    TColor GetThemeSysColor(TThemedElement e, int id) override {
        // Logs the element and then the id; the native test's entry "31 31" is the teWindow
        // element followed by id 31.
        Log("GetThemeSysColor " + std::to_string(e) + " " + std::to_string(id));
        return clOlive;
    }
    int GetThemeSysSize(TThemedElement e, int id) override {
        Log("GetThemeSysSize " + std::to_string(e) + " " + std::to_string(id));
        return 77;
    }
    bool GetThemeTextExtent(HDC, TThemedElement e, int p, int s, StringView text, int count,
                            DWORD flags, const TRect*, TRect&) override {
        // The clip and result rectangles are not logged; the test checks the text, the count (-1
        // stays -1) and the flags.
        Log("GetThemeTextExtent " + Args(e, p, s) + " " + Narrow(text) + " " +
            std::to_string(count) + " " + std::to_string(flags));
        return Answer;
    }
// Defines both DrawElement overloads for one detail enumeration. The clipped one adds " clip" only
// when a clip rectangle is passed. The native test expects only "clipped" entries, so the services
// route even the calls without a clip to the four-argument overload.
#define QVX_RECORD_DRAW_ELEMENT(Enumeration)                                                       \
    void DrawElement(HDC, Enumeration detail, TRect&) override {                                   \
        Log("DrawElement " #Enumeration " " + std::to_string(detail));                             \
    }                                                                                              \
    void DrawElement(HDC, Enumeration detail, TRect&, const TRect* clip) override {                \
        Log("DrawElement clipped " #Enumeration " " + std::to_string(detail) +                     \
            (clip ? " clip" : ""));                                                                \
    }
    // Expands the recording pair once for each enumeration named by
    // QVX_THEMED_DETAIL_ENUMERATIONS, so every typed DrawElement overload is overridden.
    QVX_THEMED_DETAIL_ENUMERATIONS(QVX_RECORD_DRAW_ELEMENT)
#undef QVX_RECORD_DRAW_ELEMENT
    void DrawElement(HDC, const TThemedElementDetails& d, TRect&, const TRect*) override {
        // The details overload records element/part/state, e.g. teEdit, 1, 2 as "4/1/2".
        Log("DrawElement details " + Args(d.Element, d.Part, d.State));
    }
    void DrawThemeParentBackground(HWND, HDC, const TRect*) override {
        Log("DrawThemeParentBackground");
    }
    bool DrawThemeEdge(HDC, TThemedElement e, int p, int s, TRect&, UINT edge, UINT flags,
                       TRect*) override {
        // EDGE_RAISED and BF_RECT are logged as 5 and 15, their Win32 values.
        Log("DrawThemeEdge " + Args(e, p, s) + " " + std::to_string(edge) + " " +
            std::to_string(flags));
        return Answer;
    }
    bool DrawThemeText(HDC, TThemedElement e, int p, int s, StringView text, int count, DWORD,
                       DWORD, TRect&) override {
        // Only the text and count are logged; the format flags are dropped.
        Log("DrawThemeText " + Args(e, p, s) + " " + Narrow(text) + " " + std::to_string(count));
        return Answer;
    }

private:
    // Joins element, part and state with slashes so that one string pins down all three.
    static std::string Args(int e, int p, int s) {
        return std::to_string(e) + "/" + std::to_string(p) + "/" + std::to_string(s);
    }
};

// The platform's answers for the application's UseXPThemes, scripted; forms are not told.
class TScriptedEnvironment final : public IQVXThemeEnvironment {
public:
    // Read through ThemesInUse; tests flip it to turn the application's UseXPThemes off without
    // touching the real style.
    bool InUse = true;
    // Counts NotifyForms calls; the hidden-window test expects one per honoured WM_THEMECHANGED
    // and none when it is ignored.
    int FormNotifications = 0;
    bool StylesAvailable() override { return true; }
    bool ThemeActive() override { return true; }
    bool ThemesInUse() override { return InUse; }
    void SetAppProperties(unsigned) override {}
    void ApplicationThemeChanged() override {}
    void NotifyForms(bool) override { ++FormNotifications; }
};

// The services are process-wide: each test leaves them as it found them.
class ThemeServices : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted environment has to be in place before any test asks about UseXPThemes, or
        // the real platform answer would be used.
        QVXApplication().SetThemeEnvironment(&environment);
        // Each theme change must come from the services themselves; the counter lets tests check
        // how many changes an operation applied.
        services.OnThemeChange = [this](TObject* sender) {
            EXPECT_EQ(sender, &services);
            ++themeChanges;
        };
    }
    void TearDown() override {
        // Unregisters all three even if a test registered none, so that no pointer to these
        // fixture members outlives the test in the shared services.
        for (TRecordingRenderer* renderer : {&first, &second, &third})
            services.UnregisterThemeRenderer(renderer);
        // Restores the defaults the first test expects: substitution on, UseXPThemes on, and no
        // handler.
        services.SetSubstToolBarToButton(true);
        services.OnThemeChange = nullptr;
        environment.InUse = true;
        // Set back while the scripted environment, now answering true again, is still installed;
        // only after that is it detached.
        QVXApplication().SetUseXPThemes(true);
        QVXApplication().SetThemeEnvironment(nullptr);
    }

    // A reference to the single process-wide instance, so state left here would carry into later
    // tests.
    TQVXThemeServices& services = QVXThemeServices();
    TScriptedEnvironment environment;
    int themeChanges = 0;
    TRecordingRenderer first{u"First"};
    TRecordingRenderer second{u"Second"};
    // Shares its name with first so that registration and selection with duplicate names can be
    // checked.
    TRecordingRenderer third{u"First"};
};

// Counts the pixels that differ from white; 0 means no call drew on a canvas that started white.
int NotWhite(const TBitmap& bitmap) {
    const std::vector<TColor> pixels = bitmap.Pixels();
    return static_cast<int>(
        std::count_if(pixels.begin(), pixels.end(), [](TColor c) { return c != clWhite; }));
}

} // namespace

TEST_F(ThemeServices, OneInstanceWithAHiddenWindowOnThisThread) {
    EXPECT_EQ(&QVXThemeServices(), &services);
    // The services own a hidden top-level window made on the calling thread; it receives the
    // platform's theme messages.
    HWND window = services.GetHandle();
    ASSERT_TRUE(::IsWindow(window));
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(::GetAncestor(window, GA_PARENT), ::GetDesktopWindow()) << "top level";
    EXPECT_EQ(::GetWindowThreadProcessId(window, nullptr), ::GetCurrentThreadId());
    // Substitution starts on and no system theme change is in progress.
    EXPECT_TRUE(services.GetSubstToolBarToButton());
    EXPECT_FALSE(services.GetSystemThemeIsChanging());
}

TEST_F(ThemeServices, UseThemeTableOverSettingsAndRenderers) {
    // Whether the renderer is absent, registered while disabled, or registered while enabled.
    enum TRenderer { None, Disabled, Enabled };
    struct {
        TQVXThemeMode requested;
        bool useXPThemes;
        TRenderer renderer;
        TQVXThemeMode used;
    } rows[] = {
        {ttmNone, true, Enabled, ttmNone},         {ttmNone, false, None, ttmNone},
        {ttmPlatform, true, None, ttmPlatform},    {ttmPlatform, false, None, ttmNone},
        {ttmPlatform, true, Enabled, ttmPlatform}, {ttmPlatform, false, Enabled, ttmNone},
        {ttmNative, true, None, ttmPlatform},      {ttmNative, false, None, ttmNone},
        {ttmNative, true, Disabled, ttmPlatform},  {ttmNative, false, Disabled, ttmNone},
        {ttmNative, true, Enabled, ttmNative},     {ttmNative, false, Enabled, ttmNative},
    };
    // Each row starts with first unregistered and registers it again only when the row wants a
    // renderer. The rules the rows pin down: ttmNone stays ttmNone; ttmPlatform gives ttmPlatform
    // only with UseXPThemes on; ttmNative gives ttmNative when an enabled renderer is current,
    // even with UseXPThemes off, and otherwise falls back as ttmPlatform does.
    for (const auto& row : rows) {
        services.UnregisterThemeRenderer(&first);
        environment.InUse = row.useXPThemes;
        if (row.renderer != None) {
            first.Enabled = row.renderer == Enabled;
            services.RegisterThemeRenderer(&first);
        }
        EXPECT_EQ(services.UseTheme(row.requested), row.used)
            << "mode " << int(row.requested) << " xp " << row.useXPThemes << " renderer "
            << row.renderer;
    }
}

TEST_F(ThemeServices, ThemesEnabledTable) {
    // The platform snapshot was taken with the test prefix's style on.
    for (bool xp : {true, false}) {
        // ThemesEnabled reads a platform snapshot, not UseXPThemes, so flipping InUse leaves both
        // answers unchanged.
        environment.InUse = xp;
        EXPECT_TRUE(services.ThemesEnabled(ttmNone));
        EXPECT_TRUE(services.ThemesEnabled(ttmPlatform)) << "UseXPThemes is not looked at";
        EXPECT_FALSE(services.ThemesEnabled(ttmNative)) << "no renderer";
    }
    first.Enabled = false;
    // Registered while disabled, the renderer makes native themes count as off.
    services.RegisterThemeRenderer(&first);
    EXPECT_FALSE(services.ThemesEnabled(ttmNative));
    // Enabling it after registration turns them on, so the renderer's state is read at each call,
    // not copied when it is registered.
    first.Enabled = true;
    EXPECT_TRUE(services.ThemesEnabled(ttmNative));
}

TEST_F(ThemeServices, TheFirstRegisteredRendererBecomesCurrent) {
    services.RegisterThemeRenderer(&first);
    EXPECT_EQ(services.GetCurrentRenderer(), &first);
    // Becoming current activates the renderer's default theme with an empty scheme and apply set,
    // and applies one theme change.
    EXPECT_EQ(first.Calls, (std::vector<std::string>{"ActivateDefaultTheme '' 1"}));
    EXPECT_EQ(themeChanges, 1);
    // A renderer registered while another is current is only added to the list, with no activation
    // and no change.
    services.RegisterThemeRenderer(&second);
    EXPECT_EQ(services.GetCurrentRenderer(), &first) << "the second is only listed";
    EXPECT_TRUE(second.Calls.empty());
    services.RegisterThemeRenderer(&third); // a name listed already is listed again
    // A null renderer is ignored; the count stays at three.
    services.RegisterThemeRenderer(nullptr);
    // The list keeps names in registration order, each with its renderer as the attached object.
    const TStringList& list = services.GetAvailableRenderers();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[0], u"First");
    EXPECT_EQ(list[1], u"Second");
    EXPECT_EQ(list[2], u"First");
    EXPECT_EQ(list.GetObject(1), &second);
    EXPECT_EQ(themeChanges, 1);
}

TEST_F(ThemeServices, SelectionByNameAndIndex) {
    services.RegisterThemeRenderer(&first);
    services.RegisterThemeRenderer(&second);
    services.RegisterThemeRenderer(&third);
    // Cleared so that only the calls and changes caused by selection are counted.
    first.Calls.clear();
    themeChanges = 0;
    // Selecting a renderer activates its default theme, just as the first registration does.
    services.SelectThemeRenderer(u"sECOND");
    EXPECT_EQ(services.GetCurrentRenderer(), &second) << "names compare case-insensitively";
    EXPECT_EQ(second.Calls, (std::vector<std::string>{"ActivateDefaultTheme '' 1"}));
    EXPECT_EQ(themeChanges, 1);
    // Lookup by name stops at the first match in list order, so first wins over third.
    services.SelectThemeRenderer(u"First");
    EXPECT_EQ(services.GetCurrentRenderer(), &first) << "the first of two with the name";
    // An index selects by list position; 2 is third, the third one registered.
    services.SelectThemeRenderer(2);
    EXPECT_EQ(services.GetCurrentRenderer(), &third);
    EXPECT_EQ(themeChanges, 3);
    // Out-of-range indexes, unknown names and the empty name are all ignored without a change.
    for (int index : {-1, 3, 100})
        services.SelectThemeRenderer(index);
    services.SelectThemeRenderer(u"Unknown");
    services.SelectThemeRenderer(u"");
    EXPECT_EQ(services.GetCurrentRenderer(), &third);
    EXPECT_EQ(themeChanges, 3) << "ignored selections change nothing";
}

TEST_F(ThemeServices, UnregisteringTheCurrentRendererLeavesNone) {
    services.RegisterThemeRenderer(&first);
    services.RegisterThemeRenderer(&second);
    themeChanges = 0;
    // Removing a renderer that is not current only shortens the list.
    services.UnregisterThemeRenderer(&second);
    EXPECT_EQ(services.GetAvailableRenderers().Count(), 1);
    EXPECT_EQ(themeChanges, 0);
    // Removing the current one leaves no renderer and applies a change; native mode then falls
    // back to ttmPlatform because InUse is true.
    services.UnregisterThemeRenderer(&first);
    EXPECT_EQ(services.GetCurrentRenderer(), nullptr);
    EXPECT_EQ(themeChanges, 1);
    EXPECT_EQ(services.UseTheme(ttmNative), ttmPlatform);
}

TEST_F(ThemeServices, ThemeOperationsGoToTheCurrentRenderer) {
    // With no current renderer the activations answer false and deactivating does nothing.
    EXPECT_FALSE(services.ActivateColorScheme(u"Blue"));
    EXPECT_FALSE(services.ActivateTheme(u"a.theme", u"Blue"));
    services.DeactivateTheme();
    EXPECT_EQ(themeChanges, 0) << "without a renderer nothing happens";
    services.RegisterThemeRenderer(&first);
    first.Calls.clear();
    themeChanges = 0;
    // ActivateColorScheme takes only a name, and the services always pass apply as true (the " 1"
    // in the log).
    EXPECT_TRUE(services.ActivateColorScheme(u"Blue"));
    EXPECT_TRUE(services.ActivateTheme(u"a.theme", u"Green"));
    first.Answer = false;
    // The renderer's false answer is returned unchanged.
    EXPECT_FALSE(services.ActivateColorScheme(u"Red"));
    services.DeactivateTheme();
    EXPECT_EQ(first.Calls,
              (std::vector<std::string>{"ActivateColorScheme Blue 1", "ActivateTheme a.theme Green",
                                        "ActivateColorScheme Red 1", "DeactivateTheme"}));
    // Only DeactivateTheme applied a change; the activations reported their result without
    // applying one.
    EXPECT_EQ(themeChanges, 1) << "deactivating applies the change";
}

TEST_F(ThemeServices, NativeModeRoutesEveryCallToTheRenderer) {
    services.RegisterThemeRenderer(&first);
    first.Calls.clear();
    // A white bitmap supplies a real device context, and it stays white only if nothing but the
    // recorder handles the calls.
    auto bitmap = MakeBitmap(10, 10, clWhite);
    HDC dc = bitmap->GetCanvas().GetHandle();
    const TRect r{0, 0, 10, 10};
    LOGFONTW font{};
    TSize size;
    TRect extent;
    // teEdit appears as element 4 in the log.
    const TThemedElementDetails details{teEdit, 1, 2};
    EXPECT_EQ(services.GetThemeColor(ttmNative, teButton, 1, 2, 3803), clTeal);
    EXPECT_EQ(services.GetThemeColor(ttmNative, details, 3801), clTeal);
    EXPECT_EQ(services.GetThemeSysColor(ttmNative, teButton, 5), clOlive);
    EXPECT_TRUE(services.GetThemeFont(ttmNative, dc, teButton, 1, 1, 210, font));
    EXPECT_TRUE(services.GetThemeTextExtent(ttmNative, dc, details, u"abc", -1, 4, &r, extent));
    EXPECT_TRUE(services.GetThemeBackgroundExtent(ttmNative, dc, details, r, extent));
    EXPECT_EQ(extent, (TRect{5, 6, 7, 8}));
    EXPECT_TRUE(services.GetThemePartSize(ttmNative, dc, details, size));
    // GetThemePartSizeNew reaches the same renderer call as GetThemePartSize, logged here for
    // teHeader as 7/1/1.
    EXPECT_TRUE(services.GetThemePartSizeNew(ttmNative, dc, teHeader, 1, 1, size));
    EXPECT_EQ(size, (TSize{9, 10}));
    EXPECT_EQ(services.GetThemeSysSize(ttmNative, teWindow, 31), 77);
    EXPECT_EQ(services.ContentRect(ttmNative, dc, details, r), (TRect{1, 2, 3, 4}));
    services.DrawThemeParentBackground(ttmNative, nullptr, dc, &r);
    services.DrawElement(ttmNative, dc, tbPushButtonHot, r);
    // The only draw given a clip rectangle, hence the single " clip" entry.
    services.DrawElement(ttmNative, dc, tpChunk, r, &r);
    services.DrawElement(ttmNative, dc, ttvGlyphOpened, r);
    services.DrawElement(ttmNative, dc, details, r);
    EXPECT_TRUE(
        services.DrawThemeEdge(ttmNative, dc, teButton, 1, 1, r, EDGE_RAISED, BF_RECT, nullptr));
    services.DrawThemeText(ttmNative, dc, details, u"text", 2, 0, 0, r);
    // The log shows the call order and that arguments pass through as given: for the typed
    // DrawElement calls only the detail's own value is passed on, and the details overload keeps
    // element, part and state.
    EXPECT_EQ(first.Calls, (std::vector<std::string>{
                               "GetThemeColor 0/1/2 3803",
                               "GetThemeColor 4/1/2 3801",
                               "GetThemeSysColor 0 5",
                               "GetThemeFont 0/1/1 210",
                               "GetThemeTextExtent 4/1/2 abc -1 4",
                               "GetThemeBackgroundExtent 4/1/2",
                               "GetThemePartSize 4/1/2",
                               "GetThemePartSize 7/1/1",
                               "GetThemeSysSize 31 31",
                               "ContentRect 4",
                               "DrawThemeParentBackground",
                               "DrawElement clipped TThemedButton 3",
                               "DrawElement clipped TThemedProgress 4 clip",
                               "DrawElement clipped TThemedTreeview 9",
                               "DrawElement details 4/1/2",
                               "DrawThemeEdge 0/1/1 5 15",
                               "DrawThemeText 4/1/2 text 2",
                           }));
    // The services drew nothing themselves in native mode; every call went to the renderer, which
    // draws nothing.
    EXPECT_EQ(NotWhite(*bitmap), 0);
}

TEST_F(ThemeServices, WithoutThemingEveryCallAnswersTheUnthemedValue) {
    for (bool asked : {true, false}) {
        // ttmNone asked for, or ttmPlatform asked for while UseXPThemes is off.
        environment.InUse = asked;
        // Both routes must resolve to ttmNone, which the assert checks before any calls are made.
        const TQVXThemeMode theme = asked ? ttmNone : ttmPlatform;
        ASSERT_EQ(services.UseTheme(theme), ttmNone);
        auto bitmap = MakeBitmap(40, 20, clWhite);
        HDC dc = bitmap->GetCanvas().GetHandle();
        const TRect r{0, 0, 40, 20};
        LOGFONTW font{};
        // Preset values that a call leaves alone only if it wrote nothing.
        TSize size{3, 4};
        TRect extent{1, 1, 1, 1};
        const TThemedElementDetails details = GetElementDetails(tbPushButtonNormal);
        // Unthemed colour queries answer clNone, and the boolean queries answer false.
        EXPECT_EQ(services.GetThemeColor(theme, details, 3803), clNone);
        EXPECT_EQ(services.GetThemeSysColor(theme, teButton, 5), clNone);
        EXPECT_FALSE(services.GetThemeFont(theme, dc, teButton, 1, 1, 210, font));
        EXPECT_FALSE(services.GetThemeTextExtent(theme, dc, details, u"x", -1, 0, &r, extent));
        EXPECT_FALSE(services.GetThemeBackgroundExtent(theme, dc, details, r, extent));
        EXPECT_FALSE(services.GetThemePartSize(theme, dc, details, size));
        EXPECT_FALSE(services.GetThemePartSizeNew(theme, dc, details, size));
        EXPECT_EQ(size, (TSize{3, 4}));
        EXPECT_EQ(extent, (TRect{1, 1, 1, 1}));
        EXPECT_EQ(services.GetThemeSysSize(theme, teWindow, 31), 0);
        // ContentRect returns the bounds unchanged, here {2, 3, 30, 15}.
        EXPECT_EQ(services.ContentRect(theme, dc, details, {2, 3, 30, 15}), (TRect{2, 3, 30, 15}));
        EXPECT_FALSE(
            services.DrawThemeEdge(theme, dc, teButton, 1, 1, r, EDGE_RAISED, BF_RECT, nullptr));
        services.DrawElement(theme, dc, tbPushButtonNormal, r);
        services.DrawElement(theme, dc, tpBar, r);
        services.DrawElement(theme, dc, details, r);
        services.DrawThemeText(theme, dc, details, u"Text", -1, DT_SINGLELINE, 0, r);
        services.DrawThemeParentBackground(theme, nullptr, dc, &r);
        // Neither typed nor details drawing, text nor parent background draw anything unthemed.
        EXPECT_EQ(NotWhite(*bitmap), 0) << "the canvas is left untouched";
    }
}

TEST_F(ThemeServices, PlatformModeDrawsButtonsAndProgressBarsThemed) {
    // The unary + turns each captureless lambda into a plain function pointer, so the braced list
    // deduces one element type for the range loop.
    for (auto draw :
         {+[](HDC dc, const TRect&r) {
              QVXThemeServices().DrawElement(ttmPlatform, dc, tbPushButtonNormal, r);
          },
          +[](HDC dc, const TRect&r) { QVXThemeServices().DrawElement(ttmPlatform, dc, tpBar, r); },
          +[](HDC dc, const TRect&r) {
              QVXThemeServices().DrawElement(ttmPlatform, dc, tbCheckBoxCheckedHot, r);
          }}) {
        auto themed = MakeBitmap(40, 20, clWhite);
        // Each element drawn in platform mode must change at least one pixel of the white canvas.
        draw(themed->GetCanvas().GetHandle(), {0, 0, 40, 20});
        EXPECT_GT(NotWhite(*themed), 0);
    }
    auto plain = MakeBitmap(40, 20, clWhite);
    // The same elements in ttmNone draw nothing, so the pixels above come from theming.
    services.DrawElement(ttmNone, plain->GetCanvas().GetHandle(), tbPushButtonNormal,
                         {0, 0, 40, 20});
    services.DrawElement(ttmNone, plain->GetCanvas().GetHandle(), tpBar, {0, 0, 40, 20});
    EXPECT_EQ(NotWhite(*plain), 0);
}

TEST_F(ThemeServices, PlatformModeQueries) {
    auto bitmap = MakeBitmap(80, 30, clWhite);
    HDC dc = bitmap->GetCanvas().GetHandle();
    const TThemedElementDetails button = GetElementDetails(tbPushButtonNormal);
    EXPECT_NE(services.GetThemeColor(ttmPlatform, button, 3803), clNone); // text colour
    EXPECT_EQ(services.GetThemeColor(ttmPlatform, button, 3800), clNone)
        << "3800 counts as element colour 255, which does not exist";
    // COLOR_WINDOW is answered with the style's scEdit colour, while COLOR_BTNFACE comes back as
    // clBtnFace.
    EXPECT_EQ(services.GetThemeSysColor(ttmPlatform, teButton, COLOR_WINDOW),
              StyleServices().GetStyleColor(scEdit));
    EXPECT_EQ(services.GetThemeSysColor(ttmPlatform, teButton, COLOR_BTNFACE), clBtnFace);
    TSize size;
    EXPECT_TRUE(services.GetThemePartSize(ttmPlatform, dc,
                                          GetElementDetails(tbCheckBoxCheckedNormal), size));
    EXPECT_GT(size.cx, 0);
    TSize sizeNew;
    // The newer part-size call must agree with the older one for the same element.
    EXPECT_TRUE(services.GetThemePartSizeNew(ttmPlatform, dc,
                                             GetElementDetails(tbCheckBoxCheckedNormal), sizeNew));
    EXPECT_EQ(sizeNew, size);
    const TRect bounds{0, 0, 80, 30};
    // The content rectangle lies within the 80-pixel-wide bounds it was taken from.
    const TRect content = services.ContentRect(ttmPlatform, dc, button, bounds);
    EXPECT_GE(content.Left, 0);
    EXPECT_LE(content.Right, 80);
    TRect extent;
    EXPECT_TRUE(services.GetThemeBackgroundExtent(ttmPlatform, dc, button, content, extent));
    // A count of 4 measures only the first four characters.
    EXPECT_TRUE(services.GetThemeTextExtent(ttmPlatform, dc, button, u"Wide text", 4, DT_SINGLELINE,
                                            nullptr, extent));
    TRect whole;
    // A count of 500, past the nine-character text, measures the whole text, so the result is
    // wider than the four-character extent.
    EXPECT_TRUE(services.GetThemeTextExtent(ttmPlatform, dc, button, u"Wide text", 500,
                                            DT_SINGLELINE, nullptr, whole));
    EXPECT_GT(whole.Width(), extent.Width()) << "a count beyond the text means all of it";
    EXPECT_GT(services.GetThemeSysSize(ttmPlatform, teWindow, SM_CXVSCROLL), 0);
    TRect inner;
    // With BF_ADJUST the inner rectangle is shrunk past the edge, so it ends up narrower than 20;
    // the edge itself marks the bitmap.
    EXPECT_TRUE(services.DrawThemeEdge(ttmPlatform, dc, teButton, 1, 1, {0, 0, 20, 20}, EDGE_SUNKEN,
                                       BF_RECT | BF_ADJUST, &inner));
    EXPECT_LT(inner.Width(), 20);
    EXPECT_GT(NotWhite(*bitmap), 0);
    auto text = MakeBitmap(80, 30, clWhite);
    // Text is drawn on a separate bitmap so that its pixels are not confused with the edge's.
    services.DrawThemeText(ttmPlatform, text->GetCanvas().GetHandle(), button, u"Text", -1,
                           DT_SINGLELINE, 0, bounds);
    EXPECT_GT(NotWhite(*text), 0);
}

TEST_F(ThemeServices, DisabledToolBarTextIsDrawnWithTheButtonElement) {
    services.RegisterThemeRenderer(&first);
    first.Calls.clear();
    auto bitmap = MakeBitmap(4, 4, clWhite);
    HDC dc = bitmap->GetCanvas().GetHandle();
    const TRect r{0, 0, 4, 4};
    // With substitution on, toolbar part 1 in state 4 is drawn as the button element (logged
    // 0/1/4); state 3 and part 2 keep teToolBar, logged as 26.
    services.DrawThemeText(ttmNative, dc, {teToolBar, 1, 4}, u"x", -1, 0, 0, r);
    services.DrawThemeText(ttmNative, dc, {teToolBar, 1, 3}, u"x", -1, 0, 0, r);
    services.DrawThemeText(ttmNative, dc, {teToolBar, 2, 4}, u"x", -1, 0, 0, r);
    themeChanges = 0;
    // The second identical call changes nothing, so only one theme change is applied.
    services.SetSubstToolBarToButton(false);
    services.SetSubstToolBarToButton(false);
    EXPECT_EQ(themeChanges, 1) << "a change applies once";
    // With substitution off the same call keeps teToolBar (26/1/4).
    services.DrawThemeText(ttmNative, dc, {teToolBar, 1, 4}, u"x", -1, 0, 0, r);
    EXPECT_EQ(first.Calls,
              (std::vector<std::string>{"DrawThemeText 0/1/4 x -1", "DrawThemeText 26/1/3 x -1",
                                        "DrawThemeText 26/2/4 x -1", "DrawThemeText 26/1/4 x -1"}));
}

TEST_F(ThemeServices, HiddenWindowPassesPlatformThemeChangesOn) {
    bool changingSeen = false;
    // Reads the flag from inside the handler, so the test can see it is set while the change is
    // being passed on.
    services.OnThemeChange = [&](TObject*) {
        changingSeen = services.GetSystemThemeIsChanging();
        ++themeChanges;
    };
    ::SendMessageW(services.GetHandle(), WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(themeChanges, 1);
    // Forms are notified once and the flag is cleared once the handler has run.
    EXPECT_EQ(environment.FormNotifications, 1);
    EXPECT_TRUE(changingSeen);
    EXPECT_FALSE(services.GetSystemThemeIsChanging());
    // With UseXPThemes off the message is ignored.
    environment.InUse = false;
    ::SendMessageW(services.GetHandle(), WM_THEMECHANGED, 0, 0);
    EXPECT_EQ(themeChanges, 1);
    EXPECT_EQ(environment.FormNotifications, 1);
    // Other messages go to the default procedure.
    EXPECT_EQ(::SendMessageW(services.GetHandle(), WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(ThemeServices, AnExceptionInAThemeChangeHandlerStopsAtTheWindow) {
    std::string reported;
    TApplication* application = Application();
    // The application's handler is saved and restored so that the replacement does not outlive
    // this test.
    const TExceptionEvent saved = application->OnException;
    // The window procedure hands the exception to the application's OnException with the services
    // as sender, rather than letting it leave SendMessageW.
    application->OnException = [&](TObject* sender, const std::exception& e) {
        EXPECT_EQ(sender, &services);
        reported = e.what();
    };
    services.OnThemeChange = [](TObject*) { throw EInvalidOperation(u"handler failed"); };
    ::SendMessageW(services.GetHandle(), WM_THEMECHANGED, 0, 0);
    application->OnException = saved;
    EXPECT_EQ(reported, "handler failed");
    // The changing flag is cleared even though the handler threw.
    EXPECT_FALSE(services.GetSystemThemeIsChanging());
}

TEST_F(ThemeServices, DetailsIndependentOfTheMode) {
    // GetDetails turns an element and an ordinal into part and state without any renderer, e.g.
    // ordinal 56 of teWindow gives part 19, state 1.
    EXPECT_EQ(TQVXThemeServices::GetDetails(teButton, tbCheckBoxCheckedHot),
              (TThemedElementDetails{teButton, 3, 6}));
    EXPECT_EQ(TQVXThemeServices::GetDetails(teWindow, 56),
              (TThemedElementDetails{teWindow, 19, 1}));
    // teLink with ordinal 3 and element 40 both come back with part 0.
    EXPECT_EQ(TQVXThemeServices::GetDetails(teLink, 3), (TThemedElementDetails{teLink, 0, 0}));
    EXPECT_EQ(TQVXThemeServices::GetDetails(40, 3).Part, 0);
    // GetDetailOrd goes the other way: {teButton, 3, 1} gives 16, and {teListView, 1, 1} gives 0.
    EXPECT_EQ(TQVXThemeServices::GetDetailOrd({teButton, 3, 1}), 16);
    EXPECT_EQ(TQVXThemeServices::GetDetailOrd({teWindow, 19, 1}), 56);
    EXPECT_EQ(TQVXThemeServices::GetDetailOrd({teListView, 1, 1}), 0);
    // From ordinal 2 up to teProgress's detail count, converting to details and back must return
    // the same ordinal.
    for (int ordinal = 2; ordinal < ElementDetailCount(teProgress); ++ordinal)
        EXPECT_EQ(
            TQVXThemeServices::GetDetailOrd(TQVXThemeServices::GetDetails(teProgress, ordinal)),
            ordinal);
}

// --- renderer and controller bases ---------------------------------------------------------

namespace {

// Inherits only the constructor, so every base operation that is meant to be overridden raises.
class TMinimalController : public TQVXThemesControllerBase {
public:
    QVX_CLASS_NAME(TMinimalController)
    using TQVXThemesControllerBase::TQVXThemesControllerBase;
};

// Overrides the renderer lookup and counts registration calls instead of raising.
class TRenderingController : public TQVXThemesControllerBase {
public:
    QVX_CLASS_NAME(TRenderingController)
    TRenderingController(TComponent* owner, TQVXThemeRenderer* renderer)
        : TQVXThemesControllerBase(owner), Renderer(renderer) {}
    TQVXThemeRenderer* GetThemeRenderer() override { return Renderer; }
    void RegisterController() override { ++Registered; }
    void UnregisterController() override { ++Unregistered; }
    TQVXThemeRenderer* Renderer;
    int Registered = 0;
    int Unregistered = 0;
};

// Returns the Exception's message, or "no exception" if the call returns normally; other exception
// types propagate.
template <typename F> std::string MessageOf(F call) {
    try {
        call();
    } catch (const Exception& e) {
        return ToUtf8(e.Message());
    }
    return "no exception";
}

} // namespace

TEST_F(ThemeServices, RendererBaseDefaultsAndUnimplementedClassOperations) {
    // The qualified calls reach the base implementations and bypass the recorder's overrides.
    TQVXThemeRenderer& base = first;
    EXPECT_EQ(MessageOf([&] { base.TQVXThemeRenderer::Controller(); }),
              "TQVXThemesRenderer.Controller method is not implemented!");
    EXPECT_EQ(MessageOf([&] { base.TQVXThemeRenderer::Init(); }),
              "TQVXThemesRenderer.Init method is not implemented!");
    EXPECT_EQ(base.TQVXThemeRenderer::GetThemeRendererName(), u"");
    EXPECT_TRUE(base.GetFormThemeProviderOptions().Empty());
    EXPECT_FALSE(base.GetFormThemeProvidersEnabled());
    // The base answers handle 1 while the renderer is enabled and 0 once it is disabled, reading
    // the recorder's GetEnabled override.
    EXPECT_EQ(base.GetCurrentThemeHandle(), 1u);
    first.Enabled = false;
    EXPECT_EQ(base.GetCurrentThemeHandle(), 0u);
}

TEST_F(ThemeServices, ControllerBaseRaisesUntilAConcreteOneOverrides) {
    TMinimalController controller(nullptr);
    // A controller starts enabled.
    EXPECT_TRUE(controller.GetEnabled());
    EXPECT_EQ(MessageOf([&] { controller.ThemeRenderer(); }),
              "TQVXThemesControllerBase.GetThemeRenderer method is not implemented!");
    // SetEnabled needs the renderer and raises through GetThemeRenderer, but only after it has
    // stored the value.
    EXPECT_EQ(MessageOf([&] { controller.SetEnabled(false); }),
              "TQVXThemesControllerBase.GetThemeRenderer method is not implemented!");
    EXPECT_FALSE(controller.GetEnabled()) << "the value is stored first";
    EXPECT_EQ(MessageOf([&] { controller.RegisterController(); }),
              "TMinimalController.RegisterController method undefined!");
    EXPECT_EQ(MessageOf([&] { controller.UnregisterController(); }),
              "TMinimalController.UnregisterController method undefined!");
    // The form-provider settings are stored and read back without any renderer.
    controller.SetFormThemeProvidersEnabled(true);
    controller.SetFormThemeProviderOptions({ftpThemedNCArea});
    EXPECT_TRUE(controller.GetFormThemeProvidersEnabled());
    EXPECT_TRUE(controller.GetFormThemeProviderOptions().Contains(ftpThemedNCArea));
}

TEST_F(ThemeServices, EnablingAControllerSelectsItsRenderer) {
    services.RegisterThemeRenderer(&first);
    services.RegisterThemeRenderer(&second);
    TRenderingController controller(nullptr, &second);
    // Enabling the controller enables its renderer and makes it current, even though first was
    // current.
    controller.SetEnabled(true);
    EXPECT_TRUE(second.Called("SetEnabled 1"));
    EXPECT_EQ(services.GetCurrentRenderer(), &second);
    // Disabling turns the renderer off but keeps it current, so native mode falls back to
    // ttmPlatform.
    controller.SetEnabled(false);
    EXPECT_FALSE(second.Enabled);
    EXPECT_EQ(services.GetCurrentRenderer(), &second) << "switching off does not deselect";
    EXPECT_EQ(services.UseTheme(ttmNative), ttmPlatform);
}

TEST_F(ThemeServices, ControllerRegistersOnEveryInsertionItHearsOf) {
    TRenderingController controller(nullptr, &first);
    // Constructing a component with the controller as owner inserts it, and each insertion the
    // controller hears of calls RegisterController.
    TComponent* owned = new TComponent(&controller);
    EXPECT_EQ(controller.Registered, 1);
    new TComponent(&controller);
    EXPECT_EQ(controller.Registered, 2);
    delete owned;
    EXPECT_EQ(controller.Unregistered, 0) << "only its own removal unregisters it";
}
