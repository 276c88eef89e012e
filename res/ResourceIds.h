#pragma once

// Numbers of the program's resources: dialog templates, pictures, the icon,
// strings, and the controls that code outside the templates refers to.
namespace ResourceId {

inline constexpr int AboutBox = 100;
inline constexpr int MainDialog = 102;
inline constexpr int SourcesPage = 129;
inline constexpr int SettingsPage = 130;
inline constexpr int RunPage = 131;
inline constexpr int RenameRuleManager = 132;

inline constexpr int BannerBitmap = 134;
inline constexpr int IntroBitmap = 135;
inline constexpr int AppIcon = 138;
inline constexpr int AboutBitmap = 139;

inline constexpr int AboutMenuString = 101;
inline constexpr int RuleStatusString = 103;

} // namespace ResourceId

namespace ControlId {

// Controls without an id of their own (labels, frames, pictures).
inline constexpr int None = -1;
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Start = 1011;
inline constexpr int AuthorPage = 1029;
inline constexpr int AuthorMail = 1031;
// The run page's controls beyond the original template.
inline constexpr int Preview = 1033;
inline constexpr int UndoRun = 1034;
inline constexpr int RunProgress = 1035;
// The settings page's choice to move companion files (covers, lyrics) along.
inline constexpr int MoveCompanions = 1040;

} // namespace ControlId
