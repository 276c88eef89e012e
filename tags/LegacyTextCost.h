#pragma once

#include "platform/LegacyCodePage.h"
#include "tags/CharClass.h"

#include <algorithm>
#include <array>
#include <cstddef>

// How likely a reading of legacy bytes is as the text of a tag. Costs are in
// half bits, about minus twice the logarithm of the text's likelihood, so that
// adding them up over the fields of a tag is meaningful. Judging looks at
// every character of every candidate reading, so the per-character steps are
// defined here, to be inlined into the walk over the bytes.
namespace tags {

// One reading of a whole tag: its cost so far, and what the tag-wide terms
// need to know of it.
struct LegacyReading {
    long cost = 0;
    long kana = 0;
    long cjk = 0;
};

namespace cost {

inline constexpr std::size_t kClasses = static_cast<std::size_t>(CharClass::Cut) + 1;

// The cost of a character by its class alone. Han characters go by
// frequency level: a level-7 character is about one in sixty of running text,
// a level-0 one far below one in a million.
constexpr long BaseCost(CharClass c) {
    constexpr long kHanCost[] = {30, 27, 24, 21, 19, 17, 15, 12};
    if (IsHan(c)) {
        return kHanCost[static_cast<std::size_t>(c)];
    }
    switch (c) {
    case CharClass::AsciiUpper:
    case CharClass::AsciiLower:
    case CharClass::AsciiDigit:
    case CharClass::AsciiSpace:
    case CharClass::AsciiPunctuation:
    case CharClass::Cut:
        return 8;
    case CharClass::Punctuation:
        return 14;
    case CharClass::Hiragana:
    case CharClass::ProlongedSound:
        return 15;
    case CharClass::Katakana:
    case CharClass::CjkPunctuation:
        return 16;
    case CharClass::SmallKana:
        return 17;
    case CharClass::FullwidthForm:
    case CharClass::Hangul:
        return 18;
    case CharClass::HalfwidthKatakana:
    case CharClass::LatinSymbol:
        return 20;
    case CharClass::CjkSymbol:
        return 24;
    case CharClass::Other:
        return 28;
    case CharClass::PrivateUse:
        return 36;
    case CharClass::Control:
        return 40;
    default:
        return 48;
    }
}

constexpr bool IsLetter(CharClass c) {
    return IsAsciiLetter(c) || c == CharClass::LatinLetter || c == CharClass::RareLatinLetter ||
           c == CharClass::Greek || c == CharClass::Cyrillic;
}

template <class Value, class Of> constexpr std::array<Value, kClasses> ByClass(Of of) {
    std::array<Value, kClasses> values{};
    for (std::size_t i = 0; i < kClasses; ++i) {
        values[i] = of(static_cast<CharClass>(i));
    }
    return values;
}

inline constexpr auto kBaseCosts = ByClass<long>(BaseCost);
inline constexpr auto kLetters = ByClass<bool>(IsLetter);

// What a word (a run of letters) is made of.
struct Word {
    long ascii = 0;
    long latin = 0;
    long rareLatin = 0;
    long greek = 0;
    long cyrillic = 0;

    long Length() const { return ascii + latin + rareLatin + greek + cyrillic; }
    void Add(CharClass c);
    long Cost() const;
};

// The context cost of a Han character or a small kana or lengthening mark.
long ContextCost(CharClass c, CharClass before, CharClass after);

} // namespace cost

// Adds the characters of one field to a reading, one at a time. Costs only
// grow, so once the reading's cost reaches `limit` it cannot win: Add and
// Finish then return false, and the rest of the field need not be read.
class CFieldCost {
public:
    CFieldCost(LegacyReading& reading, long limit) : m_reading(reading), m_limit(limit) {}

    bool Add(CharKind kind) {
        const auto index = static_cast<std::size_t>(kind.charClass);
        if (m_pendingHan) {
            m_reading.cost += cost::ContextCost(m_pendingClass, m_pendingBefore, kind.charClass);
            m_pendingHan = false;
        }
        if (cost::kLetters[index]) {
            m_word.Add(kind.charClass);
            m_inWord = true;
        } else {
            AddOther(kind);
        }
        m_last = kind.charClass;
        return m_reading.cost < m_limit;
    }

    // Ends the field with the costs that need all of it.
    bool Finish();

private:
    void AddOther(CharKind kind) {
        CloseWord();
        const CharClass c = kind.charClass;
        m_shown += c == CharClass::AsciiSpace ? 0 : 1;
        m_reading.cost += cost::kBaseCosts[static_cast<std::size_t>(c)];
        if (IsHan(c)) {
            // Its cost in context waits for the character after it.
            m_pendingHan = true;
            m_pendingClass = c;
            m_pendingBefore = m_last;
            m_simplifiedOnly += kind.form == HanForm::SimplifiedOnly ? 1 : 0;
            m_traditionalOnly += kind.form == HanForm::TraditionalOnly ? 1 : 0;
            ++m_reading.cjk;
        } else if (IsKana(c)) {
            AddKana(c);
        }
    }

    void AddKana(CharClass c);

    void CloseWord() {
        if (m_inWord) {
            CloseOpenWord();
        }
    }
    void CloseOpenWord();

    LegacyReading& m_reading;
    long m_limit;
    cost::Word m_word;
    bool m_inWord = false;
    CharClass m_last = CharClass::AsciiSpace;
    bool m_pendingHan = false;
    CharClass m_pendingClass = CharClass::AsciiSpace;
    CharClass m_pendingBefore = CharClass::AsciiSpace;
    long m_simplifiedOnly = 0;
    long m_traditionalOnly = 0;
    long m_shown = 0;
    bool m_loneLatinLetter = false;
};

// The cost of what the tag as a whole says about a reading made with
// `encoding`; `englishFields` counts the tag's fields of plain ASCII that
// hold letters.
long TagCost(const LegacyReading& reading, platform::LegacyEncoding encoding, long englishFields);

} // namespace tags
