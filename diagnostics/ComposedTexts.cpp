#include "diagnostics/ComposedTexts.h"

#include "appearance/file/RestoreNote.h"
#include "base/Lang.h"
#include "webdata/Weather.h"
#include "widgets/ui/Panes.h"

namespace PlvTest {

namespace {

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end()); // the reader's phrases are ASCII
}

} // namespace

std::vector<ComposedText> ComposedTexts()
{
    std::vector<ComposedText> texts;
    auto add = [&](std::string name, std::wstring text) { texts.push_back({std::move(name), std::move(text)}); };
    // The weather's failures as its cache keeps them, each made into the sentence the widget shows:
    // the secure connection's causes among them.
    for (const char* failure : {"unreached", "timeout", "error 12157", "error 12175", "error 12037", "error 12038",
                                "error 12044", "error 12045", "error 12057", "error 12169", "error 12170",
                                "error 12179", "error 12188", "error 31", "status 500", "empty", "page"})
        add(std::string("the weather's failure \"") + failure + "\"", PlvWeather::FailureText(failure));
    // The forecast reader's own phrases, from documents it refuses, inside the sentences that name them.
    for (const char* document : {"", "{\"properties\":{}}", "{\"properties\":{\"timeseries\":[{\"time\":\"x\"}]}}"}) {
        PlvWeather::ForecastCache cache;
        cache.json = document;
        PlvWeather::Forecast forecast;
        std::wstring error;
        (void)PlvWeather::ParseForecast(cache, forecast, &error); // refused: its phrase is wanted
        add("the weather's reading of '" + std::string(document) + "'", PlvWeather::UnreadText(error));
        add("the weather's failure \"unread " + Narrow(error) + "\"", PlvWeather::FailureText("unread " + Narrow(error)));
    }
    // Paths without words of their own, so that only the sentence's words count.
    const std::wstring file = L"C:\\X\\S1.PLVSET", backup = L"C:\\X\\B1.PLVSET";
    add("the word after a restore", PlvSettingsFile::RestoreNoteText({false, file, backup}));
    add("the word after a merge", PlvSettingsFile::RestoreNoteText({true, file, backup}));
    add("a widget without room in the menus", PlvWidgets::UndrawnLabel(PlvLang::Translate(L"Calendar")));
    return texts;
}

std::vector<std::pair<std::string, std::wstring>> EnglishInside(const std::vector<ComposedText>& english,
                                                                const std::vector<ComposedText>& translated)
{
    std::vector<std::pair<std::string, std::wstring>> found;
    for (size_t i = 0; i < english.size() && i < translated.size(); i++) {
        const std::wstring fragment = PlvLang::EnglishInside(english[i].text, translated[i].text);
        if (!fragment.empty())
            found.emplace_back(english[i].name, fragment);
    }
    return found;
}

} // namespace PlvTest
