#pragma once

#include "platform/LegacyCodePage.h"
#include "tags/CharClass.h"

#include <span>

// How likely a reading of legacy bytes is as the text of a tag. Costs are in
// half bits, about minus twice the logarithm of the text's likelihood, so that
// adding them up over the fields of a tag is meaningful.
namespace tags {

// One reading of a whole tag: its cost so far, and what the tag-wide terms
// need to know of it.
struct LegacyReading {
    long cost = 0;
    long kana = 0;
    long cjk = 0;
};

// Adds one field, read as the characters `text`, to a reading.
void AddField(LegacyReading& reading, std::span<const CharKind> text);

// The cost of what the tag as a whole says about a reading made with
// `encoding`; `englishFields` counts the tag's fields of plain ASCII that
// hold letters.
long TagCost(const LegacyReading& reading, platform::LegacyEncoding encoding, long englishFields);

} // namespace tags
