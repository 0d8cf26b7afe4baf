// The label of the emulated task dialog's texts (Windows only).
//
//   TQVXTaskLabel   a non-windowed label that shows its caption either as plain text (the
//                   platform label's drawing) or as markup through an owned HTML renderer:
//                   wrapped to its width, sized to the laid-out text (plus BorderWidth on every
//                   side), with the hand cursor over links and OnLinkClick on a release of any
//                   mouse button over one. A dialog that lays its texts out itself gives the
//                   label its text, then its final place, font and (plain text) lines: the
//                   label lays the text out once there and paints it as given.
#pragma once

#include <html/QVXHTMLRender.h>
#include <platform/controls/Label.h>

#include <memory>
#include <vector>

namespace qvx {

class TQVXTaskLabel : public TCustomLabel {
public:
    QVX_CLASS_NAME(TQVXTaskLabel)
    // Transparent, auto-sizing, plain text.
    explicit TQVXTaskLabel(TComponent* owner);
    ~TQVXTaskLabel() override;

    bool GetIsHTML() const noexcept { return m_isHTML; }
    void SetIsHTML(bool isHTML);
    void SetAutoSize(bool autoSize) override;
    void SetBorderWidth(int width) override;

    // The text as shown: the caption in plain mode, the laid-out text without its markup in
    // HTML mode.
    String PlainText() const;

    // The links of the laid-out text in reading order (none in plain mode); the selected one
    // shows highlighted. SelectLink(-1) selects none.
    int LinkCount() const;
    void SelectLink(int index);
    String LinkTarget(int index) const;

    // The colours of links and of the link that has the focus (text and background); clNone
    // leaves the text engine's own. Read at the next layout.
    void SetLinkColors(TColor link, TColor selected, TColor selectedBackground);
    TColor GetLinkColor() const noexcept { return m_linkColor; }
    TColor GetSelectedLinkColor() const noexcept { return m_selectedLinkColor; }
    TColor GetSelectedLinkBackground() const noexcept { return m_selectedLinkBackground; }

    // Parses and lays the caption out again (HTML mode) and resizes the label to it.
    virtual void UpdateHTML();

    // The text and its mode, kept until Place: nothing is laid out at the present width.
    void SetContent(const String& caption, bool isHTML);
    // The label's final rectangle and font; plain text is painted as these lines, lineHeight
    // apart (they were broken at this width in this font). Markup is laid out once, here. The
    // label no longer sizes itself.
    void Place(const TRect& bounds, const TFontDesc& font, std::vector<String> lines,
               int lineHeight);
    // The lines Place gave (empty in HTML mode or before Place).
    const std::vector<String>& PlacedLines() const noexcept { return m_lines; }

    TQVXHTMLRender& GetRender() const noexcept { return *m_render; }
    // The laid-out text's size in HTML mode (0 x 0 before the first layout).
    TQVXTextSize HTMLTextSize() const;

    TQVXHTMLLinkClickEvent OnLinkClick;
    TQVXHTMLImageNeededEvent OnImageNeeded;
    TQVXHTMLVariableNeededEvent OnVariableNeeded;
    TQVXHTMLTagFoundEvent OnTagFound;

    QVX_DECLARE_MESSAGE_MAP()

protected:
    void Paint(TCanvas& canvas) override;
    void AdjustBounds() override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

    void CMTextChanged(TMessage& message);
    void CMFontChanged(TMessage& message);
    void WMSize(TMessage& message);

private:
    std::vector<TQVXHTMLItem*> Links() const;
    // The link target under (x, y), or false.
    bool LinkAt(int x, int y, String& href) const;
    void RenderImageNeeded(TObject* sender, const String& source, TQVXHTMLPicture& image);
    void RenderVariableNeeded(TObject* sender, const String& name, String& value);
    void RenderTagFound(TObject* sender, String& tag, TQVXHTMLItem& item,
                        std::unique_ptr<TStringList>& params, bool closing, bool supported);
    // AdjustBounds with m_alreadyInSetBounds set, so that the resize it causes lays nothing out.
    void AdjustBoundsGuarded();

    // Set while UpdateHTML resizes the label, so that the size message does not parse again.
    bool m_alreadyInSetBounds = false;
    bool m_isHTML = false;
    // Set while SetContent and Place change the label: the text waits for its final place.
    bool m_holdLayout = false;
    std::vector<String> m_lines;
    int m_lineHeight = 0;
    std::unique_ptr<TQVXHTMLRender> m_render;
    TColor m_linkColor = clNone;
    TColor m_selectedLinkColor = clNone;
    TColor m_selectedLinkBackground = clNone;
    bool m_engineColorsKept = false;
    TColor m_engineLinkColor = clNone;
    TColor m_engineSelectedLinkColor = clNone;
    TColor m_engineSelectedLinkBackground = clNone;
};

} // namespace qvx
