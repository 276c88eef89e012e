/*
 * Turns a character into the class and Han form that text judging works with. ClassifyChar takes
 * Han characters out first and grades them through HanInfoOf; ClassOf sends the rest down a chain
 * of range checks, and blocks that mix several classes go on to a helper of their own. Each helper
 * relies on its caller for the outer limits of its block. Nothing is stored here, so a result
 * depends only on the character and the Han table.
 */
#include "tags/CharClass.h"

#include "tags/HanFrequency.h"

#include <algorithm>
#include <iterator>

namespace tags {
namespace {

CharClass ClassifyAscii(char32_t ch) {
    if (ch >= 'A' && ch <= 'Z') {
        return CharClass::AsciiUpper;
    }
    if (ch >= 'a' && ch <= 'z') {
        return CharClass::AsciiLower;
    }
    if (ch >= '0' && ch <= '9') {
        return CharClass::AsciiDigit;
    }
    if (ch == ' ' || ch == '\t') {
        return CharClass::AsciiSpace;
    }
    // Tab has already left as a space, so the control characters here include line feed and
    // carriage return.
    return ch < 0x20 || ch == 0x7F ? CharClass::Control : CharClass::AsciiPunctuation;
}

// Covers the unified ideographs, the compatibility ideographs at 0xF900 and planes 2 and 3. It
// decides on ranges alone, so an unlisted or unassigned code point in them still counts as Han.
bool IsHanCodePoint(char32_t ch) {
    return (ch >= 0x3400 && ch <= 0x4DBF) || (ch >= 0x4E00 && ch <= 0x9FFF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0x20000 && ch <= 0x3FFFF);
}

CharClass ClassifyLatin(char32_t ch) {
    // × (0xD7) and ÷ (0xF7) sit among the Latin-1 letters, so they must be taken out before the
    // range test below.
    if (ch < 0xC0 || ch == 0xD7 || ch == 0xF7) {
        return CharClass::LatinSymbol;
    }
    // Romanian comma-below letters and the pinyin letters with a caron.
    if (ch < 0x180 || (ch >= 0x218 && ch <= 0x21B) || (ch >= 0x1CD && ch <= 0x1DC)) {
        return CharClass::LatinLetter;
    }
    return CharClass::RareLatinLetter;
}

// Exceptions come before ranges: the small kana, ー and ・ all lie inside the wide hiragana and
// katakana ranges below and would be swallowed by them.
CharClass ClassifyKana(char32_t ch) {
    static constexpr char32_t kSmall[] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063,
                                          0x3083, 0x3085, 0x3087, 0x308E, 0x3095, 0x3096,
                                          0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3,
                                          0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6};
    if (std::find(std::begin(kSmall), std::end(kSmall), ch) != std::end(kSmall)) {
        return CharClass::SmallKana;
    }
    if (ch == 0x30FC) {
        return CharClass::ProlongedSound;
    }
    if (ch == 0x30FB) {
        return CharClass::CjkPunctuation;
    }
    // The gap from 0x3097 to 0x309C holds the separate voicing marks, which end up as CjkSymbol;
    // the iteration marks 0x309D and 0x309E stay hiragana.
    if (ch >= 0x3041 && ch <= 0x309E && (ch < 0x3097 || ch > 0x309C)) {
        return CharClass::Hiragana;
    }
    if (ch >= 0x30A1 && ch <= 0x30FE) {
        return CharClass::Katakana;
    }
    return CharClass::CjkSymbol;
}

CharClass ClassifyCjkPunctuation(char32_t ch) {
    // The ideographic space, 、 。 〃 々, the brackets 〈 to 】 and 〔 to 〗, 〜.
    const bool common = ch <= 0x3003 || ch == 0x3005 || (ch >= 0x3008 && ch <= 0x3011) ||
                        (ch >= 0x3014 && ch <= 0x3017) || ch == 0x301C;
    return common ? CharClass::CjkPunctuation : CharClass::CjkSymbol;
}

CharClass ClassifyGeneralPunctuation(char32_t ch) {
    const bool common = (ch >= 0x2010 && ch <= 0x2026) || ch == 0x2030 || ch == 0x2039 ||
                        ch == 0x203A || ch == 0x20AC || ch == 0x2122;
    return common ? CharClass::Punctuation : CharClass::Other;
}

// Expects Han characters to be gone already: one passed in here would come out as Other.
CharClass ClassOf(char32_t ch) {
    if (ch < 0x80) {
        return ClassifyAscii(ch);
    }
    if (ch < 0xA0) {
        return CharClass::Control;
    }
    if (ch < 0x250) {
        return ClassifyLatin(ch);
    }
    if (ch >= 0x386 && ch <= 0x3CE) {
        return CharClass::Greek;
    }
    if ((ch >= 0x400 && ch <= 0x45F) || ch == 0x490 || ch == 0x491) {
        return CharClass::Cyrillic;
    }
    if (ch >= 0x2010 && ch <= 0x2122) {
        return ClassifyGeneralPunctuation(ch);
    }
    if (ch >= 0x3000 && ch <= 0x303F) {
        return ClassifyCjkPunctuation(ch);
    }
    if (ch >= 0x3040 && ch <= 0x30FF) {
        return ClassifyKana(ch);
    }
    if (ch >= 0xAC00 && ch <= 0xD7A3) {
        return CharClass::Hangul;
    }
    // A surrogate is half of a UTF-16 pair and no character by itself.
    if (ch >= 0xD800 && ch <= 0xDFFF) {
        return CharClass::Invalid;
    }
    if ((ch >= 0xE000 && ch <= 0xF8FF) || ch >= 0xF0000) {
        return CharClass::PrivateUse;
    }
    if ((ch >= 0xFF01 && ch <= 0xFF5E) || (ch >= 0xFFE0 && ch <= 0xFFE6)) {
        return CharClass::FullwidthForm;
    }
    if (ch >= 0xFF61 && ch <= 0xFF9F) {
        return CharClass::HalfwidthKatakana;
    }
    // U+FFFD is what decoders put in place of bytes they cannot decode, so it counts as a decoding
    // failure.
    if (ch == 0xFFFD) {
        return CharClass::Invalid;
    }
    return ch == 0xFFFE || ch == 0xFFFF ? CharClass::Control : CharClass::Other;
}

} // namespace

CharKind ClassifyChar(char32_t ch) {
    if (IsHanCodePoint(ch)) {
        // The cast works because Han0 to Han7 are the first eight values of CharClass, in level
        // order: level 5 becomes Han5, and an unlisted character with level 0 becomes Han0.
        // Reordering the enum breaks this.
        const HanInfo han = HanInfoOf(ch);
        return {static_cast<CharClass>(han.level), han.form};
    }
    return {ClassOf(ch), HanForm::Shared};
}

} // namespace tags
