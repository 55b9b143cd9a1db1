// Every English text that the code hands to the lookup as a literal is held by every language's
// table: a new text that was not added to the tables is caught here, wherever it was written.
#include "base/Lang.h"
#include "base/lang/Tables.h"
#include "base/Text.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace PlvTestSupport;

namespace {

struct FoundText {
    std::wstring text;
    int line = 0;
};

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsLiteralPrefix(std::string_view word)
{
    for (std::string_view prefix : {"L", "u8", "u", "U", "R", "LR", "u8R", "uR", "UR"}) {
        if (word == prefix)
            return true;
    }
    return false;
}

// Reads C++ source far enough to find the lookup's calls: comments, character literals and every kind
// of string literal are stepped over whole, so a parenthesis or comma inside them counts for nothing.
class SourceScanner {
public:
    SourceScanner(std::string_view source, bool unqualifiedTranslate, bool unqualifiedFormat)
        : s_(source), translate_(unqualifiedTranslate), format_(unqualifiedFormat)
    {
    }

    // The literal texts of every call: the first argument when it is nothing but wide literals (adjacent
    // ones joined), or each branch of a conditional that is. Arguments of any other form are the
    // caller's variables and are not looked at.
    std::vector<FoundText> Texts()
    {
        std::vector<FoundText> found;
        while (at_ < s_.size()) {
            if (SkipCommentOrQuote())
                continue;
            if (!IsNameChar(s_[at_])) {
                at_++;
                continue;
            }
            const size_t start = at_;
            const std::string_view name = Word();
            if (SkipPrefixedQuote(name))
                continue;
            const bool qualified = start >= 9 && s_.substr(start - 9, 9) == "PlvLang::" &&
                                   (start == 9 || !IsNameChar(s_[start - 10]));
            // A member (x.Format) or another namespace's function (Other::Format) is not the lookup.
            const char before = start > 0 ? s_[start - 1] : ' ';
            const bool other = before == '.' || before == '>' || (before == ':' && !qualified);
            const bool lookup = (name == "Translate" && (qualified || translate_)) ||
                                (name == "Format" && (qualified || format_));
            if (!lookup || other)
                continue;
            size_t open = at_;
            while (open < s_.size() && IsBlank(s_[open]))
                open++;
            if (open >= s_.size() || s_[open] != '(')
                continue;
            at_ = open + 1;
            ReadArgument(found);
            // Calls nested inside the argument are calls too.
            at_ = open + 1;
        }
        return found;
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    std::string_view Word()
    {
        const size_t start = at_;
        while (at_ < s_.size() && IsNameChar(s_[at_]))
            at_++;
        return s_.substr(start, at_ - start);
    }

    int LineAt(size_t at) const
    {
        int line = 1;
        for (size_t i = 0; i < at && i < s_.size(); i++)
            line += s_[i] == '\n';
        return line;
    }

    // A comment or an unprefixed literal at at_: stepped over.
    bool SkipCommentOrQuote()
    {
        if (s_.compare(at_, 2, "//") == 0) {
            const size_t end = s_.find('\n', at_);
            at_ = end == std::string_view::npos ? s_.size() : end;
            return true;
        }
        if (s_.compare(at_, 2, "/*") == 0) {
            const size_t end = s_.find("*/", at_ + 2);
            at_ = end == std::string_view::npos ? s_.size() : end + 2;
            return true;
        }
        if (s_[at_] == '\'') {
            SkipQuoted();
            return true;
        }
        if (s_[at_] == '"') {
            ReadLiteral();
            return true;
        }
        return false;
    }

    // After a word: when the word is a literal's prefix and a quote follows, the literal is stepped over.
    bool SkipPrefixedQuote(std::string_view word)
    {
        if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'') || !IsLiteralPrefix(word))
            return false;
        if (s_[at_] == '\'')
            SkipQuoted();
        else
            ReadLiteral(word.ends_with("R"));
        return true;
    }

    void SkipQuoted()
    {
        for (at_++; at_ < s_.size() && s_[at_] != '\''; at_++) {
            if (s_[at_] == '\\')
                at_++;
        }
        at_++;
    }

    // Reads the literal whose quote is at at_ and gives its text; a raw literal gives its characters as written.
    std::wstring ReadLiteral(bool raw = false)
    {
        if (raw) {
            const size_t open = s_.find('(', at_);
            if (open == std::string_view::npos) {
                at_ = s_.size();
                return {};
            }
            const std::string delimiter = ")" + std::string(s_.substr(at_ + 1, open - at_ - 1)) + "\"";
            const size_t close = s_.find(delimiter, open);
            if (close == std::string_view::npos) {
                at_ = s_.size();
                return {};
            }
            at_ = close + delimiter.size();
            return PlvText::Wide(s_.substr(open + 1, close - open - 1));
        }
        // Plain runs are UTF-8 as the file holds them; an escape stands for one UTF-16 unit.
        std::wstring text;
        std::string run;
        for (at_++; at_ < s_.size() && s_[at_] != '"'; at_++) {
            if (s_[at_] != '\\' || at_ + 1 >= s_.size()) {
                run += s_[at_];
                continue;
            }
            text += PlvText::Wide(run);
            run.clear();
            const char c = s_[++at_];
            switch (c) {
            case 'n': text += L'\n'; break;
            case 't': text += L'\t'; break;
            case 'r': text += L'\r'; break;
            case '0': text += L'\0'; break;
            case 'x':
            case 'u': {
                unsigned code = 0;
                for (int digits = 0; digits < (c == 'u' ? 4 : 8) && at_ + 1 < s_.size() &&
                                     PlvText::HexDigit((unsigned char)s_[at_ + 1]) >= 0;
                     digits++)
                    code = code * 16 + PlvText::HexDigit((unsigned char)s_[++at_]);
                text += (wchar_t)code;
                break;
            }
            default: text += (wchar_t)(unsigned char)c; break; // \" \\ \' \?
            }
        }
        at_++;
        return text + PlvText::Wide(run);
    }

    // One branch of the argument: wide literals only (joined), or something else.
    struct Branch {
        std::wstring text;
        bool literal = true;
        bool any = false;
        int line = 0;
    };

    void ReadArgument(std::vector<FoundText>& found)
    {
        std::vector<Branch> branches(1);
        bool conditional = false;
        int depth = 0;
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (IsBlank(c) || s_.compare(at_, 2, "//") == 0 || s_.compare(at_, 2, "/*") == 0) {
                if (!SkipCommentOrQuote())
                    at_++;
                continue;
            }
            if (depth == 0 && (c == ',' || c == ')' || c == ';'))
                break;
            Branch& branch = branches.back();
            if (IsNameChar(c)) {
                const size_t start = at_;
                const std::string_view word = Word();
                if (depth == 0 && (word == "L" || word == "LR") && at_ < s_.size() && s_[at_] == '"') {
                    if (!branch.any)
                        branch.line = LineAt(start);
                    branch.any = true;
                    branch.text += ReadLiteral(word == "LR");
                    continue;
                }
                SkipPrefixedQuote(word);
                branch.literal = false;
                continue;
            }
            if (SkipCommentOrQuote()) {
                branch.literal = false;
                continue;
            }
            if (depth == 0 && c == '?' && !conditional) {
                // What stood before the "?" is the condition, never a text.
                conditional = true;
                branches.assign(1, Branch());
                at_++;
                continue;
            }
            if (depth == 0 && conditional && c == ':' && s_.compare(at_, 2, "::") != 0 && s_[at_ - 1] != ':') {
                branches.emplace_back();
                at_++;
                continue;
            }
            if (c == '(' || c == '[' || c == '{')
                depth++;
            else if (c == ')' || c == ']' || c == '}')
                depth--;
            branch.literal = false;
            at_++;
        }
        for (const Branch& branch : branches) {
            if (branch.literal && branch.any)
                found.push_back({branch.text, branch.line});
        }
    }

    std::string_view s_;
    bool translate_;
    bool format_;
    size_t at_ = 0;
};

std::vector<std::wstring> TextsOf(std::string_view source, bool unqualified = false)
{
    std::vector<std::wstring> texts;
    for (const FoundText& found : SourceScanner(source, unqualified, unqualified).Texts())
        texts.push_back(found.text);
    return texts;
}

TEST(SourceTexts, TheScannerFindsTheLiteralsOfTheLookupsCalls)
{
    struct Case {
        const char* source;
        std::vector<std::wstring> texts;
    };
    const Case cases[] = {
        {R"x(a = PlvLang::Translate(L"Open");)x", {L"Open"}},
        {R"x(PlvLang::Format(L"Delete \"%1\"?\n\nOnly the "
                L"collection.", name, L"x");)x", {L"Delete \"%1\"?\n\nOnly the collection."}},
        {R"x(PlvLang::Translate(pinned ? L"Unp&in" : L"P&in"))x", {L"Unp&in", L"P&in"}},
        {R"x(PlvLang::Translate(a == L"x" ? L"Yes" : L"No"))x", {L"Yes", L"No"}},
        {R"x(PlvLang::Translate(flag ? text.c_str() : L"Plain"))x", {L"Plain"}},
        {R"x(PlvLang::Translate(english); PlvLang::Format(question, L"not a key");)x", {}},
        {R"x(PlvLang::Translate(L"a" + suffix))x", {}},
        {R"x(PlvLang::Format(std::wstring(L"x").c_str()))x", {}},
        {R"x(// PlvLang::Translate(L"commented")
            /* PlvLang::Translate(L"also commented") */ s = "PlvLang::Translate(L\"quoted\")";)x", {}},
        {R"x(Other::Format(L"%d"); item.Format(L"y"); PlvSetup::FormatText(L"z"); MyPlvLang::Translate(L"w");)x", {}},
        {R"x(PlvLang::Translate(L"Tab\tand \\ and \x41 and caf\u00e9"))x", {L"Tab\tand \\ and A and caf\u00e9"}},
        {"PlvLang::Translate(L\"Gr\xC3\xB6\xC3\x9F\x65\")", {L"Gr\u00f6\u00dfe"}},
        {R"x(PlvLang::Translate(PlvLang::Translate(L"Inner")))x", {L"Inner"}},
        {R"x(PlvLang::Translate(LR"(Raw "quoted" (text))"))x", {L"Raw \"quoted\" (text)"}},
        {R"x(PlvLang::Translate (L"Spaced"))x", {L"Spaced"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextsOf(c.source), c.texts) << c.source;

    // Unqualified calls count only where the file brings the lookup's names in.
    EXPECT_EQ(TextsOf(R"x(Translate(L"Bare"); Format(L"%1 bare", x);)x"), std::vector<std::wstring>{});
    EXPECT_EQ(TextsOf(R"x(Translate(L"Bare"); Format(L"%1 bare", x);)x", true),
              (std::vector<std::wstring>{L"Bare", L"%1 bare"}));
}

// Every file of the product's folders, with its path relative to the source tree.
void CollectSources(const std::wstring& root, const std::wstring& folder, std::vector<std::wstring>& files)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((root + L"\\" + folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring relative = folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The language folder holds the lookup itself and the tables, not calls of it.
            if (relative != L"base\\lang")
                CollectSources(root, relative, files);
        } else if (name.size() > 4 && (name.ends_with(L".cpp") || name.ends_with(L".h"))) {
            files.push_back(relative);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

TEST(SourceTexts, EveryLiteralTheCodeTranslatesIsInEveryTable)
{
    const std::set<std::wstring_view> english(PlvLang::EnglishTexts, PlvLang::EnglishTexts + PlvLang::EnglishTextCount);
    const std::wstring root = SourcePath("");
    std::vector<std::wstring> files;
    for (const wchar_t* folder : {L"base", L"app", L"listview", L"programs", L"search", L"launch", L"integration", L"panels",
                                  L"appearance", L"webdata", L"widgets", L"diagnostics"})
        CollectSources(root, folder, files);
    ASSERT_GT(files.size(), 100u) << "the product's sources were not found under " << Printable(root);

    size_t checked = 0;
    for (const std::wstring& file : files) {
        const std::string source = ReadFileBytes(root + L"\\" + file);
        ASSERT_FALSE(source.empty()) << Printable(file);
        const bool translate = source.find("using PlvLang::Translate;") != std::string::npos ||
                               source.find("using namespace PlvLang;") != std::string::npos;
        const bool format = source.find("using PlvLang::Format;") != std::string::npos ||
                            source.find("using namespace PlvLang;") != std::string::npos;
        for (const FoundText& found : SourceScanner(source, translate, format).Texts()) {
            checked++;
            const std::string where = Printable(file) + ":" + std::to_string(found.line) + " \"" +
                                      Printable(found.text) + "\"";
            if (!english.count(found.text)) {
                ADD_FAILURE() << where << " is not in the English list of base/lang/English.cpp";
                continue;
            }
            for (unsigned index = 1; index < PlvLang::Count(); index++)
                EXPECT_FALSE(PlvLang::TranslateInto(index, found.text.c_str()).empty())
                    << where << " has no " << Printable(PlvLang::Info(index).code) << " translation";
        }
    }
    // Hundreds of texts go through the lookup: a scan that finds few of them is broken, not done.
    EXPECT_GT(checked, 400u);
}

} // namespace
