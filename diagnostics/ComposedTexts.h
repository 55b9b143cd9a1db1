#pragma once
// The program's sentences made of parts at run time (a translated frame around a reader's phrase, a
// cause, a path or a title), each made by the code that shows it from sample inputs, in the current
// language: the language check looks for English left inside them.
#include <string>
#include <utility>
#include <vector>

namespace PlvTest {

struct ComposedText {
    std::string name; // what the sentence is, for the check's line
    std::wstring text;
};

std::vector<ComposedText> ComposedTexts();

// For each sentence made in a language, the English that stands inside it: (its name, the fragment).
// The two lists are the same sentences in the same order, made in English and in the language.
std::vector<std::pair<std::string, std::wstring>> EnglishInside(const std::vector<ComposedText>& english,
                                                                const std::vector<ComposedText>& translated);

} // namespace PlvTest
