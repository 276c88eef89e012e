#include "tags/LegacyTextCost.h"

namespace tags {
namespace cost {

void Word::Add(CharClass c) {
    switch (c) {
    case CharClass::LatinLetter:
        ++latin;
        break;
    case CharClass::RareLatinLetter:
        ++rareLatin;
        break;
    case CharClass::Greek:
        ++greek;
        break;
    case CharClass::Cyrillic:
        ++cyrillic;
        break;
    default:
        ++ascii;
        break;
    }
}

// A letter beyond ASCII costs little inside a word of its own script and much
// where it stands alone or among letters of another script, which is what a
// wrong reading gives.
long Word::Cost() const {
    const long length = Length();
    const bool alone = length == 1;
    const long latinCost = ascii > 0 && greek + cyrillic == 0 ? 12 : alone ? 16 : 22;
    const long rareCost = ascii > 0 ? 24 : 28;
    const long cyrillicCost = cyrillic == length && !alone ? 12 : 24;
    const long greekCost = greek == length && !alone ? 14 : 24;
    return 8 * ascii + latinCost * latin + rareCost * rareLatin + cyrillicCost * cyrillic +
           greekCost * greek;
}

// A Han character run together with a Latin word, or a small kana or a
// lengthening mark that follows no kana, is what a wrong reading makes.
// Chinese text does set capitals next to Han characters ("K歌之王"), but
// hardly ever a lower-case letter, let alone a letter on either side.
long ContextCost(CharClass c, CharClass before, CharClass after) {
    if (IsHan(c)) {
        const long lower =
            (before == CharClass::AsciiLower ? 8 : 0) + (after == CharClass::AsciiLower ? 8 : 0);
        return IsAsciiLetter(before) && IsAsciiLetter(after) ? std::max(lower, 16L) : lower;
    }
    return IsKana(before) ? 0 : 8;
}

} // namespace cost

void CFieldCost::CloseOpenWord() {
    const long length = m_word.Length();
    m_reading.cost += m_word.Cost();
    m_shown += length;
    m_loneLatinLetter = length == 1 && m_word.latin == 1;
    m_word = cost::Word();
    m_inWord = false;
}

void CFieldCost::AddKana(CharClass c) {
    if (c == CharClass::SmallKana || c == CharClass::ProlongedSound) {
        m_reading.cost += cost::ContextCost(c, m_last, CharClass::AsciiSpace);
    }
    ++m_reading.kana;
    ++m_reading.cjk;
}

bool CFieldCost::Finish() {
    if (m_pendingHan) {
        m_reading.cost += cost::ContextCost(m_pendingClass, m_pendingBefore, CharClass::AsciiSpace);
        m_pendingHan = false;
    }
    CloseWord();
    // Chinese text is written in one of its two scripts: a field that mixes
    // characters only one script has with characters only the other has is
    // a wrong reading.
    m_reading.cost += 12 * std::min(m_simplifiedOnly, m_traditionalOnly);
    // A field that is one accented letter and nothing else is no title.
    m_reading.cost += m_loneLatinLetter && m_shown == 1 ? 12 : 0;
    return m_reading.cost < m_limit;
}

// Most Chinese and Japanese tags have no field in plain English, and text
// written in GBK on a mainland system is seldom Japanese. The kana rows of
// GBK are where Big5's most common characters fall, so without this a short
// Big5 title often reads as a few kana.
long TagCost(const LegacyReading& reading, platform::LegacyEncoding encoding, long englishFields) {
    long cost = reading.cjk > 0 ? 5 * englishFields : 0;
    if (encoding == platform::LegacyEncoding::Gb18030 && reading.kana > 0) {
        cost += 8;
    }
    return cost;
}

} // namespace tags
