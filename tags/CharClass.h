#pragma once

#include "tags/HanFrequency.h"

#include <cstdint>

// The kinds of character that tell apart text decoded with the right
// encoding from the same bytes decoded with a wrong one.
namespace tags {

enum class CharClass : std::uint8_t {
    // Han characters by frequency level (see HanFrequency.h), rarest first.
    Han0,
    Han1,
    Han2,
    Han3,
    Han4,
    Han5,
    Han6,
    Han7,
    AsciiUpper,
    AsciiLower,
    AsciiDigit,
    AsciiSpace,
    AsciiPunctuation,
    Hiragana,
    Katakana,
    // The small kana (ぁ, っ, ャ, ...), which only ever follow another kana.
    SmallKana,
    // ー, which lengthens the kana before it.
    ProlongedSound,
    HalfwidthKatakana,
    // 、 。 「 」 《 》 【 】 々 ・ and the like.
    CjkPunctuation,
    CjkSymbol,
    FullwidthForm,
    Hangul,
    // Letters of Western European languages beyond ASCII (Latin-1 and
    // Latin Extended-A, Romanian and pinyin letters).
    LatinLetter,
    // Other Latin letters, which Western text hardly ever holds.
    RareLatinLetter,
    // The signs of Latin-1 (¡ « ° © ...), × and ÷.
    LatinSymbol,
    // Typographic quotes, dashes, the ellipsis, the bullet, € and ™.
    Punctuation,
    Greek,
    Cyrillic,
    Other,
    Control,
    PrivateUse,
    // No character: an ill-formed or unassigned byte sequence.
    Invalid,
    // The incomplete last character of a field that was cut at its width.
    Cut
};

inline constexpr bool IsAsciiLetter(CharClass c) {
    return c == CharClass::AsciiUpper || c == CharClass::AsciiLower;
}

inline constexpr bool IsHan(CharClass c) {
    return c <= CharClass::Han7;
}

inline constexpr bool IsKana(CharClass c) {
    return c == CharClass::Hiragana || c == CharClass::Katakana || c == CharClass::SmallKana ||
           c == CharClass::ProlongedSound;
}

// A character as judging needs it: its class and, for Han characters,
// whether only one of the two Chinese scripts writes it.
// Plain data, so that a buffer of them costs nothing to set up.
struct CharKind {
    CharClass charClass;
    HanForm form;
};

inline constexpr CharKind kInvalidKind{CharClass::Invalid, HanForm::Shared};

// The kind of one Unicode character.
CharKind ClassifyChar(char32_t ch);

} // namespace tags
