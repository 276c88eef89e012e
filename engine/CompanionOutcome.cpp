/*
 * Turns one companion outcome into a line of text for the log or the dry run. The event decides
 * which of the three paths are read, so whoever fills the outcome must set those its event needs.
 */
#include "engine/CompanionOutcome.h"

#include "platform/QuotedPath.h"

std::wstring FormatCompanionLine(const CompanionOutcome& outcome) {
    const std::wstring source = QuotedPath(outcome.source);
    switch (outcome.event) {
    case CompanionEvent::Moved:
        return L"移动附属文件 " + source + L" 到 " + QuotedPath(outcome.folder) + L" 成功";
    case CompanionEvent::Failed:
        return L"移动附属文件 " + source + L" 失败";
    case CompanionEvent::Taken:
        return L"移动附属文件 " + source + L" 失败：" + QuotedPath(outcome.folder) +
               L" 中已有同名文件";
    case CompanionEvent::AlreadyThere:
        return L"附属文件 " + source + L" 已在 " + QuotedPath(outcome.folder) + L" 中，原文件保留";
    // For this event and the next, source is the folder itself, not a file in it.
    case CompanionEvent::LeftMixed:
        return L"附属文件留在 " + source + L"：其中的音乐文件去了不同的文件夹";
    case CompanionEvent::LeftBySongs:
        return L"附属文件留在 " + source + L"：其中有音乐文件没有移走";
    // The file has already moved by now, so its new path is named.
    case CompanionEvent::Updated:
        return L"更新附属文件 " + QuotedPath(outcome.destination) + L" 中的文件名 成功";
    case CompanionEvent::UpdateFailed:
        return L"更新附属文件 " + QuotedPath(outcome.destination) + L" 中的文件名 失败";
    case CompanionEvent::Unwritable:
        return L"附属文件 " + QuotedPath(outcome.destination) +
               L" 中有文件名无法用其编码写出，保留原名";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::wstring FormatCompanionDryLine(const CompanionOutcome& outcome) {
    if (outcome.event == CompanionEvent::Moved) {
        return QuotedPath(outcome.source) + L" -> " + QuotedPath(outcome.destination);
    }
    return FormatCompanionLine(outcome);
}
