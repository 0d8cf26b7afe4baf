// The application object's theme settings against a scripted platform.
#include <core/QVXClass.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qvx;

namespace {

// Answers what a test says and writes down what the settings asked the platform to do.
class TScriptedEnvironment final : public IQVXThemeEnvironment {
public:
    // Each answer flag is returned as-is by its override, so a test flips one between calls to
    // script what the platform reports.
    bool Available = true;
    bool Active = true;
    bool InUse = true;
    // Every notification the application sends is appended in order, so tests compare whole
    // sequences and an empty log means nothing was told.
    std::vector<std::string> Calls;

    bool StylesAvailable() override { return Available; }
    bool ThemeActive() override { return Active; }
    bool ThemesInUse() override { return InUse; }
    // The flags are logged as a decimal number: 0 when themes are switched off and 3 when they are
    // switched on or kept on for the library's own controls.
    void SetAppProperties(unsigned flags) override {
        Calls.push_back("properties " + std::to_string(flags));
    }
    void ApplicationThemeChanged() override { Calls.push_back("application"); }
    void NotifyForms(bool qvxOnly) override {
        Calls.push_back(qvxOnly ? "forms qvx-only" : "forms");
    }
};

// The environment is declared before the application, so the application is destroyed first and
// never holds a pointer to a destroyed environment.
class ApplicationTheme : public ::testing::Test {
protected:
    void SetUp() override { app.SetThemeEnvironment(&environment); }

    TScriptedEnvironment environment;
    TQVXApplication app;
};

using Calls = std::vector<std::string>;

} // namespace

// Construction and the getters alone must not reach the environment; the options set is also
// checked by its raw mask value.
TEST_F(ApplicationTheme, Defaults) {
    EXPECT_TRUE(app.GetUseXPThemes());
    EXPECT_FALSE(app.GetUseXPThemesQVXOnly());
    EXPECT_EQ(app.GetThemeGlobalMode(), ttmPlatform);
    EXPECT_FALSE(app.GetXPManifestAvailable());
    EXPECT_TRUE(app.GetThemeUseColorProperty());
    EXPECT_EQ(app.GetOptions(),
              (TQVXApplicationOptions{aoMouseCtrlActive, aoLogAlwaysClear, aoLogHeader, aoLogNr}));
    EXPECT_EQ(app.GetOptions().Mask(), 0x36);
    EXPECT_TRUE(environment.Calls.empty());
}

// The stored value stays true throughout, so the getter is true only when styles are available and
// themes are in use.
TEST_F(ApplicationTheme, UseXPThemesGetterFoldsInThePlatform) {
    struct {
        bool available, inUse, expected;
    } rows[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& row : rows) {
        environment.Available = row.available;
        environment.InUse = row.inUse;
        EXPECT_EQ(app.GetUseXPThemes(), row.expected) << row.available << row.inUse;
    }
}

// A change sends three calls in a fixed order: application, properties, forms; setting the value
// it already holds sends none.
TEST_F(ApplicationTheme, SwitchingUseXPThemesTellsThePlatformAndTheForms) {
    app.SetUseXPThemes(false);
    EXPECT_EQ(environment.Calls, (Calls{"application", "properties 0", "forms"}));
    EXPECT_FALSE(app.GetUseXPThemes());
    environment.Calls.clear();
    app.SetUseXPThemes(false);
    EXPECT_TRUE(environment.Calls.empty()) << "an unchanged value does nothing";
    app.SetUseXPThemes(true);
    EXPECT_EQ(environment.Calls, (Calls{"application", "properties 3", "forms"}));
    EXPECT_TRUE(app.GetUseXPThemes());
}

// With the library-only flag set, switching off skips the properties call and tells the forms in
// library-only mode.
TEST_F(ApplicationTheme, SwitchingOffWithQVXOnlyKeepsThePropertiesOn) {
    app.SetUseXPThemesQVXOnly(true); // global mode is ttmPlatform: nothing else happens
    EXPECT_TRUE(environment.Calls.empty());
    app.SetUseXPThemes(false);
    EXPECT_EQ(environment.Calls, (Calls{"application", "forms qvx-only"}));
}

// When no style is active, the request to turn themes on sends nothing and is not stored: the
// getter stays false even after a style becomes active again.
TEST_F(ApplicationTheme, TurningOnWithoutAnActiveStyleKeepsTheStoredValue) {
    app.SetUseXPThemes(false);
    environment.Calls.clear();
    environment.Active = false;
    EXPECT_FALSE(app.GetXPThemesSupported());
    app.SetUseXPThemes(true);
    EXPECT_TRUE(environment.Calls.empty());
    environment.Active = true;
    EXPECT_FALSE(app.GetUseXPThemes()) << "still off once a style is active again";
}

// When styles are unavailable, the value is still stored but nothing is sent; the getter keeps
// false once styles return.
TEST_F(ApplicationTheme, WithoutStylesTheValueIsStoredButNothingIsTold) {
    environment.Available = false;
    app.SetUseXPThemes(false);
    EXPECT_TRUE(environment.Calls.empty());
    environment.Available = true;
    EXPECT_FALSE(app.GetUseXPThemes());
}

// Under a mode other than the platform's, turning library-only on sends properties 3 and then the
// library-only forms call, while turning it off sends nothing.
TEST_F(ApplicationTheme, QVXOnlyAppliesWhenTheGlobalModeIsNotPlatform) {
    app.SetThemeGlobalMode(ttmNone);
    EXPECT_EQ(environment.Calls, (Calls{"forms"}));
    environment.Calls.clear();
    app.SetUseXPThemesQVXOnly(true);
    EXPECT_EQ(environment.Calls, (Calls{"properties 3", "forms qvx-only"}));
    environment.Calls.clear();
    app.SetUseXPThemesQVXOnly(false);
    EXPECT_TRUE(environment.Calls.empty()) << "turning it off only stores";
    EXPECT_FALSE(app.GetUseXPThemesQVXOnly());
}

// Setting the current mode does nothing, and setting the same new mode twice notifies the forms
// only once.
TEST_F(ApplicationTheme, GlobalModeChangeRunsDoThemeChangeOnce) {
    app.SetThemeGlobalMode(ttmPlatform);
    EXPECT_TRUE(environment.Calls.empty());
    app.SetThemeGlobalMode(ttmNative);
    app.SetThemeGlobalMode(ttmNative);
    EXPECT_EQ(environment.Calls, (Calls{"forms"}));
    EXPECT_EQ(app.GetThemeGlobalMode(), ttmNative);
}

// In these rows the mode without themes is always supported, the platform's mode needs available
// styles, and the native mode is never supported.
TEST_F(ApplicationTheme, SupportTables) {
    struct {
        bool available, active;
        bool supported, none, platform, native;
    } rows[] = {
        {true, true, true, true, true, false},
        {true, false, false, true, true, false},
        {false, true, false, true, false, false},
    };
    for (const auto& row : rows) {
        environment.Available = row.available;
        environment.Active = row.active;
        EXPECT_EQ(app.GetXPThemesSupported(), row.supported);
        EXPECT_EQ(app.GetThemeModeSupported(ttmNone), row.none);
        EXPECT_EQ(app.GetThemeModeSupported(ttmPlatform), row.platform);
        EXPECT_EQ(app.GetThemeModeSupported(ttmNative), row.native);
    }
}

// The first handler removes the second during the walk, so the second is skipped; the third, added
// twice, runs once and sees the forms' call already logged.
TEST_F(ApplicationTheme, HandlersRunAfterTheFormsInOrderAndMayRemoveEachOther) {
    std::vector<std::string> order;
    TQVXThemeChangeHandler second;
    const TQVXThemeChangeHandler first = [&] {
        order.push_back("first");
        app.RemoveThemeChangeHandler(second);
    };
    second = [&] { order.push_back("second"); };
    const TQVXThemeChangeHandler third = [&] {
        order.push_back(environment.Calls.empty() ? "third before forms" : "third");
    };
    app.AddThemeChangeHandler(first);
    app.AddThemeChangeHandler(second);
    app.AddThemeChangeHandler(third);
    app.AddThemeChangeHandler(third); // once only
    app.DoThemeChange();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
    order.clear();
    app.RemoveThemeChangeHandler(first);
    app.DoThemeChange();
    EXPECT_EQ(order, (std::vector<std::string>{"third"}));
}

// The default is the platform's environment, and passing null restores that same object.
TEST(ApplicationThemeEnvironment, NullGoesBackToThePlatformsOwn) {
    TQVXApplication app;
    EXPECT_EQ(&app.GetThemeEnvironment(), &PlatformThemeEnvironment());
    TScriptedEnvironment scripted;
    app.SetThemeEnvironment(&scripted);
    EXPECT_EQ(&app.GetThemeEnvironment(), &scripted);
    app.SetThemeEnvironment(nullptr);
    EXPECT_EQ(&app.GetThemeEnvironment(), &PlatformThemeEnvironment());
}
