#pragma once

#include "mod_global.h"
#include "page_view.h"
#include "window_port.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kolvane::testing {

// Records what the core does to the window. Like the real scroll bar, it clamps its value to a
// new maximum and runs the change handling (the page at value x 160) only when the value differs.
class FakeWindow : public WindowPort
{
public:
    struct Message
    {
        std::string text;
        std::string title;
        MsgIcon icon;
    };

    void MsgBox(const std::string &text, const std::string &title, MsgIcon icon) override
    {
        messages.push_back({text, title, icon});
        events.push_back("msgbox");
    }
    [[nodiscard]] int ScrollValue() const override { return scrollValue; }
    void SetScrollMax(int maximum) override
    {
        scrollMax = maximum;
        events.push_back("max " + std::to_string(maximum));
        if (scrollValue > maximum)
            SetScrollValue(maximum);
    }
    void SetScrollValue(int value) override
    {
        value = std::clamp(value, 0, scrollMax);
        if (value == scrollValue)
            return;
        scrollValue = value;
        events.push_back("value " + std::to_string(value));
        if (global != nullptr)
            global->ShowPage(value * BYTES_PER_PAGE);
    }
    void ApplyPageView(const PageView &view) override
    {
        shown.push_back(view);
        events.push_back("page " + std::to_string(view.start));
    }
    void SetOffsetCaption(const std::string &caption) override
    {
        offsetCaption = caption;
        events.push_back("offset " + caption);
    }
    void SetColourDisplay(Colour swatch_, const std::string &valueCaption) override
    {
        swatch = swatch_;
        valueLabel = valueCaption;
        events.push_back("colour " + valueCaption);
    }

    modGlobal *global = nullptr;
    std::vector<Message> messages;
    std::vector<std::string> events;
    std::vector<PageView> shown;
    int scrollValue = 0;
    int scrollMax = 0;
    std::string offsetCaption = "0x00000000";
    Colour swatch = 0;
    std::string valueLabel = "0x00";
};

// A modGlobal wired to a FakeWindow, as the main window wires itself.
struct CoreFixture
{
    CoreFixture() { window.global = &global; }
    FakeWindow window;
    modGlobal global{window};
};

} // namespace kolvane::testing
