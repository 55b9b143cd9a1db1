#pragma once
// The language tables: (English, translation) pairs compiled into the program, one file per language.
#include <cstddef>
#include <iterator>

namespace PlvLang {

struct Pair {
    const wchar_t* english;
    const wchar_t* translation;
};

// Every English text the user interface shows, each once.
extern const wchar_t* const EnglishTexts[];
extern const size_t EnglishTextCount;

// Each table ends with a pair whose English text is null.
extern const Pair PairsFr[]; // French
extern const Pair PairsAr[]; // Arabic
extern const Pair PairsBg[]; // Bulgarian
extern const Pair PairsZhCn[]; // Chinese (Simplified)
extern const Pair PairsZhTw[]; // Chinese (Traditional)
extern const Pair PairsHr[]; // Croatian
extern const Pair PairsCs[]; // Czech
extern const Pair PairsDa[]; // Danish
extern const Pair PairsNl[]; // Dutch
extern const Pair PairsEt[]; // Estonian
extern const Pair PairsFi[]; // Finnish
extern const Pair PairsDe[]; // German
extern const Pair PairsEl[]; // Greek
extern const Pair PairsHe[]; // Hebrew
extern const Pair PairsHu[]; // Hungarian
extern const Pair PairsIt[]; // Italian
extern const Pair PairsJa[]; // Japanese
extern const Pair PairsKo[]; // Korean
extern const Pair PairsLv[]; // Latvian
extern const Pair PairsLt[]; // Lithuanian
extern const Pair PairsNb[]; // Norwegian Bokmål
extern const Pair PairsPl[]; // Polish
extern const Pair PairsPtBr[]; // Portuguese (Brazil)
extern const Pair PairsPtPt[]; // Portuguese (Portugal)
extern const Pair PairsRo[]; // Romanian
extern const Pair PairsRu[]; // Russian
extern const Pair PairsSrLatn[]; // Serbian (Latin)
extern const Pair PairsSk[]; // Slovak
extern const Pair PairsSl[]; // Slovenian
extern const Pair PairsEs[]; // Spanish
extern const Pair PairsSv[]; // Swedish
extern const Pair PairsTh[]; // Thai
extern const Pair PairsTr[]; // Turkish
extern const Pair PairsUk[]; // Ukrainian

} // namespace PlvLang
