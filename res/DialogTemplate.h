#pragma once

#include <cstdint>
#include <vector>

// What a control of a dialog template is.
enum class ControlKind {
    PushButton,
    StaticText,
    GroupBox,
    Picture,
    ListView,
    ComboBox,
    Edit,
    ProgressBar,
    CheckBox,
};

// Style bits of controls and dialogs, as the templates give them.
namespace Style {

inline constexpr std::uint32_t None = 0;
// Controls.
inline constexpr std::uint32_t DefaultButton = 1u << 0;
inline constexpr std::uint32_t TabStop = 1u << 1;
inline constexpr std::uint32_t Border = 1u << 2;
inline constexpr std::uint32_t ReadOnly = 1u << 3;
inline constexpr std::uint32_t AutoHScroll = 1u << 4;
inline constexpr std::uint32_t VScroll = 1u << 5;
inline constexpr std::uint32_t DropDownList = 1u << 6;
inline constexpr std::uint32_t Sorted = 1u << 7;
inline constexpr std::uint32_t ReportView = 1u << 8;
inline constexpr std::uint32_t ListViewMode = 1u << 9;
inline constexpr std::uint32_t AlignLeft = 1u << 10;
inline constexpr std::uint32_t ShowSelectionAlways = 1u << 11;
// Made hidden; the dialog shows it when it applies.
inline constexpr std::uint32_t Hidden = 1u << 12;
// Dialogs.
inline constexpr std::uint32_t Caption = 1u << 16;
inline constexpr std::uint32_t SystemMenu = 1u << 17;
inline constexpr std::uint32_t MinimizeBox = 1u << 18;
inline constexpr std::uint32_t FixedFrame = 1u << 19;
inline constexpr std::uint32_t Visible = 1u << 20;
inline constexpr std::uint32_t AppWindow = 1u << 21;

} // namespace Style

// One control of a dialog template. Position and size are in dialog units;
// texts are UTF-8. A picture names its bitmap resource in image; a combo box
// may carry the entries it starts with.
struct ControlTemplate {
    ControlKind kind;
    int id;
    const char* text;
    int x;
    int y;
    int cx;
    int cy;
    std::uint32_t style = Style::None;
    int image = 0;
    std::vector<const char*> items = {};
};

// A dialog template: caption, font, client size in dialog units, window
// style and the controls in their creation order.
struct DialogTemplate {
    int id;
    const char* caption;
    const char* fontFace;
    int pointSize;
    int cx;
    int cy;
    std::uint32_t style;
    std::vector<ControlTemplate> controls;
};
