// Every English text that the code hands to the lookup as a literal is held by every language's
// table: a new text that was not added to the tables is caught here, wherever it was written. A
// literal counts as handed to the lookup also when it goes through a helper that hands its
// parameter on (a dialog row, a warning), or when it is a named constant that is handed on. A named
// constant called ...Text counts wherever it goes.
#include "base/Lang.h"
#include "base/lang/Tables.h"
#include "base/Text.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <map>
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

// The functions that hand a text parameter on to the lookup: name -> the parameters' places.
using Helpers = std::map<std::string, std::set<size_t>>;
// The named wide texts of a file: name -> text.
using Constants = std::map<std::string, std::wstring>;

// Reads C++ source far enough to find the lookup's calls: comments, character literals and every kind
// of string literal are stepped over whole, so a parenthesis or comma inside them counts for nothing.
class SourceScanner {
public:
    SourceScanner(std::string_view source, bool unqualifiedTranslate, bool unqualifiedFormat,
                  const Helpers* helpers = nullptr, const Constants* constants = nullptr)
        : s_(source), translate_(unqualifiedTranslate), format_(unqualifiedFormat), helpers_(helpers),
          constants_(constants)
    {
    }

    // The text of the literal whose quote is at the place, with the wide literals right after it
    // joined to it.
    std::wstring LiteralsFrom(size_t quote)
    {
        at_ = quote;
        std::wstring text = ReadLiteral();
        for (;;) {
            while (at_ < s_.size() && IsBlank(s_[at_]))
                at_++;
            if (s_.compare(at_, 2, "L\"") != 0)
                return text;
            at_++;
            text += ReadLiteral();
        }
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
            // A helper that hands a parameter on to the lookup may be called with its namespace.
            const auto helper = helpers_ ? helpers_->find(std::string(name)) : Helpers::const_iterator();
            const bool helped = helpers_ && helper != helpers_->end() && before != '.' && before != '>';
            if ((!lookup || other) && !helped)
                continue;
            size_t open = at_;
            while (open < s_.size() && IsBlank(s_[open]))
                open++;
            if (open >= s_.size() || s_[open] != '(')
                continue;
            if (lookup && !other) {
                at_ = open + 1;
                ReadArgument(found);
            } else {
                for (size_t parameter : helper->second) {
                    at_ = open + 1;
                    bool reached = true;
                    for (size_t skip = 0; skip < parameter && reached; skip++)
                        reached = SkipArgument();
                    if (reached)
                        ReadArgument(found);
                }
            }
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

    // Steps over one argument and its comma; false when the call's arguments ended first.
    bool SkipArgument()
    {
        int depth = 0;
        while (at_ < s_.size()) {
            if (SkipCommentOrQuote())
                continue;
            const char c = s_[at_];
            if (IsNameChar(c)) {
                SkipPrefixedQuote(Word());
                continue;
            }
            if (depth == 0 && c == ',') {
                at_++;
                return true;
            }
            if (depth == 0 && (c == ')' || c == ';'))
                return false;
            if (c == '(' || c == '[' || c == '{')
                depth++;
            else if (c == ')' || c == ']' || c == '}')
                depth--;
            at_++;
        }
        return false;
    }

    // One branch of the argument: wide literals only (joined), or something else.
    struct Branch {
        std::wstring text;
        bool literal = true;
        bool any = false;
        bool named = false;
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
                    if (branch.named)
                        branch.literal = false;
                    if (!branch.any)
                        branch.line = LineAt(start);
                    branch.any = true;
                    branch.text += ReadLiteral(word == "LR");
                    continue;
                }
                if (depth == 0 && !branch.any && branch.literal && constants_) {
                    // A named text stands for its literal when it is all the branch holds.
                    const auto constant = constants_->find(std::string(word));
                    const char before = start > 0 ? s_[start - 1] : ' ';
                    if (constant != constants_->end() && before != '.' && before != '>' && before != ':') {
                        branch.line = LineAt(start);
                        branch.any = true;
                        branch.text = constant->second;
                        branch.named = true;
                        continue;
                    }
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
    const Helpers* helpers_;
    const Constants* constants_;
    size_t at_ = 0;
};

// The source with its comments and the insides of its literals blanked out, place for place, so
// that only code is left to read.
std::string CodeOnly(std::string_view s)
{
    std::string code(s);
    size_t at = 0;
    auto blank = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && i < code.size(); i++) {
            if (code[i] != '\n')
                code[i] = ' ';
        }
    };
    while (at < s.size()) {
        if (s.compare(at, 2, "//") == 0) {
            const size_t end = std::min(s.find('\n', at), s.size());
            blank(at, end);
            at = end;
        } else if (s.compare(at, 2, "/*") == 0) {
            const size_t end = std::min(s.find("*/", at + 2), s.size() - 2) + 2;
            blank(at, end);
            at = end;
        } else if (s[at] == '"' && at > 0 && s[at - 1] == 'R' && (at < 2 || !IsNameChar(s[at - 2]) || s[at - 2] == 'L' ||
                                                                  s[at - 2] == 'u' || s[at - 2] == 'U' || s[at - 2] == '8')) {
            const size_t open = std::min(s.find('(', at), s.size());
            const std::string delimiter = ")" + std::string(s.substr(at + 1, open - at - 1)) + "\"";
            const size_t close = std::min(s.find(delimiter, open), s.size());
            blank(at + 1, close + delimiter.size() - 1);
            at = close + delimiter.size();
        } else if (s[at] == '"' || (s[at] == '\'' && (at == 0 || !IsNameChar(s[at - 1]) || s[at - 1] == 'L'))) {
            const char quote = s[at];
            size_t end = at + 1;
            while (end < s.size() && s[end] != quote && s[end] != '\n')
                end += s[end] == '\\' ? 2 : 1;
            blank(at + 1, end);
            at = end + 1;
        } else {
            at++;
        }
    }
    return code;
}

// The place after the bracket that closes the one at the place (code only).
size_t ClosingOf(std::string_view code, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < code.size(); i++) {
        if (code[i] == '(' || code[i] == '[' || code[i] == '{')
            depth++;
        else if ((code[i] == ')' || code[i] == ']' || code[i] == '}') && --depth == 0)
            return i + 1;
    }
    return code.size();
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The arguments (or parameters) between the brackets, split at their own commas.
std::vector<std::string_view> ArgumentsIn(std::string_view code, size_t open, size_t close)
{
    std::vector<std::string_view> parts;
    int depth = 0;
    size_t from = open + 1;
    for (size_t i = open + 1; i + 1 < close; i++) {
        const char c = code[i];
        if (c == '(' || c == '[' || c == '{' || c == '<')
            depth++;
        else if (c == ')' || c == ']' || c == '}' || (c == '>' && code[i - 1] != '-'))
            depth--;
        else if (c == ',' && depth == 0) {
            parts.push_back(Trimmed(code.substr(from, i - from)));
            from = i + 1;
        }
    }
    if (close > from + 1 || !parts.empty())
        parts.push_back(Trimmed(code.substr(from, close - 1 - from)));
    return parts;
}

// The calls in the code as (name, place of its opening bracket); a member's call is left out.
std::vector<std::pair<std::string_view, size_t>> CallsIn(std::string_view code, size_t from, size_t to)
{
    std::vector<std::pair<std::string_view, size_t>> calls;
    for (size_t at = from; at < to;) {
        if (!IsNameChar(code[at])) {
            at++;
            continue;
        }
        const size_t start = at;
        while (at < to && IsNameChar(code[at]))
            at++;
        size_t open = at;
        while (open < to && std::isspace(static_cast<unsigned char>(code[open])))
            open++;
        const char before = start > 0 ? code[start - 1] : ' ';
        const std::string_view name = code.substr(start, at - start);
        // The lookup is PlvLang's own: another namespace's Translate is not it.
        const bool otherLookup = (name == "Translate" || name == "Format") && before == ':' &&
                                 !(start >= 9 && code.substr(start - 9, 9) == "PlvLang::");
        if (open < to && code[open] == '(' && before != '.' && before != '>' && !otherLookup &&
            !std::isdigit(static_cast<unsigned char>(code[start])))
            calls.emplace_back(name, open);
    }
    return calls;
}

// The functions defined in the source that hand one of their text parameters to the lookup as its
// first argument (the parameter itself or its c_str()), or on to another such function, with the
// places of those parameters. The known helpers of other files count for the hand-on.
Helpers HelpersIn(std::string_view source, const Helpers& known = {})
{
    static const std::set<std::string_view> keywords = {"if", "for", "while", "switch", "catch", "return", "sizeof",
                                                        "alignof", "decltype", "noexcept", "static_assert"};
    const std::string code = CodeOnly(source);
    struct Definition {
        std::string name;
        std::vector<std::string> parameters; // empty for one that holds no text
        size_t bodyFrom, bodyTo;
    };
    std::vector<Definition> definitions;
    for (const auto& [name, open] : CallsIn(code, 0, code.size())) {
        if (keywords.count(name))
            continue;
        const size_t close = ClosingOf(code, open);
        size_t body = close;
        for (;;) {
            while (body < code.size() && std::isspace(static_cast<unsigned char>(code[body])))
                body++;
            bool word = false;
            for (std::string_view tail : {"const", "noexcept", "override", "final"}) {
                if (code.compare(body, tail.size(), tail) == 0 && !IsNameChar(code[body + tail.size()])) {
                    body += tail.size();
                    word = true;
                }
            }
            if (!word)
                break;
        }
        if (body >= code.size() || code[body] != '{')
            continue;
        Definition definition{std::string(name), {}, body, ClosingOf(code, body)};
        for (std::string_view parameter : ArgumentsIn(code, open, close)) {
            parameter = parameter.substr(0, std::min(parameter.find('='), parameter.size()));
            parameter = Trimmed(parameter);
            size_t last = parameter.size();
            while (last > 0 && IsNameChar(parameter[last - 1]))
                last--;
            const bool text = parameter.find("wchar_t") != std::string_view::npos ||
                              parameter.find("wstring") != std::string_view::npos;
            definition.parameters.push_back(text ? std::string(parameter.substr(last)) : std::string());
        }
        definitions.push_back(std::move(definition));
    }
    Helpers found;
    auto handsOn = [&](const std::string& name, size_t place) {
        if (name == "Translate" || name == "Format")
            return place == 0;
        for (const Helpers* helpers : {static_cast<const Helpers*>(&found), &known}) {
            const auto helper = helpers->find(name);
            if (helper != helpers->end() && helper->second.count(place))
                return true;
        }
        return false;
    };
    for (bool grew = true; grew;) {
        grew = false;
        for (const Definition& definition : definitions) {
            for (const auto& [called, open] : CallsIn(code, definition.bodyFrom, definition.bodyTo)) {
                const std::vector<std::string_view> arguments = ArgumentsIn(code, open, ClosingOf(code, open));
                for (size_t place = 0; place < arguments.size(); place++) {
                    if (!handsOn(std::string(called), place))
                        continue;
                    for (size_t parameter = 0; parameter < definition.parameters.size(); parameter++) {
                        const std::string& named = definition.parameters[parameter];
                        if (!named.empty() && (arguments[place] == named || arguments[place] == named + ".c_str()") &&
                            found[definition.name].insert(parameter).second)
                            grew = true;
                    }
                }
            }
        }
    }
    return found;
}

// The named wide texts of the source: "const wchar_t Name[] = L"..."" and its like.
Constants ConstantsIn(std::string_view source)
{
    const std::string code = CodeOnly(source);
    Constants found;
    for (size_t at = code.find("wchar_t"); at != std::string::npos; at = code.find("wchar_t", at + 1)) {
        const size_t end = code.find_first_of(";{(", at);
        if (end == std::string::npos || code[end] != ';')
            continue;
        const size_t equals = code.find('=', at);
        const size_t statement = code.find_last_of(";{}(,", at);
        if (equals > end || code.substr(statement + 1, at - statement - 1).find("const") == std::string::npos)
            continue;
        const std::string_view head = std::string_view(code).substr(at + 7, equals - at - 7);
        std::string_view declared = Trimmed(head);
        if (declared.ends_with("[]"))
            declared = Trimmed(declared.substr(0, declared.size() - 2));
        size_t name = declared.size();
        while (name > 0 && IsNameChar(declared[name - 1]))
            name--;
        const std::string_view rest = Trimmed(declared.substr(0, name));
        if (name == declared.size() || !(rest.empty() || rest == "*" || rest == "* const" || rest == "*const"))
            continue;
        size_t quote = equals + 1;
        while (quote < end && std::isspace(static_cast<unsigned char>(code[quote])))
            quote++;
        if (code.compare(quote, 2, "L\"") != 0)
            continue;
        // The text runs to the statement's end: adjacent literals only.
        SourceScanner scanner(source, false, false);
        found[std::string(declared.substr(name))] = scanner.LiteralsFrom(quote + 1);
    }
    return found;
}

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

TEST(SourceTexts, TextsHandedToHelpersAndNamedTextsAreFound)
{
    const std::string source = R"x(
namespace {
const wchar_t Refused[] = L"Refused "
                          L"twice.";
constexpr const wchar_t* Plain = L"Plain";
const wchar_t* const Kept = L"Kept";
const wchar_t Registry[] = L"Registry";
void Warn(HWND owner, const wchar_t* text) { MessageBoxW(owner, PlvLang::Translate(text), L"x", 0); }
DialogItem HeadingItem(const wchar_t* text)
{
    item.label = PlvLang::Translate(text);
}
void Shout(int times, const std::wstring& what) const { Warn(nullptr, what.c_str()); }
void Show(const wchar_t* text) { MessageBoxW(nullptr, text, Other::Translate(text), 0); }
std::wstring Label(const wchar_t* text) { return PlvLang::Format(L"%1:", text); }
} // namespace
void Run()
{
    Warn(owner, L"Warned");
    items.push_back(HeadingItem(L"Heading " L"joined"));
    Shout(2, L"Shouted");
    Show(L"Not translated");
    Label(L"Not a key");
    Warn(owner, Refused);
    PlvLang::Translate(Plain);
    PlvLang::Translate(flag ? Kept : L"Other");
    SetValue(Registry);
    PlvLang::Translate(Registry + 1);
    dialog.Warn(L"A member's");
    if (Warn(owner, L"In a condition")) {}
}
)x";
    EXPECT_EQ(HelpersIn(source), (Helpers{{"Warn", {1}}, {"HeadingItem", {0}}, {"Shout", {1}}}));
    EXPECT_EQ(ConstantsIn(source),
              (Constants{{"Refused", L"Refused twice."}, {"Plain", L"Plain"}, {"Kept", L"Kept"}, {"Registry", L"Registry"}}));
    // A helper of an included header counts as the file's own do.
    EXPECT_EQ(HelpersIn("void Ask(const wchar_t* title) { Warn(nullptr, title); }", {{"Warn", {1}}}),
              (Helpers{{"Ask", {0}}}));

    const Helpers helpers = HelpersIn(source);
    const Constants constants = ConstantsIn(source);
    std::vector<std::wstring> texts;
    for (const FoundText& found : SourceScanner(source, false, false, &helpers, &constants).Texts())
        texts.push_back(found.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"%1:", L"Warned", L"Heading joined", L"Shouted", L"Refused twice.",
                                                L"Plain", L"Kept", L"Other", L"In a condition"}));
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

    // The helpers that hand their texts on to the lookup, by the file that defines them: a file
    // may call its own and those of the headers it includes (a header's and its source's count
    // alike). Helpers that hand on to another file's helpers are found on a second round.
    std::map<std::wstring, std::string> sources;
    for (const std::wstring& file : files) {
        sources[file] = ReadFileBytes(root + L"\\" + file);
        ASSERT_FALSE(sources[file].empty()) << Printable(file);
    }
    auto stem = [](std::wstring path) {
        std::replace(path.begin(), path.end(), L'/', L'\\');
        return path.substr(0, path.rfind(L'.'));
    };
    auto includedStems = [&](const std::string& source) {
        std::vector<std::wstring> stems;
        for (size_t at = source.find("#include \""); at != std::string::npos; at = source.find("#include \"", at + 1)) {
            const size_t end = source.find('"', at + 10);
            if (end != std::string::npos)
                stems.push_back(stem(PlvText::Wide(source.substr(at + 10, end - at - 10))));
        }
        return stems;
    };
    std::map<std::wstring, Helpers> helpersOf; // by stem
    auto reachable = [&](const std::wstring& file) {
        Helpers helpers = helpersOf[stem(file)];
        for (const std::wstring& included : includedStems(sources[file])) {
            for (const auto& [name, places] : helpersOf[included])
                helpers[name].insert(places.begin(), places.end());
        }
        return helpers;
    };
    for (int round = 0; round < 2; round++) {
        for (const std::wstring& file : files) {
            for (const auto& [name, places] : HelpersIn(sources[file], reachable(file)))
                helpersOf[stem(file)][name].insert(places.begin(), places.end());
        }
    }
    EXPECT_TRUE(helpersOf[L"widgets\\ui\\SettingsDialogs"].count("HeadingItem")) << "the helpers were not found";

    size_t checked = 0;
    size_t named = 0;
    auto check = [&](const std::string& where, const std::wstring& text) {
        checked++;
        if (!english.count(text)) {
            ADD_FAILURE() << where << " is not in the English list of base/lang/English.cpp";
            return;
        }
        for (unsigned index = 1; index < PlvLang::Count(); index++)
            EXPECT_FALSE(PlvLang::TranslateInto(index, text.c_str()).empty())
                << where << " has no " << Printable(PlvLang::Info(index).code) << " translation";
    };
    for (const std::wstring& file : files) {
        const std::string& source = sources[file];
        const Helpers helpers = reachable(file);
        const Constants constants = ConstantsIn(source);
        const bool translate = source.find("using PlvLang::Translate;") != std::string::npos ||
                               source.find("using namespace PlvLang;") != std::string::npos;
        const bool format = source.find("using PlvLang::Format;") != std::string::npos ||
                            source.find("using namespace PlvLang;") != std::string::npos;
        for (const FoundText& found : SourceScanner(source, translate, format, &helpers, &constants).Texts()) {
            check(Printable(file) + ":" + std::to_string(found.line) + " \"" + Printable(found.text) + "\"",
                  found.text);
        }
        // A named text called ...Text is one for the user wherever it goes: an error text that a reader
        // stores is translated only where a widget or a dialog shows it, out of this scan's sight.
        for (const auto& [name, text] : constants) {
            if (name.size() > 4 && name.ends_with("Text")) {
                named++;
                check(Printable(file) + " " + name + " \"" + Printable(text) + "\"", text);
            }
        }
    }
    // The calendar reader's error texts and the other named ones were found.
    EXPECT_GE(named, 7u);
    // Hundreds of texts go through the lookup: a scan that finds few of them is broken, not done.
    EXPECT_GT(checked, 400u);
}

} // namespace
