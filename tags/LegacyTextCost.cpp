#include "tags/LegacyTextCost.h"

#include <algorithm>
#include <cstddef>

namespace tags {
namespace {

using platform::LegacyEncoding;

// Han characters by frequency level, from level 0 up: a level-7 character
// is about one in sixty of running text, a level-0 one far below one in a
// million.
constexpr long kHanCost[] = {30, 27, 24, 21, 19, 17, 15, 12};

long BaseCost(CharClass c) {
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

bool IsLetter(CharClass c) {
    return IsAsciiLetter(c) || c == CharClass::LatinLetter || c == CharClass::RareLatinLetter ||
           c == CharClass::Greek || c == CharClass::Cyrillic;
}

// What a word (a run of letters) is made of.
struct Word {
    std::size_t ascii = 0;
    std::size_t latin = 0;
    std::size_t greek = 0;
    std::size_t cyrillic = 0;
    std::size_t Length() const { return ascii + latin + greek + cyrillic; }
};

Word WordFrom(std::span<const CharKind> text, std::size_t begin, std::size_t& end) {
    Word word;
    for (end = begin; end < text.size() && IsLetter(text[end].charClass); ++end) {
        switch (text[end].charClass) {
        case CharClass::AsciiUpper:
        case CharClass::AsciiLower:
            ++word.ascii;
            break;
        case CharClass::Greek:
            ++word.greek;
            break;
        case CharClass::Cyrillic:
            ++word.cyrillic;
            break;
        default:
            ++word.latin;
            break;
        }
    }
    return word;
}

// A letter beyond ASCII costs little inside a word of its own script and
// much where it stands alone or among letters of another script, which is
// what a wrong reading gives.
long LetterCost(CharClass c, const Word& word) {
    const bool alone = word.Length() == 1;
    switch (c) {
    case CharClass::LatinLetter:
        if (word.ascii > 0 && word.greek + word.cyrillic == 0) {
            return 12;
        }
        return alone ? 16 : 22;
    case CharClass::RareLatinLetter:
        return word.ascii > 0 ? 24 : 28;
    case CharClass::Cyrillic:
        return word.cyrillic == word.Length() && !alone ? 12 : 24;
    case CharClass::Greek:
        return word.greek == word.Length() && !alone ? 14 : 24;
    default:
        return 8;
    }
}

// A Han character run together with a Latin word, or a small kana or a
// lengthening mark that follows no kana, is what a wrong reading makes.
// Chinese text does set capitals next to Han characters ("K歌之王"), but
// hardly ever a lower-case letter, let alone a letter on either side.
long ContextCost(std::span<const CharKind> text, std::size_t i) {
    const CharClass c = text[i].charClass;
    const CharClass before = i > 0 ? text[i - 1].charClass : CharClass::AsciiSpace;
    const CharClass after = i + 1 < text.size() ? text[i + 1].charClass : CharClass::AsciiSpace;
    if (IsHan(c)) {
        const long lower =
            (before == CharClass::AsciiLower ? 8 : 0) + (after == CharClass::AsciiLower ? 8 : 0);
        return IsAsciiLetter(before) && IsAsciiLetter(after) ? std::max(lower, 16L) : lower;
    }
    if (c == CharClass::SmallKana || c == CharClass::ProlongedSound) {
        return IsKana(before) ? 0 : 8;
    }
    return 0;
}

} // namespace

void AddField(LegacyReading& reading, std::span<const CharKind> text) {
    long simplifiedOnly = 0;
    long traditionalOnly = 0;
    long shown = 0;
    bool loneLatinLetter = false;
    for (std::size_t i = 0; i < text.size();) {
        const CharKind kind = text[i];
        if (IsLetter(kind.charClass)) {
            std::size_t end = i;
            const Word word = WordFrom(text, i, end);
            loneLatinLetter = word.Length() == 1 && word.latin == 1;
            shown += static_cast<long>(end - i);
            for (; i < end; ++i) {
                reading.cost += LetterCost(text[i].charClass, word);
            }
            continue;
        }
        shown += kind.charClass == CharClass::AsciiSpace ? 0 : 1;
        reading.cost += BaseCost(kind.charClass) + ContextCost(text, i);
        simplifiedOnly += kind.form == HanForm::SimplifiedOnly ? 1 : 0;
        traditionalOnly += kind.form == HanForm::TraditionalOnly ? 1 : 0;
        reading.kana += IsKana(kind.charClass) ? 1 : 0;
        reading.cjk += IsHan(kind.charClass) || IsKana(kind.charClass) ? 1 : 0;
        ++i;
    }
    // Chinese text is written in one of its two scripts: a field that mixes
    // characters only one script has with characters only the other has is
    // a wrong reading.
    reading.cost += 12 * std::min(simplifiedOnly, traditionalOnly);
    // A field that is one accented letter and nothing else is no title.
    reading.cost += loneLatinLetter && shown == 1 ? 12 : 0;
}

// Most Chinese and Japanese tags have no field in plain English, and text
// written in GBK on a mainland system is seldom Japanese. The kana rows of
// GBK are where Big5's most common characters fall, so without this a short
// Big5 title often reads as a few kana.
long TagCost(const LegacyReading& reading, LegacyEncoding encoding, long englishFields) {
    long cost = reading.cjk > 0 ? 5 * englishFields : 0;
    if (encoding == LegacyEncoding::Gb18030 && reading.kana > 0) {
        cost += 8;
    }
    return cost;
}

} // namespace tags
