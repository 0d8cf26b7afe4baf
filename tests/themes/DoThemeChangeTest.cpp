// How the application's DoThemeChange reaches the open forms, read back from forms and
// controls that write down the theme messages they receive.
#include <core/QVXClass.h>
#include <platform/controls/Application.h>
#include <platform/controls/Forms.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qvx;

namespace {

using TLog = std::vector<std::string>;

std::string Entry(const std::string& name, UINT msg) {
    return name + (msg == CM_QVXTHEMECHANGED ? " qvx" : " platform");
}

bool IsThemeMessage(UINT msg) {
    return msg == CM_QVXTHEMECHANGED || msg == WM_THEMECHANGED;
}

class TRecordingForm : public TForm {
public:
    TRecordingForm(TLog& log, std::string name) : TForm(nullptr), m_log(log), m_name(name) {}
    void WndProc(TMessage& message) override {
        if (IsThemeMessage(message.Msg))
            m_log.push_back(Entry(m_name, message.Msg));
        TForm::WndProc(message);
    }

private:
    TLog& m_log;
    std::string m_name;
};

class TRecordingPanel : public TWinControl {
public:
    TRecordingPanel(TWinControl* parent, TLog& log, std::string name)
        : TWinControl(parent), m_log(log), m_name(name) {
        SetParent(parent);
        SetBounds(0, 0, 20, 20);
    }
    void WndProc(TMessage& message) override {
        if (IsThemeMessage(message.Msg))
            m_log.push_back(Entry(m_name, message.Msg));
        TWinControl::WndProc(message);
    }

private:
    TLog& m_log;
    std::string m_name;
};

class TRecordingLabel : public TControl {
public:
    TRecordingLabel(TWinControl* parent, TLog& log, std::string name)
        : TControl(parent), m_log(log), m_name(name) {
        SetParent(parent);
    }
    void WndProc(TMessage& message) override {
        if (IsThemeMessage(message.Msg))
            m_log.push_back(Entry(m_name, message.Msg));
        TControl::WndProc(message);
    }

private:
    TLog& m_log;
    std::string m_name;
};

// The entries of the log that start with one of the names.
TLog Of(const TLog& log, std::initializer_list<std::string> names) {
    TLog result;
    for (const std::string& entry : log)
        for (const std::string& name : names)
            if (entry.compare(0, name.size() + 1, name + " ") == 0)
                result.push_back(entry);
    return result;
}

// A visible form F with two panels A (with A1 inside) and B (with B1 inside, both without a
// window), and a label L without a window of its own; an invisible form G with a panel G1; a
// form H that never made its window.
class DoThemeChange : public ::testing::Test {
protected:
    void SetUp() override {
        f = std::make_unique<TRecordingForm>(log, "F");
        a = new TRecordingPanel(f.get(), log, "A");
        new TRecordingPanel(a, log, "A1");
        b = new TRecordingPanel(f.get(), log, "B");
        new TRecordingPanel(b, log, "B1");
        new TRecordingLabel(f.get(), log, "L");
        f->SetBounds(10, 10, 200, 100);
        f->Show();
        b->DestroyHandle();
        g = std::make_unique<TRecordingForm>(log, "G");
        new TRecordingPanel(g.get(), log, "G1");
        g->HandleNeeded();
        h = std::make_unique<TRecordingForm>(log, "H");
        ASSERT_TRUE(f->HandleAllocated());
        ASSERT_FALSE(b->HandleAllocated());
        ASSERT_FALSE(h->HandleAllocated());
        log.clear();
    }
    void TearDown() override { QVXApplication().SetUseXPThemesQVXOnly(false); }

    TLog log;
    std::unique_ptr<TRecordingForm> f, g, h;
    TRecordingPanel* a = nullptr;
    TRecordingPanel* b = nullptr;
};

} // namespace

TEST_F(DoThemeChange, AVisibleFormPassesItOnToItsControls) {
    QVXApplication().DoThemeChange();
    EXPECT_EQ(Of(log, {"F", "A", "A1", "B", "B1", "L"}),
              (TLog{"F qvx",
                    // its direct controls, windowed or not, with or without a window
                    "A qvx", "B qvx", "L qvx",
                    // the windows below it, depth first; B and B1 have none
                    "A platform", "A1 platform",
                    // and the form itself last
                    "F platform"}));
}

TEST_F(DoThemeChange, AnInvisibleFormGetsOnlyTheLibrarysMessage) {
    QVXApplication().DoThemeChange();
    EXPECT_EQ(Of(log, {"G", "G1"}), (TLog{"G qvx"}));
    EXPECT_TRUE(Of(log, {"H"}).empty()) << "a form without a window hears nothing";
}

TEST_F(DoThemeChange, LibraryOnlyLeavesTheFormWithoutThePlatformsMessage) {
    QVXApplication().SetUseXPThemesQVXOnly(true);
    QVXApplication().DoThemeChange();
    EXPECT_EQ(Of(log, {"F", "A", "A1", "B", "B1", "L"}),
              (TLog{"F qvx", "A qvx", "B qvx", "L qvx", "A platform", "A1 platform"}));
}

TEST_F(DoThemeChange, HiddenFormsAreSkippedAfterTheirFirstMessage) {
    f->Hide();
    QVXApplication().DoThemeChange();
    EXPECT_EQ(Of(log, {"F", "A", "A1", "B", "B1", "L"}), (TLog{"F qvx"}));
}

TEST_F(DoThemeChange, AFormClosedByItsOwnMessageIsLeftAlone) {
    // A form that frees its window when told of the change: the walk carries on without it.
    TLog other;
    class TClosingForm : public TRecordingForm {
    public:
        using TRecordingForm::TRecordingForm;
        void WndProc(TMessage& message) override {
            TRecordingForm::WndProc(message);
            if (message.Msg == CM_QVXTHEMECHANGED && HandleAllocated())
                DestroyHandle();
        }
    } closing(other, "C");
    closing.Show();
    QVXApplication().DoThemeChange();
    EXPECT_EQ(other, (TLog{"C qvx"}));
    EXPECT_EQ(Of(log, {"F"}), (TLog{"F qvx", "F platform"}));
}
