#pragma once
// Every text the user sees is written in English in the code and passed through this lookup.
// The language is decided once per process; a change takes effect at the next start.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace PlvLang {

struct Pair;

struct LanguageInfo {
    const wchar_t* code;       // as stored in Settings\Language and typed on the command line
    const wchar_t* nativeName; // the language's name in that language
    LANGID langId;
    unsigned char rightToLeft; // reported only; no window is mirrored for it
    const Pair* pairs;         // null for English
};

// The current language's text for an English text; the argument itself when there is no
// non-empty translation. Null gives null. The result is never freed by the caller.
const wchar_t* Translate(const wchar_t* english);

// The translation with every "%1", "%2", "%3" replaced by the matching string, its bidirectional
// controls made inert (PlvText::BidiInert). Any other "%" is copied as it is.
std::wstring Format(const wchar_t* english, const std::wstring& first = {}, const std::wstring& second = {},
                    const std::wstring& third = {});

// Index of the current language (0 to 34), decided on first use.
int Current();
// The language a start of the menu shows (the saved one, else the one of Windows), also where this
// process was told to speak another.
int ChosenLanguage();
// English for the rest of the process: the diagnostic command line prints the texts of the code.
void ForceEnglish();
// The language of the rest of the process, for tests that lay windows out in each language in turn.
void UseForTests(unsigned index);

const LanguageInfo& Info(unsigned index); // an index of 35 or more gives English
unsigned Count();
int IndexOfCode(const std::wstring& code); // -2 when no code matches
unsigned PairCount(unsigned index);

// Index saved in Settings\Language; -1 when absent, unreadable or unknown.
int SavedLanguage();
// Writes the code of 0..34, or removes the value for any other index (the same as Windows).
// Removing succeeds only when the value is gone afterwards or was never there.
[[nodiscard]] bool SaveLanguage(int index);
// The language matching the user's Windows display language.
int SystemLanguage();
// The same rules for a given language identifier.
int LanguageForLangId(LANGID id);

// For 0 or above 34 the English text; else its translation, or empty when the table lacks it.
std::wstring TranslateInto(unsigned index, const std::wstring& english);

// Problems of a language's table in table order: (English text, problem text).
std::vector<std::pair<std::wstring, std::wstring>> CheckTranslations(unsigned index);
// The same checks over any table ending with a null English text.
std::vector<std::pair<std::wstring, std::wstring>> CheckPairs(const Pair* pairs);

// English left inside a translated text: the longest run of three or more words of the English text,
// at least two of them in small letters, that stands word for word in the translation, as the
// translation writes it; empty when there is none. Words are runs of ASCII letters, digits and
// apostrophes; names ("TAVIK Start Menu", "MET Norway") are capitalised and so never make a run alone.
std::wstring EnglishInside(const std::wstring& english, const std::wstring& translated);

} // namespace PlvLang
