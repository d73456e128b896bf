/*
 * Decides whether a graphic is drawn, and yields a label's string as coloured runs or plain text,
 * parsing mark-up only when richText is on.
 */
#include "engine/ui/graphic.h"

namespace rb {

bool Graphic::isDrawn() const { return enabled_ && gameObject().activeInHierarchy(); }

std::vector<TextRun> Text::Runs() const {
    if (!richText) {
        if (text_.empty()) return {};
        TextRun r;
        r.text = text_;
        r.color = color;
        return {r};
    }
    return ParseRichText(text_, color);
}

std::string Text::PlainText() const { return richText ? StripRichText(text_) : text_; }

}  // namespace rb
