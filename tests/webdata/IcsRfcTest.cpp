// The standard's recurrence examples read end to end, and a fixed-seed mutation run over them.
#include "IcsFixtures.h"

#include <gtest/gtest.h>

#include <random>

using namespace IcsFixtures;

namespace {

// The expected times are UTC; they equal the PC's local time only when its zone is UTC without daylight time
// (the test run sets TZ=UTC, which Wine reads as Greenwich Standard Time).
void RequireUtcPc()
{
    TIME_ZONE_INFORMATION zone{};
    const DWORD kind = GetTimeZoneInformation(&zone);
    ASSERT_TRUE(zone.Bias == 0 && kind != TIME_ZONE_ID_DAYLIGHT && zone.DaylightDate.wMonth == 0)
        << "these cases expect the PC's zone to be UTC: run the tests with TZ=UTC";
}

TEST(IcsRfc, EveryExampleGivesTheListedInstances)
{
    RequireUtcPc();
    for (const RfcExample& example : RfcExamples()) {
        std::vector<PlvIcs::Event> events;
        std::wstring error;
        ASSERT_TRUE(PlvIcs::ReadCalendar(RfcDocument(example), Date(example.from), Date(example.to), 500, events,
                                         &error))
            << example.name;
        std::vector<std::string> starts;
        for (const PlvIcs::Event& event : events) {
            starts.push_back(Stamp(event.start));
            EXPECT_EQ(Stamp(event.end), Stamp(event.start)) << example.name << ": no end, no length";
            EXPECT_EQ(event.summary, L"rfc");
            EXPECT_EQ(event.uid, L"rfc@test");
        }
        EXPECT_EQ(starts, ExpandExpected(example.expected)) << example.name;
    }
}

// Byte flips, deletions, duplications and swapped lines over every example: the reader must neither crash nor
// break its own promises (an error only with a text and no events, never more than maxCount).
TEST(IcsRfc, MutatedDocumentsAreReadWithoutHarm)
{
    std::mt19937 random(20261214);
    const char alphabet[] = "\r\n\t ;:,=\"\\-+/0123456789TZPWDHMSabczBEGINENDVEVENTRULE";
    size_t read = 0;
    for (const RfcExample& example : RfcExamples()) {
        const std::string original = RfcDocument(example);
        for (int round = 0; round < 20; round++) {
            std::string text = original;
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits && !text.empty(); e++) {
                const size_t at = random() % text.size();
                switch (random() % 5) {
                case 0: text[at] = alphabet[random() % (sizeof(alphabet) - 1)]; break;
                case 1: text.erase(at, 1 + random() % 16); break;
                case 2: text.insert(at, text.substr(at, 1 + random() % 64)); break;
                case 3: text.insert(at, 1, static_cast<char>(random() % 256)); break;
                default: {
                    const size_t other = random() % text.size();
                    const size_t a = text.rfind('\n', at), b = text.rfind('\n', other);
                    if (a != std::string::npos && b != std::string::npos && a != b) {
                        const size_t aEnd = text.find('\n', a + 1), bEnd = text.find('\n', b + 1);
                        std::string lineA = text.substr(a, aEnd == std::string::npos ? std::string::npos : aEnd - a);
                        text.replace(a, lineA.size(), text.substr(b, bEnd == std::string::npos ? std::string::npos
                                                                                               : bEnd - b));
                    }
                    break;
                }
                }
            }
            const uint64_t maxCount = 1 + random() % 50;
            std::vector<PlvIcs::Event> events;
            std::wstring error;
            const bool ok = PlvIcs::ReadCalendar(text, Date(example.from), Date(example.to), maxCount, events, &error);
            ASSERT_LE(events.size(), maxCount) << example.name << " round " << round;
            if (ok) {
                EXPECT_TRUE(error.empty());
                read++;
            } else {
                EXPECT_TRUE(events.empty());
                EXPECT_FALSE(error.empty());
            }
            for (const PlvIcs::Event& event : events)
                EXPECT_LE(PlvIcs::SystemTimeToSeconds(event.start), PlvIcs::SystemTimeToSeconds(event.end));
        }
    }
    EXPECT_GT(read, RfcExamples().size()) << "most mutations leave a readable calendar";
}

} // namespace
