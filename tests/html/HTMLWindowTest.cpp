// The renderer on a real window (Windows only): a label-like control with a renderer attached
// through the control hook, driven by mouse and key messages (hand cursor over links only, link
// clicks, the Tab order with wrapping, Space on a check box, radio groups); and painting
// compared with golden pictures kept beside this file (styles, colours, lists, a rule, a
// selected link, check boxes and radio buttons with the visual style on and off).
//
// A picture that differs from its golden one, or has none yet, is written beside it as
// <name>.actual.png for a person to look at; a golden picture is such a file, looked at and
// renamed.
#include <capture/PngWriter.h>
#include <html/QVXHTMLLayout.h>
#include <html/QVXHTMLUnit.h>
#include <platform/controls/Button.h>
#include <platform/controls/CheckBox.h>
#include <platform/controls/Edit.h>
#include <platform/controls/Forms.h>
#include <platform/controls/RadioButton.h>
#include <platform/graphics/Canvas.h>
#include <themes/QVXThemes.h>

#include "platform_win/DrawingSupport.h"
#include "platform_win/PumpMessages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#ifndef QVX_HTML_GOLDEN_DIR
#error QVX_HTML_GOLDEN_DIR names the folder of the golden pictures
#endif

using namespace qvx;

namespace {

// --- a label-like control that shows a text through an attached renderer ---------------------

// Paints the renderer's text and shows the hand cursor over links, as a label does; the mouse,
// the keys and the clicks reach the renderer through its hook, not through this class.
class THTMLLabel : public TWinControl {
public:
    QVX_CLASS_NAME(THTMLLabel)
    explicit THTMLLabel(TComponent* owner) : TWinControl(owner) {
        // Every text this label prepares is laid out and drawn with Tahoma unless the markup names
        // another face.
        Render.GetData()->SetDefaultFont(u"Tahoma");
        // Each reported link target is appended in order, so a test reads how many clicks hit a
        // link and which target each carried.
        Render.OnLinkClick = [this](TObject*, const String& href) { Links.push_back(href); };
        // Any change the renderer reports (a toggled check box, a new selection) is repainted.
        Render.OnChange = [this](TObject*) { Invalidate(); };
        Render.SetControl(this);
    }
    // Detaching before the window goes away leaves the renderer holding no pointer to this
    // control.
    ~THTMLLabel() override { Render.SetControl(nullptr); }

    void SetHTML(const String& text) {
        // The text is laid out at the control's current width with wrapping on, so the bounds must
        // be set before this call; the fixture sets them to 320 wide in its constructor.
        Render.PrepareText(text, GetWidth(), true);
        Invalidate();
    }

    TQVXHTMLRender Render;
    std::vector<String> Links;
    // Counts handled WM_PAINT messages; Show waits until it grows.
    int Paints = 0;
    // Where the text's rectangle starts in the client area.
    TPoint Origin{0, 0};

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void WMPaint(TMessage& message) {
        TPaintDC dc(Handle());
        TCanvas canvas(dc);
        const TRect client = GetClientRect();
        canvas.GetBrush()->SetColor(clWindow);
        canvas.FillRect(client);
        // The renderer counts the right and bottom edges in.
        Render.DrawText(canvas, {0, 0}, {Origin.X, Origin.Y, client.Right - 1, client.Bottom - 1},
                        clNone);
        // Show polls this counter to know a paint after its invalidation has run.
        ++Paints;
        message.Result = 0;
    }
    void WMMouseMove(TMessage& message) {
        // The cast to short keeps positions left of or above the client signed: an X of -5 arrives
        // as the low word 0xFFFB and is read back as -5, not 65531.
        m_mouse = {static_cast<short>(LOWORD(message.LParam)),
                   static_cast<short>(HIWORD(message.LParam))};
        // The move is still passed on to the default handling after the position is noted.
        DefaultHandler(message);
    }
    void WMSetCursor(TMessage& message) {
        String href;
        // The position used is the one stored by the last WM_MOUSEMOVE, so a move must arrive
        // before this message; MoveTo sends them in that order. Only a client-area hit test can
        // give the hand.
        const bool overLink = LOWORD(message.LParam) == HTCLIENT &&
                              Render.IsCursorOverLink(m_mouse, {0, 0}, TRect(), href);
        ::SetCursor(::LoadCursorW(nullptr, overLink ? IDC_HAND : IDC_ARROW));
        // TRUE tells Windows the cursor has been set, so it does not set the class cursor over it.
        message.Result = TRUE;
    }

private:
    // Starts outside the client area, so no link is found before the first move.
    TPoint m_mouse{-1, -1};
};

const TMessageMap& THTMLLabel::ClassMessageMap() {
    // Chains to TWinControl's map, so messages not listed here are still handled by the base
    // class; the static is built once on first use.
    static const TMessageMap map(&TWinControl::ClassMessageMap(),
                                 {QVX_MESSAGE(WM_PAINT, THTMLLabel, WMPaint),
                                  QVX_MESSAGE(WM_MOUSEMOVE, THTMLLabel, WMMouseMove),
                                  QVX_MESSAGE(WM_SETCURSOR, THTMLLabel, WMSetCursor)});
    return map;
}

// The keyboard state that GetKeyState reads, with Shift held for the scope of the object.
class THeldShift {
public:
    THeldShift() {
        ::GetKeyboardState(m_saved);
        BYTE held[256];
        std::copy(std::begin(m_saved), std::end(m_saved), held);
        // 0x80 is the high bit that GetKeyState reports for a key held down; both the generic and
        // the left Shift entries are set.
        held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
        ::SetKeyboardState(held);
    }
    // Not copyable, so the saved state is restored exactly once, by the one object that saved it.
    THeldShift(const THeldShift&) = delete;
    THeldShift& operator=(const THeldShift&) = delete;
    ~THeldShift() { ::SetKeyboardState(m_saved); }

private:
    BYTE m_saved[256] = {};
};

// Gives the short names that the Tab-order expectations compare: "-" for no item, "IN" plus the
// name for an input, "A" plus the target for a link (href "one" gives "Aone"), otherwise the text
// in quotes. Inputs are tested first.
std::string Name(const TQVXHTMLItem* item) {
    if (item == nullptr)
        return "-";
    if (item->GetItemType() == hitInput)
        return "IN" + ToUtf8(static_cast<const TQVXHTMLInputItem*>(item)->GetName());
    if (item->IsLink())
        return "A" + ToUtf8(item->GetLinkRef());
    return '"' + ToUtf8(item->GetText()) + '"';
}

class HTMLWindow : public ::testing::Test {
protected:
    HTMLWindow() {
        // The form is 360 x 160 at (100, 100); the label inside it is 320 x 100 at (8, 8), and
        // that 320 is the wrap width SetHTML uses.
        Form.SetBounds(100, 100, 360, 160);
        // The label is created with the form as owner and parent, and the fixture keeps only a raw
        // pointer to it.
        Label = new THTMLLabel(&Form);
        Label->SetParent(&Form);
        Label->SetBounds(8, 8, 320, 100);
    }

    void Show(const String& html) {
        Label->SetHTML(html);
        // The form is shown after the text is prepared, so the first paint already has a laid-out
        // text.
        Form.Show();
        const int before = Label->Paints;
        Label->Invalidate();
        // The count is taken before invalidating, so only a paint caused by this call ends the
        // wait; an ASSERT failure here returns from Show alone, and the test goes on.
        ASSERT_TRUE(test::PumpUntil([&] { return Label->Paints > before; }));
    }
    HWND Window() { return Label->Handle(); }
    TQVXHTMLData& Data() { return *Label->Render.GetData(); }

    // The middle of where the item (or the n-th input, or the item with this text) is drawn.
    TPoint MiddleOf(const TQVXHTMLItem* item) {
        // Lays the text out again at the label's width and skips list bullet and number
        // placements, which name the same item; the middle is an integer mean, so a rectangle from
        // 10 to 51 gives 30.
        for (const TQVXHTMLPlacement& p : QVXHTMLPlaceAll(Data(), Label->GetWidth()))
            if (p.Item == item && p.Kind != pkListBullet && p.Kind != pkListNumber)
                return {(p.Rect.Left + p.Rect.Right) / 2, (p.Rect.Top + p.Rect.Bottom) / 2};
        ADD_FAILURE() << "not placed: " << Name(item);
        // After a failure this point lies outside the client area, so a click there reaches no
        // item.
        return {-1, -1};
    }
    const TQVXHTMLItem* Run(StringView text) {
        // Only an exact match counts, trailing space included, as in "Read ".
        for (const TQVXHTMLItem* item : Data().Items())
            if (item->GetText() == text)
                return item;
        ADD_FAILURE() << "no run " << ToUtf8(text);
        return nullptr;
    }
    // n counts from 1 and counts only input items, in the order ControlsArray holds them; links in
    // that array are passed over.
    TQVXHTMLInputItem* Input(int n) {
        int seen = 0;
        for (TQVXHTMLItem* item : Data().ControlsArray())
            if (item->GetItemType() == hitInput && ++seen == n)
                return static_cast<TQVXHTMLInputItem*>(item);
        ADD_FAILURE() << "no input " << n;
        return nullptr;
    }

    // SendMessageW returns only after the handler has run, so the cursor is already set when
    // MoveTo returns.
    void MoveTo(TPoint p) {
        ::SendMessageW(Window(), WM_MOUSEMOVE, 0, MAKELPARAM(p.X, p.Y));
        ::SendMessageW(Window(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Window()),
                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
    // Down and up at one point make one click; nothing is sent between them.
    void Click(TPoint p) {
        ::SendMessageW(Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
        ::SendMessageW(Window(), WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
    }
    // The key-down lParam gives a repeat count of 1; the key-up lParam also sets bits 30 and 31,
    // the previous-state and transition flags that mark a release.
    void Key(WPARAM key) {
        ::SendMessageW(Window(), WM_KEYDOWN, key, 1);
        ::SendMessageW(Window(), WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    }
    std::string Selected() { return Name(Data().GetSelectedItem()); }

    // A form with no owner lives as long as the fixture.
    TForm Form{nullptr};
    THTMLLabel* Label = nullptr;
};

} // namespace

TEST_F(HTMLWindow, TheHandCursorShowsOverALinkAndNowhereElse) {
    Show(u"Read <a href=\"https://example.org/manual\">the manual</a> first.");
    // System cursors are shared, so this handle can be compared with GetCursor directly.
    const HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
    const TPoint link = MiddleOf(Run(u"the manual"));
    const TPoint text = MiddleOf(Run(u"Read "));
    const struct {
        const char* where;
        TPoint at;
        bool hand;
    } cases[] = {
        {"over the link", link, true},
        {"over plain text", text, false},
        {"below the text", {link.X, 90}, false},
        {"back over the link", link, true},
        {"left of everything", {-5, link.Y}, false},
    };
    for (const auto& c : cases) {
        MoveTo(c.at);
        EXPECT_EQ(::GetCursor() == hand, c.hand) << c.where;
    }
}

TEST_F(HTMLWindow, AClickOnALinkReportsItsTarget) {
    Show(u"Read <a href=\"https://example.org/manual\">the manual</a> first.");
    Click(MiddleOf(Run(u"Read ")));
    EXPECT_TRUE(Label->Links.empty()) << "plain text is no link";
    Click(MiddleOf(Run(u"the manual")));
    ASSERT_EQ(Label->Links.size(), 1u);
    EXPECT_EQ(ToUtf8(Label->Links[0]), "https://example.org/manual");
    // (300, 90) lies inside the label but far right of and below the text.
    Click({300, 90});
    EXPECT_EQ(Label->Links.size(), 1u) << "empty space";
}

TEST_F(HTMLWindow, TabCyclesThroughLinksAndInputsAndWraps) {
    Show(u"<a href=\"one\">One</a> <input type=checkbox name=c> "
         u"<input type=radio name=r> <a href=\"two\">Two</a>");
    std::vector<std::string> order;
    // Five Tabs across four stops: the fifth shows that the order wraps from the last stop back to
    // the first.
    for (int i = 0; i < 5; ++i) {
        Key(VK_TAB);
        order.push_back(Selected());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Aone", "INc", "INr", "Atwo", "Aone"}));
    {
        // Shift stays held only inside this block; the Tab after it moves forward again, from
        // "INr" to "Atwo".
        const THeldShift shift;
        Key(VK_TAB);
        EXPECT_EQ(Selected(), "Atwo") << "Shift+Tab on the first wraps to the last";
        Key(VK_TAB);
        EXPECT_EQ(Selected(), "INr");
    }
    // Return on a selected link reports it as a click does.
    Key(VK_TAB);
    ASSERT_EQ(Selected(), "Atwo");
    Key(VK_RETURN);
    ASSERT_EQ(Label->Links.size(), 1u);
    EXPECT_EQ(ToUtf8(Label->Links[0]), "two");
}

TEST_F(HTMLWindow, SpaceTogglesTheSelectedCheckBox) {
    Show(u"<input type=checkbox name=c> remember me");
    TQVXHTMLInputItem* box = Input(1);
    ASSERT_NE(box, nullptr);
    // Space with nothing selected yet changes nothing; the first Tab selects the box.
    Key(VK_SPACE);
    EXPECT_FALSE(box->GetChecked()) << "nothing selected yet";
    Key(VK_TAB);
    Key(VK_SPACE);
    EXPECT_TRUE(box->GetChecked());
    Key(VK_SPACE);
    EXPECT_FALSE(box->GetChecked());
    // Clicking the box also selects it, so the click and the keys act on the same item.
    Click(MiddleOf(box));
    EXPECT_TRUE(box->GetChecked()) << "a click toggles it too";
}

TEST_F(HTMLWindow, RadioGroupsKeepOneChecked) {
    Show(u"<input type=radio name=r> a <input type=radio name=r> b <input type=radio name=s> c");
    TQVXHTMLInputItem* r1 = Input(1);
    TQVXHTMLInputItem* r2 = Input(2);
    TQVXHTMLInputItem* s = Input(3);
    ASSERT_TRUE(r1 && r2 && s);
    auto states = [&] {
        return std::string{r1->GetChecked() ? '1' : '0', r2->GetChecked() ? '1' : '0',
                           s->GetChecked() ? '1' : '0'};
    };
    Click(MiddleOf(r1));
    EXPECT_EQ(states(), "100");
    Click(MiddleOf(r2));
    EXPECT_EQ(states(), "010") << "the other of the group goes off";
    Click(MiddleOf(s));
    EXPECT_EQ(states(), "011") << "another group is left alone";
    // Space checks (never unchecks) the selected radio button.
    ASSERT_EQ(Data().GetSelectedItem(), s);
    Key(VK_SPACE);
    EXPECT_EQ(states(), "011");
}

TEST_F(HTMLWindow, TheRendererLetsGoOfAWindowThatIsDestroyed) {
    Show(u"<a href=x>x</a>");
    ASSERT_EQ(Label->Render.GetControlWindow(), Window());
    // Destroying the window alone must clear the renderer's hold on it, without SetControl being
    // called.
    Label->DestroyHandle();
    EXPECT_EQ(Label->Render.GetControlWindow(), nullptr);
    // The window is made again here, but the check below runs only after Show has painted it.
    Label->HandleNeeded();
    // The window made again is hooked at the next paint.
    Show(u"<a href=y>y</a>");
    EXPECT_EQ(Label->Render.GetControlWindow(), Window());
    Click(MiddleOf(Run(u"y")));
    ASSERT_EQ(Label->Links.size(), 1u);
    EXPECT_EQ(ToUtf8(Label->Links[0]), "y");
}

TEST_F(HTMLWindow, AHostedButtonIsMadeHiddenAndShownWhereTheTextPlacesIt) {
    std::vector<TControl*> created;
    // Records each control the renderer creates for the text; control tags are turned into real
    // controls while the text is prepared.
    Label->Render.OnControlCreated = [&](TObject*, TControl* control) {
        created.push_back(control);
    };
    Show(u"Press <control vclclass=TButton caption=OK width=80 height=23 tag=7> to go on");
    ASSERT_EQ(created.size(), 1u);
    auto* button = dynamic_cast<TButton*>(created[0]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(ToUtf8(button->GetCaption()), "OK");
    EXPECT_EQ(button->GetWidth(), 80);
    EXPECT_EQ(button->GetHeight(), 23);
    EXPECT_EQ(button->GetTag(), 7);
    // Tab stop is off so that the Tab key stays with the text's own selection rather than moving
    // the dialog focus.
    EXPECT_FALSE(button->GetTabStop()) << "Tab in the text reaches it, not the dialog keys";
    EXPECT_EQ(button->GetParent(), Label);
    EXPECT_TRUE(button->GetVisible()) << "shown by the paint";
    // Where the text places it: after "Press ", on the line.
    TRect placed;
    // If more than one control were placed, the last placement would win; this text holds one.
    for (const TQVXHTMLPlacement& p : QVXHTMLPlaceAll(Data(), Label->GetWidth()))
        if (p.Kind == pkControl)
            placed = p.Rect;
    EXPECT_EQ(button->GetLeft(), placed.Left);
    EXPECT_EQ(button->GetTop(), placed.Top);
    // A positive left shows the button follows "Press " rather than starting the line.
    EXPECT_GT(button->GetLeft(), 0);
    // A new text frees it.
    const TAliveToken alive = button->AliveToken();
    // Preparing a text without the control frees the button, which the token then reports.
    Show(u"no button");
    EXPECT_FALSE(alive);
}

TEST_F(HTMLWindow, ATextPaintedAwayFromTheCornerPlacesAndHitsWhereItPaints) {
    // The rectangle starts at (30, 20): the hosted button and the link are where painting puts
    // them, moved there; the mouse finds the link there (the hook passes client coordinates).
    Label->Origin = {30, 20};
    Show(u"Press <control vclclass=TButton caption=OK width=80 height=23> or <a href=z>zz</a>");
    auto* button = dynamic_cast<TButton*>(Label->GetControl(0));
    ASSERT_NE(button, nullptr);
    // The paint rectangle runs from Origin.X to client.Right - 1 with both edges inside, so its
    // width is Right - 1 - 30 + 1; a 320-wide client gives 290.
    const std::int32_t width = Label->GetClientRect().Right - 1 - 30 + 1;
    TRect placed;
    TRect link;
    for (const TQVXHTMLPlacement& p : QVXHTMLPlaceAll(Data(), width)) {
        if (p.Kind == pkControl)
            placed = p.Rect;
        // Only a link placement with visible text is taken, so a placement with empty text for the
        // same link is not used as the click target.
        if (p.Kind == pkText && p.Item->IsLink() && !p.Item->GetText().empty())
            link = p.Rect;
    }
    EXPECT_EQ(button->GetLeft(), placed.Left + 30);
    EXPECT_EQ(button->GetTop(), placed.Top + 20);
    EXPECT_TRUE(button->GetVisible());
    // Placements are relative to the rectangle's corner, so the origin (30, 20) is added to reach
    // client coordinates.
    Click({(link.Left + link.Right) / 2 + 30, (link.Top + link.Bottom) / 2 + 20});
    ASSERT_EQ(Label->Links.size(), 1u);
    EXPECT_EQ(ToUtf8(Label->Links[0]), "z");
}

TEST_F(HTMLWindow, AValueAHostedControlCannotTakeIsSkipped) {
    // tag=abc is no number; onclick and parent name no plain value a hosted control takes; caption
    // and enabled are plain values.
    Show(u"<control vclclass=TButton tag=abc caption=Go enabled=0 onclick=x parent=y>");
    ASSERT_EQ(Label->ControlCount(), 1);
    auto* button = dynamic_cast<TButton*>(Label->GetControl(0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetTag(), 0) << "not a number";
    EXPECT_EQ(ToUtf8(button->GetCaption()), "Go") << "the others still apply";
    EXPECT_FALSE(button->GetEnabled());
    EXPECT_EQ(button->GetParent(), Label) << "no attribute reaches beyond plain values";
}

TEST_F(HTMLWindow, EachRegisteredPlatformClassIsHostedWithItsOwnValues) {
    // Each class is given the values only it has: readonly for the edit, checked as 1 for the
    // check box and as true for the radio button.
    Show(u"<control vclclass=TEdit caption=abc readonly=1 width=60>"
         u"<control vclclass=TCheckBox caption=Sure checked=1>"
         u"<control vclclass=TRadioButton caption=One checked=true>");
    ASSERT_EQ(Label->ControlCount(), 3);
    auto* edit = dynamic_cast<TEdit*>(Label->GetControl(0));
    auto* check = dynamic_cast<TCheckBox*>(Label->GetControl(1));
    auto* radio = dynamic_cast<TRadioButton*>(Label->GetControl(2));
    ASSERT_TRUE(edit != nullptr && check != nullptr && radio != nullptr);
    EXPECT_EQ(ToUtf8(edit->GetCaption()), "abc");
    EXPECT_TRUE(edit->GetReadOnly());
    EXPECT_EQ(edit->GetWidth(), 60);
    EXPECT_TRUE(check->GetChecked());
    EXPECT_TRUE(radio->GetChecked());
    EXPECT_EQ(ToUtf8(radio->GetCaption()), "One");
}

TEST_F(HTMLWindow, OnlyRegisteredClassesAreHosted) {
    // TForm and TWinControl are valid class names, yet neither creates a hosted control.
    Show(u"<control vclclass=TForm width=30 height=20> <control vclclass=TWinControl>");
    EXPECT_EQ(Label->ControlCount(), 0);
}

// --- golden pictures -----------------------------------------------------------------------------

namespace {

// The picture size; the text is drawn in a 4-pixel margin inside it.
constexpr int kPictureWidth = 240;
constexpr int kPictureHeight = 72;

// The folder's path is plain ASCII (the build's source folder).
std::string GoldenPath(const std::string& name) {
    // The folder comes from the build definition checked at the top of the file; names are joined
    // with a forward slash.
    return std::string(QVX_HTML_GOLDEN_DIR) + "/" + name;
}

std::vector<std::uint32_t> ReadPng(const std::string& fileName, int& width, int& height) {
    // A missing file reads as no bytes, giving an empty result with 0 x 0, which ExpectLikeGolden
    // treats as no golden picture yet.
    std::ifstream file(fileName, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    width = height = 0;
    if (bytes.empty())
        return {};
    int channels = 0;
    // Three channels are asked for whatever the file stores, so an alpha channel is dropped before
    // comparing.
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                             &height, &channels, 3);
    if (decoded == nullptr)
        return {};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (std::uint32_t{decoded[3 * i]} << 16) |
                    (std::uint32_t{decoded[3 * i + 1]} << 8) | decoded[3 * i + 2];
    // The decoded buffer belongs to the image library and is freed only after the copy.
    stbi_image_free(decoded);
    return pixels;
}

struct TPictureCase {
    const char* Name;
    const char16_t* HTML;
    // Selects the first link (the state a label shows for a link under the mouse).
    bool SelectLink = false;
};

// Paints the text on white and compares it with the golden picture of the name.
void ExpectLikeGolden(const TPictureCase& c) {
    SCOPED_TRACE(c.Name);
    TQVXHTMLRender render;
    render.GetData()->SetDefaultFont(u"Tahoma");
    // The wrap width is 240 - 8 = 232, the width of the paint rectangle from 4 to 235 with both
    // edges inside.
    render.PrepareText(c.HTML, kPictureWidth - 8, true);
    if (c.SelectLink) {
        // The selection's colours are the host's to choose (black on black by default).
        render.GetData()->SetHighlightColor(clHighlightText);
        render.GetData()->SetHighlightBgColor(clHighlight);
        // Only the first link is selected; the loop stops there.
        for (TQVXHTMLItem* item : render.GetData()->Items())
            if (item->IsLink()) {
                render.GetData()->SetSelectedItem(item);
                break;
            }
    }
    // A fresh white bitmap for each case, so nothing from an earlier picture remains.
    auto bitmap = test::MakeBitmap(kPictureWidth, kPictureHeight, clWhite);
    render.DrawText(bitmap->GetCanvas(), {0, 0}, {4, 4, kPictureWidth - 5, kPictureHeight - 5},
                    clNone);
    std::vector<std::uint32_t> actual;
    for (TColor c : test::PixelsOf(*bitmap))
        actual.push_back(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));

    const std::string name = c.Name;
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> golden = ReadPng(GoldenPath(name + ".png"), width, height);
    // Size and every pixel must match; an empty golden picture has width 0 and always differs.
    const bool same = width == kPictureWidth && height == kPictureHeight && golden == actual;
    const String actualPath = FromUtf8(GoldenPath(name + ".actual.png"));
    if (same) {
        ::DeleteFileW(AsWide(actualPath));
        return;
    }
    // Written on every mismatch, whether or not a golden picture exists.
    WritePng(actualPath, kPictureWidth, kPictureHeight, actual);
    if (golden.empty())
        ADD_FAILURE() << "no golden picture " << name << ".png; look at " << name
                      << ".actual.png and rename it";
    else
        ADD_FAILURE() << "differs from " << name << ".png; see " << name << ".actual.png";
}

const TPictureCase kTextPictures[] = {
    {"styles", u"<b>bold</b> <i>italic</i> <u>under</u> <s>struck</s> x<sup>2</sup> "
               u"H<sub>2</sub>O<br><font size=+4>big</font> small <font face=Courier>mono</font>"},
    {"colours", u"<font color=#C00000>red</font> <font color=#008000 bgcolor=#FFFF80>green "
                u"on yellow</font> <font color=#0000FF>blue</font>"},
    {"list", u"<ul><li>one<li>two</ul><ol><li>first<li>second</ol>"},
    {"rule", u"above<hr>below"},
    {"link-hover", u"see <a href=\"x\">the link</a> here", true},
};

const TPictureCase kInputPictures[] = {
    {"inputs", u"<input type=checkbox name=a> off <input type=checkbox name=b checked=1> on "
               u"<input type=radio name=r> off <input type=radio name=r checked=1> on"},
};

// Builds case names such as "inputs-themed" and "inputs-classic", so each visual style has its own
// golden picture.
std::string ThemedName(const TPictureCase& c, const char* state) {
    return std::string(c.Name) + "-" + state;
}

} // namespace

TEST(HTMLPainting, TextsLookAsTheGoldenPictures) {
    for (const TPictureCase& c : kTextPictures)
        ExpectLikeGolden(c);
}

TEST(HTMLPainting, InputsWithTheVisualStyleOn) {
    // Fails at once if the visual style is off, rather than comparing against the wrong golden
    // picture.
    ASSERT_TRUE(QVXThemeServices().ThemesEnabled(ttmPlatform)) << "the test prefix has a style";
    for (const TPictureCase& c : kInputPictures) {
        const std::string name = ThemedName(c, "themed");
        // The temporary case points into name, which lives until the call returns.
        ExpectLikeGolden({name.c_str(), c.HTML, c.SelectLink});
    }
}

TEST(HTMLPainting, InputsWithTheVisualStyleOff) {
    // Sets the user's ThemeActive value to "0" while this object exists.
    const test::TUserRegistryValue off(
        L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager", L"ThemeActive",
        String(u"0"));
    // The disabled test runs in a child process started with the setting off, and this test passes
    // only if the child exits with 0.
    EXPECT_EQ(test::RunDisabledTestsInChild(u"HTMLPaintingThemeOff.*"), 0);
}

// Run by the test above in a process of its own.
TEST(HTMLPaintingThemeOff, DISABLED_ClassicInputs) {
    // Refuses to compare if the child still sees the visual style on.
    ASSERT_FALSE(QVXThemeServices().ThemesEnabled(ttmPlatform));
    for (const TPictureCase& c : kInputPictures) {
        const std::string name = ThemedName(c, "classic");
        ExpectLikeGolden({name.c_str(), c.HTML, c.SelectLink});
    }
}
