/*
 * Describes each dialog as plain data: caption, font, size, style bits and controls placed in
 * dialog units. One function per dialog builds its table, All gathers the tables once, and Find
 * picks one by number for CDialogBuilder, which walks the controls in list order. Control numbers
 * need to be unique only within one dialog, so the step pages reuse 1012 for next and 1014 for
 * back.
 */
#include "res/CDialogTemplates.h"

#include "res/ResourceIds.h"

namespace {

using K = ControlKind;
// The builder sets no object name for a control with this number, so code cannot look it up by
// name.
constexpr int kNone = ControlId::None;

// CDialogFonts::Map compares both face names literally; a spelling changed here alone would be
// requested as an ordinary font family.
constexpr const char* kSongFace = "宋体";
constexpr const char* kShellFace = "MS Shell Dlg";

// The list views add ReportView or ListViewMode to this; the builder picks the widget class by
// ListViewMode.
constexpr std::uint32_t kListStyle = Style::AlignLeft | Style::Border | Style::TabStop;
constexpr std::uint32_t kDropDownStyle = Style::DropDownList | Style::VScroll | Style::TabStop;
constexpr std::uint32_t kPageStyle = Style::Caption | Style::SystemMenu | Style::FixedFrame;

// The version text stands twice here and again in the captions of the main dialog and the three
// step pages, so a new version has to change them all. The builder wires Ok to close the dialog,
// but the two author buttons get only a name and need their own handlers.
DialogTemplate AboutBox() {
    return {ResourceId::AboutBox,
            "关于 Tunebrisk 0.3",
            kSongFace,
            9,
            174,
            143,
            Style::Caption | Style::SystemMenu | Style::FixedFrame,
            {
                {K::PushButton, ControlId::Ok, "确定", 108, 120, 50, 14, Style::DefaultButton},
                {K::StaticText, kNone, "Tunebrisk 0.3", 12, 78, 66, 8},
                {K::PushButton, ControlId::AuthorPage, "作者博客", 108, 84, 50, 14},
                {K::PushButton, ControlId::AuthorMail, "联系作者", 108, 102, 50, 14},
                {K::GroupBox, kNone, "", 12, 114, 84, 18},
                {K::StaticText, kNone, "音乐文件整理工具", 12, 90, 77, 8},
                {K::StaticText, kNone, "按标签整理 MP3 文件", 12, 102, 90, 8},
                {K::StaticText, kNone, "Tunebrisk 项目", 18, 120, 84, 8},
            }};
}

// Start is the default button, yet the builder wires only Cancel, to reject. Adjacent string
// literals join into one text, so the line breaks in the source do not reach the label.
DialogTemplate MainDialog() {
    return {ResourceId::MainDialog,
            "Tunebrisk 0.3 (Unicode)",
            kSongFace,
            9,
            320,
            299,
            Style::Caption | Style::SystemMenu | Style::MinimizeBox | Style::FixedFrame |
                Style::Visible | Style::AppWindow,
            {
                {K::PushButton, ControlId::Start, "开始", 186, 252, 50, 16, Style::DefaultButton},
                {K::PushButton, ControlId::Cancel, "退出", 246, 252, 50, 16},
                {K::StaticText, kNone,
                 "Tunebrisk是专门用于音乐文件整理的软件，她会根据音乐文件的标签信息，"
                 "对音乐文件名进行重信整理，并根据用户的需求将文件分类存放，这样使音乐文件便于管理",
                 30, 144, 270, 30},
                {K::GroupBox, kNone, "简介", 12, 126, 294, 114},
                {K::StaticText, kNone,
                 "您需要做的就是告诉她您需要整理哪些音乐文件，并设置如何整理，然后一切就交给她来处"
                 "理！",
                 30, 180, 270, 30},
                {K::StaticText, kNone, "好，现在开始我们的音乐整理里程吧！", 30, 216, 270, 8},
            }};
}

// ControlTemplate is filled by position, so the banner has to write out Style::None to reach the
// image member after it. Its 319 by 59 counts only when the bitmap cannot be loaded.
DialogTemplate SourcesPage() {
    return {ResourceId::SourcesPage,
            "第一步 Tunebrisk 0.3",
            kShellFace,
            8,
            321,
            276,
            kPageStyle,
            {
                {K::ListView, 1016, "", 12, 72, 210, 174, Style::ReportView | kListStyle},
                {K::PushButton, 1017, "添加文件", 246, 90, 50, 14},
                {K::PushButton, 1001, "添加文件夹", 246, 114, 50, 14},
                {K::PushButton, 1003, "删除选定", 246, 174, 50, 14},
                {K::PushButton, 1004, "全部删除", 246, 198, 50, 14},
                {K::PushButton, 1012, "下一步", 246, 234, 50, 14},
                {K::Picture, kNone, "", 0, 0, 319, 59, Style::None, ResourceId::BannerBitmap},
                {K::GroupBox, kNone, "添加音乐文件", 234, 72, 78, 150},
            }};
}

// The 0 before each entry list fills the unused image member. Combo boxes 1009 and 1028 have no
// entries here and start empty. The check box spans 213 to 223, between the frame's end at 180 +
// 30 = 210 and the button row at 228.
DialogTemplate SettingsPage() {
    return {ResourceId::SettingsPage,
            "第二步 Tunebrisk 0.3",
            kShellFace,
            8,
            322,
            276,
            kPageStyle,
            {
                {K::ComboBox, 1009, "", 18, 84, 216, 72, kDropDownStyle},
                {K::PushButton, 1000, "管理格式", 240, 84, 50, 14},
                {K::PushButton, 1012, "下一步", 258, 228, 50, 14},
                {K::PushButton, 1014, "上一步", 192, 228, 50, 14},
                {K::Edit, 1023, "", 18, 193, 216, 12,
                 Style::ReadOnly | Style::Border | Style::AutoHScroll | Style::TabStop},
                {K::PushButton, 1022, "浏览", 240, 193, 50, 14},
                {K::GroupBox, kNone, "文件名命名格式", 12, 72, 288, 30},
                {K::StaticText, kNone, "第一层", 24, 142, 25, 8},
                {K::StaticText, kNone, "第二层", 156, 142, 25, 8},
                {K::GroupBox, kNone, "文件夹命名格式", 12, 126, 288, 36},
                {K::GroupBox, kNone, "目标文件夹", 12, 180, 288, 30},
                {K::ComboBox,
                 1025,
                 "",
                 54,
                 138,
                 96,
                 72,
                 kDropDownStyle,
                 0,
                 {"Title", "Artist", "Album", "Comment", "Year"}},
                {K::ComboBox,
                 1026,
                 "",
                 192,
                 138,
                 96,
                 72,
                 kDropDownStyle,
                 0,
                 {"No", "Title", "Artist", "Album", "Comment", "Year"}},
                {K::Picture, kNone, "", 0, 0, 322, 59, Style::None, ResourceId::BannerBitmap},
                {K::ComboBox, 1028, "", 72, 228, 114, 30, kDropDownStyle | Style::Sorted},
                {K::StaticText, kNone, "标签读取顺序：", 7, 231, 57, 8},
                // Added later: it sits in the free strip between the target
                // folder's frame and the bottom row, clear of every other control.
                {K::CheckBox, ControlId::MoveCompanions, "同时移动封面、歌词等附属文件", 18, 213,
                 216, 10, Style::TabStop},
            }};
}

// The log list ends at 78 + 132 = 210 and its frame at 66 + 162 = 228, so the progress bar at 214
// to 222 fits between them.
DialogTemplate RunPage() {
    return {ResourceId::RunPage,
            "第三步 Tunebrisk 0.3",
            kShellFace,
            8,
            322,
            276,
            kPageStyle,
            {
                {K::Picture, kNone, "", 0, 0, 319, 59, Style::None, ResourceId::BannerBitmap},
                {K::GroupBox, kNone, "整理记录", 6, 66, 312, 162},
                {K::ListView, 1002, "", 12, 78, 300, 132, Style::ReportView | kListStyle},
                {K::PushButton, 1015, "开始整理", 246, 240, 50, 14},
                {K::PushButton, 1014, "上一步", 186, 240, 50, 14},
                // Beyond the original page: in the frame's room below the log,
                // and in the button row to the left, ten units apart as the
                // two buttons above are; hidden until a finished run can be
                // taken back.
                {K::ProgressBar, ControlId::RunProgress, "", 12, 214, 300, 8},
                {K::PushButton, ControlId::Preview, "预览", 126, 240, 50, 14},
                {K::PushButton, ControlId::UndoRun, "撤销本次整理", 56, 240, 60, 14, Style::Hidden},
            }};
}

// Ok and Cancel end the dialog as accepted or rejected, so its result tells them apart.
DialogTemplate RenameRuleManager() {
    return {ResourceId::RenameRuleManager,
            "重命名规则管理",
            kShellFace,
            8,
            184,
            169,
            Style::Caption | Style::SystemMenu | Style::FixedFrame,
            {
                {K::PushButton, ControlId::Ok, "确定", 60, 126, 50, 14, Style::DefaultButton},
                {K::PushButton, ControlId::Cancel, "取消", 126, 126, 50, 14},
                {K::ListView, 1021, "", 6, 6, 171, 84,
                 Style::ListViewMode | Style::ShowSelectionAlways | kListStyle},
                {K::PushButton, 1019, "+", 159, 102, 18, 14},
                {K::Edit, 1020, "", 6, 102, 150, 14,
                 Style::AutoHScroll | Style::Border | Style::TabStop},
            }};
}

} // namespace

const std::vector<DialogTemplate>& CDialogTemplates::All() {
    // Built on the first call and kept until the program ends, so the pointers Find returns stay
    // valid. A new dialog has to be listed here, or Find will not see it.
    static const std::vector<DialogTemplate> templates = {
        AboutBox(), MainDialog(), SourcesPage(), SettingsPage(), RunPage(), RenameRuleManager(),
    };
    return templates;
}

const DialogTemplate* CDialogTemplates::Find(int templateId) {
    for (const DialogTemplate& dialog : All()) {
        if (dialog.id == templateId) {
            return &dialog;
        }
    }
    // Callers have to check for this, as CDialogBuilder::Build does before it touches the dialog.
    return nullptr;
}
