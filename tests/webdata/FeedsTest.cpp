/*
 * Feeds small XML documents, built in place or loaded from fixtures, to the feed parser and
 * compares the titles, links, times and refusal texts that come back. Most tests go through one
 * helper that calls the parser and keeps its verdict, feed and error text together, so a refused
 * document can also be checked for leaving the feed empty. Expected times are built as FILETIME
 * numbers in UTC, the unit the parser's dates are compared in. A second group calls the text
 * helpers directly: entity decoding, space collapsing, block tags and HTML to text. The last test
 * damages the fixtures with a fixed random sequence and holds the reader to its limits, its known
 * refusals and a time bound. The tests share no mutable state, so their order does not matter.
 */
#include "base/App.h"
#include "webdata/Feeds.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <random>
#include <set>

namespace {

using PlvFeeds::Feed;

// The name is taken relative to the feeds folder of the source tree. A missing or empty fixture
// fails the test here by name, but the check is not fatal: the empty bytes are still returned and
// the caller runs on with them.
std::string Fixture(const char* name)
{
    const std::string bytes = PlvTestSupport::ReadFileBytes(PlvTestSupport::SourcePath((std::string("tests/webdata/feeds/") + name).c_str()));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// A count of zero or below gives an empty string, so a caller may subtract the wrapping elements
// from a total without a check of its own.
std::string Repeat(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; i++)
        out += text;
    return out;
}

// The content goes in unescaped, so a caller writes real markup or escapes it itself. The wrapper
// adds two elements and two levels, which the limit tests subtract from their totals.
std::string Rss(const std::string& channelContent)
{
    return "<rss version=\"2.0\"><channel>" + channelContent + "</channel></rss>";
}

// The attributes are appended straight after the closing quote of the namespace, so a value must
// begin with a blank, as in " xml:base=...". Without one the document would not be well-formed.
std::string Atom(const std::string& feedContent, const std::string& attributes = "")
{
    return "<feed xmlns=\"http://www.w3.org/2005/Atom\"" + attributes + ">" + feedContent + "</feed>";
}

// Keeps all that one parse gave. After a success the error is expected to be empty, and after a
// refusal the feed is expected to be, so both stay readable whichever way it went.
struct Outcome {
    bool ok = false;
    Feed feed;
    std::wstring error;
};

// Without an outer base, relative links in a document that declares no base stay as written. A
// refusal is not reported here; the caller must look at ok before it indexes the items.
Outcome Read(const std::string& bytes, const std::wstring& outerBase = {})
{
    Outcome outcome;
    outcome.ok = PlvFeeds::Parse(bytes, outcome.feed, &outcome.error, outerBase);
    return outcome;
}

// FILETIME of a UTC wall time.
uint64_t Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0)
{
    // Zeroed first, so the milliseconds are 0 and the result compares equal to a time parsed to
    // the whole second. The day of the week also stays 0, which the conversion ignores.
    SYSTEMTIME time = {};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    FILETIME file;
    // An impossible date in a test's own expectation fails here, so it is not mistaken for a
    // parser error.
    EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
    // The high half is widened before the shift: shifting a 32-bit value by 32 bits is undefined
    // in C++. The result counts steps of 100 nanoseconds, and 0 is left free to mean "no date".
    return ((uint64_t)file.dwHighDateTime << 32) | file.dwLowDateTime;
}

TEST(FeedsParse, TheThreeFormsGiveTitlesLinksAndDates)
{
    const Outcome atom = Read(Fixture("atom.xml"));
    // Fatal, like the size checks below: the lines after it index the items, which would read past
    // the end of an empty list if the parse had failed.
    ASSERT_TRUE(atom.ok) << PlvTestSupport::Printable(atom.error);
    EXPECT_EQ(atom.feed.title, L"Example Feed");
    ASSERT_EQ(atom.feed.items.size(), 1u);
    EXPECT_EQ(atom.feed.items[0].title, L"Atom-Powered Robots Run Amok");
    EXPECT_EQ(atom.feed.items[0].link, L"http://example.org/2003/12/13/atom03");
    EXPECT_EQ(atom.feed.items[0].published, Utc(2003, 12, 13, 18, 30, 2));

    const Outcome rss2 = Read(Fixture("rss2.xml"));
    ASSERT_TRUE(rss2.ok) << PlvTestSupport::Printable(rss2.error);
    EXPECT_EQ(rss2.feed.title, L"Harbour & Town News");
    ASSERT_EQ(rss2.feed.items.size(), 2u); // the third has neither title nor link
    EXPECT_EQ(rss2.feed.items[0].link, L"http://news.example.com/ferry");
    EXPECT_EQ(rss2.feed.items[0].published, Utc(2003, 6, 10, 4, 0));
    EXPECT_EQ(rss2.feed.items[1].title, L"Market opens on Sunday");
    EXPECT_EQ(rss2.feed.items[1].link, L"http://news.example.com/market"); // from the guid
    EXPECT_EQ(rss2.feed.items[1].published, Utc(2003, 6, 10, 4, 0));      // from dc:date

    const Outcome rss1 = Read(Fixture("rss1.xml"));
    ASSERT_TRUE(rss1.ok) << PlvTestSupport::Printable(rss1.error);
    EXPECT_EQ(rss1.feed.title, L"XML.com");
    ASSERT_EQ(rss1.feed.items.size(), 2u);
    EXPECT_EQ(rss1.feed.items[0].title, L"Processing Inclusions with XSLT");
    EXPECT_EQ(rss1.feed.items[0].published, Utc(2000, 8, 9, 10, 0));
    EXPECT_EQ(rss1.feed.items[1].link, L"http://xml.com/pub/2000/08/09/rdfdb/index.html"); // rdf:about
}

// RSS 0.91 as its writers put it: with Netscape's document type, and the HTML names that type gives.
TEST(FeedsParse, Rss091WithItsDocumentTypeIsReadWithoutIt)
{
    const Outcome rss = Read(Fixture("rss091.xml"));
    ASSERT_TRUE(rss.ok) << PlvTestSupport::Printable(rss.error);
    EXPECT_EQ(rss.feed.title, L"Caf\u00e9 & Kr\u00f6te");
    ASSERT_EQ(rss.feed.items.size(), 3u);
    // The expected text holds a real "<" followed by a space and a digit, which must survive as
    // text and not be taken for the start of a tag.
    EXPECT_EQ(rss.feed.items[0].title, L"Na\u00efve \u201cquotes\u201d \u2014 1 < 2");
    EXPECT_EQ(rss.feed.items[0].link, L"http://www.example.com/one?a=1&b=2");
    EXPECT_EQ(rss.feed.items[1].title, L"Fish & chips");
    EXPECT_EQ(rss.feed.items[1].link, L"http://www.example.com/two?x=1&copy;=2") << "a CDATA section is text as it stands";
    EXPECT_EQ(rss.feed.items[2].title, L"Caf\u00e1 M\u00fcller") << "names escaped twice, as many feeds write them";

    struct Case {
        const char* name;
        std::string bytes;
        // The title proves two things at once: the document was accepted despite its type, and the
        // HTML names in it were turned into characters. A document type skipped without converting
        // the names would leave entities that XML itself does not define.
        const wchar_t* title;
    } cases[] = {
        {"a quoted '>' inside the type",
         "<!DOCTYPE rss PUBLIC \"-//a>b//EN\" 'x>y.dtd'><rss><channel><title>&eacute;</title></channel></rss>", L"\u00e9"},
        {"after comments and processing instructions, before a comment",
         "<?xml version=\"1.0\"?>\n<!-- a -->\n<?pi x?>\n<!DOCTYPE rss>\n<!-- &eacute; -->"
         "<rss><channel><title>&Omega;&thetasym;&amp;</title></channel></rss>",
         L"\u03a9\u03d1&"},
        {"a byte order mark first", "\xEF\xBB\xBF<!DOCTYPE rss><rss><channel><title>&yuml;</title></channel></rss>",
         L"\u00ff"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Read(c.bytes);
        ASSERT_TRUE(outcome.ok) << c.name << ": " << PlvTestSupport::Printable(outcome.error);
        EXPECT_EQ(outcome.feed.title, c.title) << c.name;
    }

    // In UTF-16 of either byte order, the document type goes and the names become numbers all the same.
    auto bytesOf = [](const std::wstring& text, bool bigEndian) {
        // Two bytes for each unit, as wchar_t has on Windows, in the machine's little-endian
        // order.
        std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        // The flag is part of the loop condition, so little-endian text skips the loop. For
        // big-endian each pair is swapped: the mark U+FEFF goes from the bytes FF FE to FE FF.
        for (size_t i = 0; bigEndian && i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
        return bytes;
    };
    // The byte order mark is the first unit and passes through the same conversion as the text, so
    // it states the right order in both variants.
    const std::wstring prolog = L"\xFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";
    const std::wstring wide = prolog + L"<!DOCTYPE rss SYSTEM \"http://my.netscape.com/publish/formats/rss-0.91.dtd\">\n"
                                       L"<rss version=\"0.91\"><channel><title>Caf&eacute; &euro;</title></channel></rss>";
    // The blank line is expected: one line break follows the XML declaration and another followed
    // the document type, and only the declaration between them is removed. The names become
    // decimal numbers, 233 for e-acute and 8364 for the euro sign.
    const std::wstring without = prolog + L"\n<rss version=\"0.91\"><channel><title>Caf&#233; &#8364;</title></channel></rss>";
    for (bool bigEndian : {false, true}) {
        std::string skipped;
        // Fatal, since the bytes compared next mean nothing when the function reports that it
        // skipped nothing.
        ASSERT_TRUE(PlvFeeds::SkipDocumentType(bytesOf(wide, bigEndian), skipped)) << bigEndian;
        EXPECT_EQ(skipped, bytesOf(without, bigEndian)) << bigEndian;
    }
    const Outcome utf16 = Read(bytesOf(wide, false));
    ASSERT_TRUE(utf16.ok) << PlvTestSupport::Printable(utf16.error);
    EXPECT_EQ(utf16.feed.title, L"Caf\u00e9 \u20ac");
    // Wine 8's reader reads no UTF-16 of the big-endian order: this case is read on Windows only.
    if (!PlvApp::RunsUnderWine()) {
        const Outcome big = Read(bytesOf(wide, true));
        ASSERT_TRUE(big.ok) << PlvTestSupport::Printable(big.error);
        EXPECT_EQ(big.feed.title, L"Caf\u00e9 \u20ac");
    }

    // In bytes: only the declaration goes, and only names outside comments, CDATA sections and processing
    // instructions change; an internal subset, or no document type at all, leaves the document to the reader.
    struct Bytes {
        // The first row shows which names stay: the five that XML defines, a numeric reference, an
        // unknown name and one without its semicolon; only ouml becomes 246. In the second row the
        // attribute value is the one place where the name changes. The third has a CDATA section
        // that never closes, so it reaches to the end and keeps its name.
        const char* in;
        // Four rows expect a refusal to skip: an internal subset in brackets, a type whose bracket
        // and ">" stand inside quotes so that it never closes, a type after the root element has
        // begun, and a type cut off after its keyword.
        const char* out; // null: nothing skipped
    } bytes[] = {
        {"<!DOCTYPE rss><rss>&ouml;&amp;&lt;&gt;&quot;&apos;&#1;&bogus;&eacute</rss>",
         "<rss>&#246;&amp;&lt;&gt;&quot;&apos;&#1;&bogus;&eacute</rss>"},
        {"<!-- &ouml; --><!DOCTYPE rss><!-- &ouml; --><?pi &ouml;?><![CDATA[&ouml;]]><a b='&ouml;'/>",
         "<!-- &ouml; --><!-- &ouml; --><?pi &ouml;?><![CDATA[&ouml;]]><a b='&#246;'/>"},
        {"<!DOCTYPE rss><![CDATA[ unclosed &ouml;", "<![CDATA[ unclosed &ouml;"},
        {"<!DOCTYPE rss [<!ENTITY ouml \"x\">]><rss>&ouml;</rss>", nullptr},
        {"<!DOCTYPE rss PUBLIC \"[\" '>'", nullptr},
        {"<rss><!DOCTYPE rss>&ouml;</rss>", nullptr},
        {"<!DOCTYPE", nullptr},
    };
    for (const Bytes& b : bytes) {
        std::string out = "untouched";
        // The return value is checked in all rows; the output is compared only where something was
        // to be skipped.
        EXPECT_EQ(PlvFeeds::SkipDocumentType(b.in, out), b.out != nullptr) << b.in;
        if (b.out) {
            EXPECT_EQ(out, b.out) << b.in;
        }
    }
}

TEST(FeedsParse, Rss2InTheUserlandNamespaceIsRss2)
{
    // The root carries a namespace here, while the RSS documents built in place have none; both
    // must be recognised as RSS 2.0.
    const Outcome rss = Read(Fixture("userland.xml"));
    ASSERT_TRUE(rss.ok) << PlvTestSupport::Printable(rss.error);
    EXPECT_EQ(rss.feed.title, L"Scripting News");
    ASSERT_EQ(rss.feed.items.size(), 2u);
    EXPECT_EQ(rss.feed.items[0].title, L"First");
    EXPECT_EQ(rss.feed.items[0].link, L"http://www.example.com/2004/01/first");
    EXPECT_EQ(rss.feed.items[0].published, Utc(2004, 1, 6, 5, 0));
    // An item without a title of its own shows its link, and the link in turn came from the guid.
    EXPECT_EQ(rss.feed.items[1].title, L"http://www.example.com/2004/01/second") << "from its guid";
    EXPECT_EQ(rss.feed.items[1].published, Utc(2004, 1, 7, 5, 0));
}

TEST(FeedsParse, RefusalsGiveTheirTexts)
{
    struct Case {
        // A std::string, not a pointer, because two rows hold a NUL byte. They pass their length,
        // 28 and 48, which counts the NUL as one byte; built from a plain literal, the text would
        // end at it and a different document would be tested.
        std::string bytes;
        // The texts are compared in full, so a change of wording in the reader must be made here
        // and in the set of refusals of the damage test as well.
        const wchar_t* error;
    } cases[] = {
        {"", L"the document is empty"},
        {" \r\n\t ", L"the document is empty"},
        // Documents that stop right after their start or hold a NUL byte: refused, not a crash.
        {"<?xml", L"the document is not well-formed XML"},
        {"<?xml version=\"1.0\"?>", L"the document is empty"},
        {"\xEF\xBB\xBF", L"the document is empty"},
        {"\xEF\xBB\xBF<", L"the document is not well-formed XML"},
        {std::string("<?xm\0l version=\"1.0\"?><rss/>", 28), L"the document is not well-formed XML"},
        {std::string("<rss><channel><title>a\0b</title></channel></rss>", 48), L"the document is not well-formed XML"},
        {"<rss><channel><title>x</title>\n  ", L"the document is not well-formed XML"},
        {"<rss><channel><item>", L"the document is not well-formed XML"},
        // A document type with entities of the document's own stays refused; one without is passed over.
        {Fixture("doctype.xml"), L"the document has a DOCTYPE, which is not accepted"},
        {Fixture("bomb.xml"), L"the document has a DOCTYPE, which is not accepted"},
        {"<!DOCTYPE rss SYSTEM \"rss.dtd\" [ ]><rss><channel/></rss>", L"the document has a DOCTYPE, which is not accepted"},
        {"<!DOCTYPE html><html/>", L"the document is not an RSS or Atom feed"},
        {"<rss><channel><title>x</title></rss>", L"the document is not well-formed XML"},
        {"<html><body>Sign in to the network</body></html>", L"the document is not an RSS or Atom feed"},
        {"<feed><title>no namespace</title></feed>", L"the document is not an RSS or Atom feed"},
        {"<rss version=\"2.0\"><item><title>x</title></item></rss>", L"the RSS document has no channel"},
        {"<rss><channel xmlns=\"urn:other\"/></rss>", L"the RSS document has no channel"},
        {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>", L"the RSS 1.0 document has no channel"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Read(c.bytes);
        EXPECT_FALSE(outcome.ok) << c.bytes;
        EXPECT_EQ(outcome.error, c.error) << c.bytes;
        // Matters most for rows that fail late: one has already read the title "x" when the wrong
        // end tag comes, and that title must not remain in the feed of a refused document.
        EXPECT_TRUE(outcome.feed.title.empty() && outcome.feed.items.empty()) << c.bytes;
    }
}

TEST(FeedsParse, AnEmptyTitleElementLosesNothing)
{
    // An empty <title/> is never closed by an end element, so it must not open a title.
    const Outcome channel = Read(Rss("<title/><item><title>One</title><link>http://a.example/1</link></item>"
                                     "<item><title>Two</title></item>"));
    ASSERT_TRUE(channel.ok);
    // The title is empty and not missing the rest: both items after it must still be found, the
    // second one kept on its title alone.
    EXPECT_EQ(channel.feed.title, L"");
    ASSERT_EQ(channel.feed.items.size(), 2u);
    EXPECT_EQ(channel.feed.items[0].link, L"http://a.example/1");

    const Outcome item = Read(Rss("<title>T</title><item><title/><link>http://a.example/2</link></item>"));
    ASSERT_TRUE(item.ok);
    ASSERT_EQ(item.feed.items.size(), 1u);
    // With no text in its title, the item takes its link as the title, so a reader of the list has
    // something to show.
    EXPECT_EQ(item.feed.items[0].title, L"http://a.example/2");
    EXPECT_EQ(item.feed.items[0].link, L"http://a.example/2");

    const Outcome atom = Read(Atom("<title/><entry><title type=\"html\"/><link href=\"http://a.example/3\"/></entry>"));
    ASSERT_TRUE(atom.ok);
    ASSERT_EQ(atom.feed.items.size(), 1u);
    // Checks the same for Atom, where the empty entry title has a type attribute and the link
    // stands in an attribute instead of an element's text.
    EXPECT_EQ(atom.feed.items[0].link, L"http://a.example/3");
}

TEST(FeedsParse, TitlesBecomePlainText)
{
    // The title as written in the document, and the text read.
    struct Case {
        // Two decodings lie between this and the result. The XML reader undoes the first escaping,
        // then the title is read as HTML: "less &amp;lt; than" becomes "less &lt; than" and then
        // "less < than". In the same way "&lt;br/&gt;" becomes a tag in the second step, and a
        // block tag leaves a space where an inline tag such as i leaves none.
        const char* written;
        // Numbers are checked against the Unicode range. 0x1F600 lies above 0xFFFF and becomes the
        // pair D83D DE00; 0 and the lone surrogate D800 come out as a space; 1114112 is 0x110000,
        // one past the last code point, and stays as written.
        const wchar_t* text;
    } cases[] = {
        {"&lt;b&gt;Bold&lt;/b&gt; words", L"Bold words"},
        {"one&lt;br/&gt;two", L"one two"},
        {"ab&lt;i&gt;c&lt;/i&gt;d", L"abcd"},
        {"a &lt; b", L"a < b"},
        {"less &amp;lt; than", L"less < than"},
        {"one<br/>two", L"onetwo"}, // raw markup is part of the tree: its text joins without a space
        {"x<b>y<i>z</i></b>!", L"xyz!"},
        {"&amp;#x1F600;", L"\xD83D\xDE00"},
        {"a&amp;#0;b&amp;#xD800;c", L"a b c"},
        {"&amp;#1114112; &amp;bogus; &amp;", L"&#1114112; &bogus; &"},
        {"&amp;eacute;t&amp;eacute; &amp;mdash; &amp;euro;5", L"\u00e9t\u00e9 \u2014 \u20ac5"},
        {"  spread\n\t out\u00a0 ", L"spread out"},
        {"<![CDATA[<p>Block</p><p>Two</p>]]>", L"Block Two"},
    };
    for (const Case& c : cases) {
        // The item has a link, so it is kept even if its title were read as empty; a wrong title
        // then shows up as a difference and not as a lost item.
        const Outcome outcome = Read(Rss(std::string("<title>T</title><item><title>") + c.written +
                                         "</title><link>http://a.example/</link></item>"));
        ASSERT_TRUE(outcome.ok) << c.written << " " << PlvTestSupport::Printable(outcome.error);
        ASSERT_EQ(outcome.feed.items.size(), 1u);
        EXPECT_EQ(outcome.feed.items[0].title, c.text) << c.written;
    }
    // Atom: only type="html" is markup; text and xhtml titles are taken as they stand.
    const Outcome atom = Read(Atom("<title type=\"text\">a &lt;b&gt; c</title>"
                                   "<entry><title type=\"HTML\">&lt;em&gt;x&lt;/em&gt;  y</title></entry>"
                                   "<entry><title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"
                                   "<p>p</p> q</div></title></entry>"));
    ASSERT_TRUE(atom.ok);
    // Declared as text, so the tags that appear once the XML escaping is undone are the title's
    // own characters. The first entry below has nearly the same form but is HTML, and loses them.
    EXPECT_EQ(atom.feed.title, L"a <b> c");
    // Entries without a link and with a title are kept.
    ASSERT_EQ(atom.feed.items.size(), 2u);
    // The type is written in capitals in the document, so its comparison must ignore case; the two
    // spaces in the source are collapsed to one.
    EXPECT_EQ(atom.feed.items[0].title, L"x y");
    EXPECT_EQ(atom.feed.items[1].title, L"p q");
}

TEST(FeedsParse, LinksAreChosenAndResolved)
{
    struct Case {
        std::string document;
        // An empty string and a null pointer differ: empty means that the item stays without a
        // usable link, null that it is dropped because it has neither title nor link.
        const wchar_t* link; // of the first item; nullptr: the item is dropped
    } cases[] = {
        {Atom("<entry><title>t</title><link rel=\"enclosure\" href=\"http://a.example/e.mp3\"/>"
              "<link rel=\"Alternate\" href=\"http://a.example/page\"/></entry>"),
         L"http://a.example/page"},
        {Atom("<entry><title>t</title><link rel=\"self\" href=\"http://a.example/self\"/></entry>"), L"http://a.example/self"},
        {Atom("<entry><title>t</title><link href=\"\"/><link href=\"http://a.example/2\"/></entry>"), L"http://a.example/2"},
        {Atom("<entry><title>t</title><link href=\"p/1\"/></entry>", " xml:base=\"http://a.example/blog/\""),
         L"http://a.example/blog/p/1"},
        {Atom("<entry xml:base=\"/x/\"><title>t</title><link xml:base=\"y/\" href=\"z\"/></entry>",
              " xml:base=\"http://a.example/blog/\""),
         L"http://a.example/x/y/z"},
        {Rss("<item><title>t</title><link>javascript:alert(1)</link></item>"), L""},
        {Rss("<item><title>t</title><link> ftp://a.example/f </link></item>"), L""},
        {Rss("<item><title>t</title><link>  HTTPS://A.example/ok  </link></item>"), L"HTTPS://A.example/ok"},
        {Rss("<item><title>t</title><link>relative/page</link></item>"), L"relative/page"},
        {"<rss><channel xml:base=\"http://a.example/news/\"><item><title>t</title><link>today</link></item>"
         "</channel></rss>",
         L"http://a.example/news/today"},
        {Rss("<item><guid>http://a.example/g</guid></item>"), L"http://a.example/g"},
        {Rss("<item><title>t</title><guid isPermaLink=\"FALSE\">http://a.example/g</guid></item>"), L""},
        {Rss("<item><guid isPermaLink=\"false\">http://a.example/g</guid></item>"), nullptr},
        {Rss("<item><title>t</title><guid>tag:a.example,2003:1</guid></item>"), L""},
    };
    for (const Case& c : cases) {
        // Rules that the rows pin down: an alternate link wins over an enclosure even when it
        // comes later, an empty href is passed over, and other schemes such as ftp are discarded.
        // Bases nest from the outside in: "/x/" replaces the feed's path, "y/" extends it to
        // "/x/y/", and "z" gives "/x/y/z". A guid serves as a link unless isPermaLink is false in
        // any case, or its text is no web address.
        const Outcome outcome = Read(c.document);
        ASSERT_TRUE(outcome.ok) << c.document << " " << PlvTestSupport::Printable(outcome.error);
        if (!c.link) {
            EXPECT_TRUE(outcome.feed.items.empty()) << c.document;
            continue;
        }
        ASSERT_EQ(outcome.feed.items.size(), 1u) << c.document;
        EXPECT_EQ(outcome.feed.items[0].link, c.link) << c.document;
    }
}

TEST(FeedsParse, RelativeLinksResolveAgainstTheAddressTheyCameFrom)
{
    // Two kinds of relative link: one with a leading slash, resolved from the host's root, and one
    // without, resolved from the folder of the feed.
    const std::string document = Atom("<entry><title>a</title><link href=\"/posts/1\"/></entry>"
                                      "<entry><title>b</title><link href=\"2\"/></entry>");
    const Outcome fetched = Read(document, L"http://127.0.0.1:8080/f/atom.xml");
    ASSERT_TRUE(fetched.ok);
    ASSERT_EQ(fetched.feed.items.size(), 2u);
    EXPECT_EQ(fetched.feed.items[0].link, L"http://127.0.0.1:8080/posts/1");
    // The last part of the base, "atom.xml", is replaced by "2", while the folder "/f/" stays.
    EXPECT_EQ(fetched.feed.items[1].link, L"http://127.0.0.1:8080/f/2");
    // Without an outer base they stay as written; a base in the document wins over the outer one.
    EXPECT_EQ(Read(document).feed.items[0].link, L"/posts/1");
    const Outcome own = Read(Atom("<entry><title>a</title><link href=\"/p\"/></entry>", " xml:base=\"https://b.example/\""),
                             L"http://127.0.0.1:8080/f/atom.xml");
    ASSERT_EQ(own.feed.items.size(), 1u);
    EXPECT_EQ(own.feed.items[0].link, L"https://b.example/p");
}

TEST(FeedsParse, DatesOfBothForms)
{
    struct Case {
        // The zone is subtracted to reach UTC: 04:00 EDT is four hours behind and gives 08:00,
        // 04:00 PDT gives 11:00, and 00:00 at +0130 gives 22:30 on the day before. Zone and month
        // names ignore case, and fractions of a second are dropped.
        const wchar_t* text;
        // Zero means that the text is no date. Short years are completed: 03 is 2003, 99 is 1999,
        // and the three digits 999 give 2899. A leap second of 60 is lowered to 59. Trailing words
        // are allowed after the mail form but not after the ISO form, and a day the month does not
        // have is refused, not carried into the next month.
        uint64_t time;
    } cases[] = {
        {L"Sat, 13 Dec 2003 18:30:02 GMT", Utc(2003, 12, 13, 18, 30, 2)},
        {L"2003-12-13T18:30:02Z", Utc(2003, 12, 13, 18, 30, 2)},
        {L"10 Jun 03 04:00 EDT", Utc(2003, 6, 10, 8, 0)},
        {L"Tue, 10 June 2003 04:00:00 pdt", Utc(2003, 6, 10, 11, 0)},
        {L"1 Jan 99 00:00 +0130", Utc(1998, 12, 31, 22, 30)},
        {L"1 jan 999 12:00:60 -01:00 extra", Utc(2899, 1, 1, 13, 0, 59)},
        {L"2003-06-10T04:00+02:00", Utc(2003, 6, 10, 2, 0)},
        {L"2003-06-10 04:00:00.123456 -0530", Utc(2003, 6, 10, 9, 30)},
        {L"2003-06-10", Utc(2003, 6, 10, 0, 0)},
        {L"  2003-06-10t04:00:00,5z ", Utc(2003, 6, 10, 4, 0)},
        {L"2003-06-10T04:00 word", 0},
        {L"2003-02-30T04:00Z", 0},
        {L"30 Feb 2003 04:00 GMT", 0},
        {L"1 Jan 1601 00:00 +0100", 0}, // before the first FILETIME
        {L"13 Dec 2003 18:30:02 +01:", Utc(2003, 12, 13, 17, 30, 2)},
        {L"13 Dec 2003 18:30:02 +0:00", 0},
        {L"13 Dec 2003 18.30 GMT", 0},
        {L"Thursday", 0},
        {L"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvFeeds::ParseDate(c.text), c.time) << PlvTestSupport::Printable(c.text);
}

TEST(FeedsParse, TheTreeStaysWithinItsLimits)
{
    // The rss and channel elements are the first two levels, so nested(64) puts 62 elements inside
    // them and nested(65) puts 63. The limit lies exactly between the two.
    auto nested = [](int levels) {
        return "<rss><channel><title>Deep</title>" + Repeat("<x>", levels - 2) + Repeat("</x>", levels - 2) +
               "</channel></rss>";
    };
    // Four levels, rss, channel, item and title, stand around the repeated tags. With 66 of them
    // the depth is 70, more than the 64 allowed elsewhere, and is still read, so depth inside a
    // title is not held to the same limit.
    auto inTitle = [](int levels) {
        return "<rss><channel><item><title>deep" + Repeat("<b>", levels) + "er" + Repeat("</b>", levels) +
               "</title></item></channel></rss>";
    };
    // Titles are numbered from 1, so the last title kept tells where the list was cut.
    auto items = [](int count) {
        std::string list;
        for (int i = 1; i <= count; i++)
            list += "<item><title>" + std::to_string(i) + "</title></item>";
        return list;
    };
    struct Case {
        const char* what;
        std::string document;
        // The element counts include rss and channel, hence the "- 2" in the rows: 399,998 empty
        // elements and the two around them make 400,000.
        const wchar_t* error; // nullptr: read
    } cases[] = {
        {"64 levels", nested(64), nullptr},
        {"65 levels", nested(65), L"the document is nested too deeply"},
        {"4 levels and 66 inside a title", inTitle(66), nullptr},
        {"4 levels and 80 inside a title", inTitle(80), L"the document is not well-formed XML"},
        {"400,000 elements", Rss(Repeat("<x/>", 400000 - 2)), nullptr},
        {"400,001 elements", Rss(Repeat("<x/>", 400001 - 2)), L"the document is too large"},
        {"501 items", Rss(items(501)), nullptr},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Read(c.document);
        EXPECT_EQ(outcome.ok, c.error == nullptr) << c.what << " " << PlvTestSupport::Printable(outcome.error);
        if (c.error) {
            EXPECT_EQ(outcome.error, c.error) << c.what;
        }
    }
    const Outcome deep = Read(inTitle(66));
    ASSERT_EQ(deep.feed.items.size(), 1u);
    // The text on both sides of the nested tags must be joined without a space, and none of it may
    // be lost at that depth.
    EXPECT_EQ(deep.feed.items[0].title, L"deeper");
    const Outcome many = Read(Rss(items(501)));
    // Too many items do not cause a refusal: the parse succeeds, and the 501st is left out.
    ASSERT_EQ(many.feed.items.size(), 500u);
    EXPECT_EQ(many.feed.items.back().title, L"500");
    // Dropped items do not count toward the 500.
    const Outcome dropped = Read(Rss("<item/>" + items(501)));
    ASSERT_EQ(dropped.feed.items.size(), 500u);
    // The empty item stands first. If it took one of the 500 places, the last title would be
    // "499".
    EXPECT_EQ(dropped.feed.items.back().title, L"500");
}

TEST(FeedsParse, TheEncodingComesFromTheDocument)
{
    // UTF-16 with its byte order mark, and UTF-8 with a two-byte character.
    const std::wstring wide = L"\xFEFF<rss><channel><title>Caf\u00e9</title><item><title>\u20ac</title></item></channel></rss>";
    const Outcome utf16 = Read(std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
    ASSERT_TRUE(utf16.ok) << PlvTestSupport::Printable(utf16.error);
    EXPECT_EQ(utf16.feed.title, L"Caf\u00e9");
    ASSERT_EQ(utf16.feed.items.size(), 1u);
    EXPECT_EQ(utf16.feed.items[0].title, L"\u20ac");
    // Line breaks and a blank before the XML declaration, which strict XML does not allow, must be
    // passed over by the reader.
    const Outcome utf8 = Read("\r\n <?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Rss("<title>Caf\xC3\xA9</title>"));
    ASSERT_TRUE(utf8.ok) << PlvTestSupport::Printable(utf8.error);
    EXPECT_EQ(utf8.feed.title, L"Caf\u00e9");
    // Wine 8's reader refuses ISO-8859-1: this case is read on Windows only.
    if (PlvApp::RunsUnderWine())
        return;
    // The single byte E9 is e-acute in ISO-8859-1 but not valid UTF-8 when "<" follows it, so the
    // title comes out right only if the declared encoding is obeyed.
    const Outcome latin1 = Read("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Rss("<title>Caf\xE9</title>"));
    ASSERT_TRUE(latin1.ok) << PlvTestSupport::Printable(latin1.error);
    EXPECT_EQ(latin1.feed.title, L"Caf\u00e9");
}

TEST(FeedsText, EntitiesSpacesAndBlockTags)
{
    EXPECT_EQ(PlvFeeds::DecodeEntities(L"&lt;&gt;&amp;&quot;&apos;&nbsp;&ndash;&mdash;&hellip;&lsquo;&rsquo;&ldquo;&rdquo;"),
              L"<>&\"'\u00a0\u2013\u2014\u2026\u2018\u2019\u201c\u201d");
    EXPECT_EQ(PlvFeeds::DecodeEntities(L"&laquo;&raquo;&copy;&reg;&trade;&euro;&pound;&middot;&bull;&eacute;&egrave;&agrave;&ccedil;"),
              L"\u00ab\u00bb\u00a9\u00ae\u2122\u20ac\u00a3\u00b7\u2022\u00e9\u00e8\u00e0\u00e7");
    struct Case {
        // What is not a complete reference stays as written, character by character. In "&&amp;"
        // the first ampersand opens nothing and is kept, and the second starts the name, which
        // gives "&&". The lengths noted below count what lies between "&" and ";": the "#" and ten
        // digits are eleven.
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"&AMP; &Amp;", L"&AMP; &Amp;"}, // names are exact
        {L"&#65;&#x42;&#X43;&#x10FFFF;", L"ABC\xDBFF\xDFFF"},
        {L"&#;&#x;&#12a;&#xG;", L"&#;&#x;&#12a;&#xG;"},
        {L"&#0000000065;", L"A"},                // eleven units
        {L"&#00000000065;", L"&#00000000065;"}, // twelve
        {L"&amp", L"&amp"},
        {L"a & b; c", L"a & b; c"},
        {L"&&amp;", L"&&"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvFeeds::DecodeEntities(c.in), c.out) << PlvTestSupport::Printable(c.in);

    // Every name of HTML 4: the Latin-1 set, the symbols and the special characters, in exact case; other
    // names (HTML 5's, a name in another case) stay as written.
    const struct {
        const wchar_t* name;
        // One unit is enough, since none of these characters lies above 0xFFFF.
        wchar_t character;
    } names[] = {
        {L"nbsp", 0xA0},     {L"iexcl", 0xA1},  {L"shy", 0xAD},     {L"frac34", 0xBE},  {L"Aacute", 0xC1},
        {L"ETH", 0xD0},      {L"times", 0xD7},  {L"THORN", 0xDE},   {L"szlig", 0xDF},   {L"aacute", 0xE1},
        {L"eth", 0xF0},      {L"divide", 0xF7}, {L"thorn", 0xFE},   {L"yuml", 0xFF},    {L"OElig", 0x152},
        {L"scaron", 0x161},  {L"Yuml", 0x178},  {L"fnof", 0x192},   {L"circ", 0x2C6},   {L"tilde", 0x2DC},
        {L"Alpha", 0x391},   {L"Rho", 0x3A1},   {L"Sigma", 0x3A3},  {L"Omega", 0x3A9},  {L"alpha", 0x3B1},
        {L"sigmaf", 0x3C2},  {L"omega", 0x3C9}, {L"thetasym", 0x3D1}, {L"upsih", 0x3D2}, {L"piv", 0x3D6},
        {L"ensp", 0x2002},   {L"thinsp", 0x2009}, {L"zwnj", 0x200C}, {L"rlm", 0x200F},  {L"sbquo", 0x201A},
        {L"bdquo", 0x201E},  {L"Dagger", 0x2021}, {L"permil", 0x2030}, {L"lsaquo", 0x2039}, {L"rsaquo", 0x203A},
        {L"prime", 0x2032},  {L"Prime", 0x2033}, {L"oline", 0x203E}, {L"frasl", 0x2044}, {L"image", 0x2111},
        {L"weierp", 0x2118}, {L"real", 0x211C}, {L"alefsym", 0x2135}, {L"larr", 0x2190}, {L"crarr", 0x21B5},
        {L"lArr", 0x21D0},   {L"hArr", 0x21D4}, {L"forall", 0x2200}, {L"empty", 0x2205}, {L"notin", 0x2209},
        {L"minus", 0x2212},  {L"and", 0x2227},  {L"or", 0x2228},    {L"int", 0x222B},   {L"there4", 0x2234},
        {L"ne", 0x2260},     {L"le", 0x2264},   {L"nsub", 0x2284},  {L"sdot", 0x22C5},  {L"lceil", 0x2308},
        {L"rfloor", 0x230B}, {L"lang", 0x2329}, {L"rang", 0x232A},  {L"loz", 0x25CA},   {L"diams", 0x2666},
    };
    // The letters on both sides show that the reference is replaced whole and that its neighbours
    // are left alone.
    for (const auto& n : names)
        EXPECT_EQ(PlvFeeds::DecodeEntities(L"a&" + std::wstring(n.name) + L";b"), std::wstring(L"a") + n.character + L"b")
            << PlvTestSupport::Printable(n.name);
    for (const wchar_t* kept : {L"&AACUTE;", L"&Eth;", L"&Lang;", L"&nbsp", L"&bogus;", L"&hellip ;", L"&check;"})
        EXPECT_EQ(PlvFeeds::DecodeEntities(kept), kept) << PlvTestSupport::Printable(kept);

    // Control characters, line and paragraph separators and no-break spaces count as spaces here.
    // A run of them becomes one blank, and those at either end disappear.
    EXPECT_EQ(PlvFeeds::CollapseSpaces(L"\x01 a\u2028\u2029b\u00a0\u00a0c \r\n"), L"a b c");
    // Trim cuts only the ends; the two blanks in the middle stay.
    EXPECT_EQ(PlvFeeds::Trim(L"\u00a0 a  b \u2029"), L"a  b");
    // The argument is what stands between "<" and ">". Its name may have one leading slash,
    // ignores case and ends at a blank or a slash.
    for (const wchar_t* tag : {L"br/", L"P class=x", L"/div", L"H6", L"blockquote", L"/TABLE", L"hr"})
        EXPECT_TRUE(PlvFeeds::IsBlockTag(tag)) << PlvTestSupport::Printable(tag);
    // The whole name must match: "brx" is not br, h7 lies past the last heading level, and a
    // second leading slash makes "//br" no tag at all.
    for (const wchar_t* tag : {L"b", L"span", L"h7", L"pre", L"brx", L"!-- c --", L"?php", L"//br"})
        EXPECT_FALSE(PlvFeeds::IsBlockTag(tag)) << PlvTestSupport::Printable(tag);
    // Comments and processing instructions vanish without leaving a space. A "<" with a blank
    // after it, or one that never finds its ">", remains text.
    EXPECT_EQ(PlvFeeds::HtmlToText(L"a<!-- note -->b<?pi x?>c< d <e"), L"abc< d <e");
}

// Damaged copies of the fixtures, from a fixed seed: every one must come back as a feed within the
// reader's limits or as one of its refusals, and the whole run must stay quick.
TEST(FeedsParse, DamagedDocumentsAreReadOrRefusedQuickly)
{
    // The full list of allowed refusals. Some, such as running out of memory, are not provoked by
    // the other tests; a new refusal text in the reader must be added here, or a damaged document
    // that meets it fails the test.
    const std::set<std::wstring> refusals = {
        L"the document is empty",
        L"the document is too large",
        L"out of memory",
        L"the XML reader is not available",
        L"the document cannot be read",
        L"the document has a DOCTYPE, which is not accepted",
        L"the document is not well-formed XML",
        L"the document is nested too deeply",
        L"the RSS document has no channel",
        L"the RSS 1.0 document has no channel",
        L"the document is not an RSS or Atom feed",
        L"out of memory while reading the document",
    };
    const std::vector<std::string> sources = {Fixture("atom.xml"),    Fixture("rss2.xml"),   Fixture("rss1.xml"),
                                              Fixture("twelve.xml"),  Fixture("doctype.xml"), Fixture("rss091.xml"),
                                              Fixture("userland.xml")};
    const char* const fragments[] = {"<", ">", "&", "&#x", ";", "</title>", "<title>", "<![CDATA[", "]]>", "\"",
                                  "xml:base=\"", "<!DOCTYPE x>", "\xEF\xBB\xBF", "\xC3", "\0", "<item>", "<entry>"};
    const int runs = 4000;
    // The sound documents read as many times in the same run: the damage does not make reading them dear.
    const double sound = PlvTestSupport::ElapsedMs([&] {
        // Takes the sources in turn, so the seven documents are read 571 or 572 times each. The
        // results are dropped, as only the time is wanted.
        for (int run = 0; run < runs; run++)
            Read(sources[run % sources.size()], L"http://a.example/feed");
    });
    // The standard fixes the sequence of this generator for a given seed, and the code below
    // reduces it with "%" instead of a library distribution, whose results may differ between
    // libraries. A run number printed by a failure therefore names the same document again.
    std::mt19937 random(20261214);
    const auto start = std::chrono::steady_clock::now();
    int read = 0;
    for (int run = 0; run < runs; run++) {
        std::string document = sources[random() % sources.size()];
        // One to four changes, each applied to the result of the one before, so the document may
        // already be empty when the next one starts.
        for (int change = 1 + random() % 4; change > 0; change--) {
            // An empty document gets position 0, because a remainder by a size of 0 is undefined.
            const size_t at = document.empty() ? 0 : random() % document.size();
            switch (random() % 5) {
            case 0:
                // Position 0 of an empty string is its terminator, which must not be overwritten
                // with another value.
                if (!document.empty())
                    document[at] = (char)(random() % 256);
                break;
            case 1:
                // Removes 1 to 16 bytes, fewer when the end comes first; erase cuts the count
                // itself.
                document.erase(at, 1 + random() % 16);
                break;
            case 2: {
                const char* fragment = fragments[random() % std::size(fragments)];
                // The fragment "\0" has a strlen of 0, so the length is raised to 1 and the NUL
                // byte really goes in. Its literal holds two bytes, so reading one stays inside
                // it.
                document.insert(at, fragment, std::max<size_t>(1, strlen(fragment)));
                break;
            }
            case 3:
                // Cuts the document off at that point; position 0 leaves it empty, which must lead
                // to a refusal like the others.
                document.resize(at);
                break;
            default:
                // Doubles up to 199 bytes in place, which repeats tags or splits them. The piece
                // is a separate copy, so the insertion does not read from the string it is
                // changing.
                document.insert(at, document.substr(at, random() % 200));
                break;
            }
        }
        Outcome outcome = Read(document, L"http://a.example/feed");
        if (outcome.ok) {
            read++;
            // The limit on items must hold for damaged input too, since a doubled stretch can add
            // items.
            EXPECT_LE(outcome.feed.items.size(), PlvFeeds::MaxItems);
            for (const PlvFeeds::Item& item : outcome.feed.items)
                EXPECT_FALSE(item.title.empty()) << "run " << run;
            EXPECT_TRUE(outcome.error.empty());
        } else {
            // Any other text, an empty one included, fails with the run's number.
            EXPECT_TRUE(refusals.count(outcome.error)) << "run " << run << ": " << PlvTestSupport::Printable(outcome.error);
            EXPECT_TRUE(outcome.feed.title.empty() && outcome.feed.items.empty()) << "run " << run;
        }
    }
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The bound is a ratio to the sound documents read on the same machine just before, so a slow
    // machine does not fail it. The measured time also includes making the damage and checking the
    // results.
    EXPECT_LT(took, 10 * sound) << took << " ms against " << sound << " ms";
    // Some damage leaves a readable feed, most does not: both paths were walked.
    EXPECT_GT(read, 0);
    // Equal to the number of runs would mean that no damaged document was refused, and the branch
    // that checks refusals never ran.
    EXPECT_LT(read, runs);
}

} // namespace
