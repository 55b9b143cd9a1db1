// "-test widgets fetch URL" and "-test widgets feed FILE" against the loopback server and the feed fixtures.
#include "base/App.h"

#include "Loopback.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace PlvTestSupport;

namespace {

// The quotes keep a path with spaces together as one command argument. Nothing inside is escaped,
// which is enough for paths because a Windows file name cannot contain a quote.
std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

std::string Narrow(const std::wstring& text)
{
    return Printable(text);
}

// One server serves the whole suite, so its request log grows from test to test. A test that
// examines the log notes its length first and looks only at what came after.
class WebCommands : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<LoopbackServer>(); }
    static void TearDownTestSuite() { server_.reset(); }
    static std::unique_ptr<LoopbackServer> server_;
};

std::unique_ptr<LoopbackServer> WebCommands::server_;

TEST_F(WebCommands, FetchPrintsWhatTheDownloadGave)
{
    // Exit code 0 takes more than a finished transfer: /missing has error=0 and its 8 bytes, yet
    // exits with 1 for its status. The failed downloads /over and /cut report bytes=0, not the
    // part that arrived.
    struct Case {
        const wchar_t* path;
        DWORD exit;
        const char* line; // before " final="
    } cases[] = {
        {L"/exact", 0, "error=0 status=200 bytes=4194304"},
        {L"/over", 1, "error=223 status=200 bytes=0"},
        {L"/chunked", 0, "error=0 status=200 bytes=100000"},
        {L"/close", 0, "error=0 status=200 bytes=70000"},
        {L"/missing", 1, "error=0 status=404 bytes=8"}, // a download, but no success
        {L"/cut", 1, "error=12030 status=200 bytes=0"},  // 200 of 100,000 bytes, then the connection closed
    };
    for (const Case& c : cases) {
        // None of these paths redirects, so the final address has to equal the requested one.
        const std::wstring url = server_->Url(c.path);
        const std::vector<std::string> lines = RunTest(L"widgets fetch " + url, c.exit);
        EXPECT_TRUE(HasLine(lines, std::string(c.line) + " final=" + Narrow(url))) << Joined(lines);
    }
}

TEST_F(WebCommands, FetchSendsTheProgramsRequest)
{
    const size_t before = server_->Log().size();
    // The address deliberately has no slash after the port. The request line checked below must
    // still ask for "/".
    const std::wstring root = L"http://127.0.0.1:" + std::to_wstring(server_->Port());
    std::vector<std::string> lines = RunTest(L"widgets fetch " + root, 0);
    // Windows names the address that answered (with its "/"); under Wine the requested one stands in.
    EXPECT_TRUE(HasLine(lines, "error=0 status=200 bytes=4 final=" + Narrow(root) + (PlvApp::RunsUnderWine() ? "" : "/")))
        << Joined(lines);
    const std::string log = server_->Log().substr(before);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the first request logged since `before` has to be this one.
    EXPECT_EQ(log.rfind("GET / HTTP/1.1\n", 0), 0u) << log;
    EXPECT_NE(log.find("\nUser-Agent: TAVIK Start Menu\n"), std::string::npos) << log;
    // A conditional request could be answered with 304 and no body, so a plain fetch must not send
    // this header.
    EXPECT_EQ(log.find("If-Modified-Since"), std::string::npos) << log;
    if (PlvApp::RunsUnderWine()) {
        EXPECT_NE(log.find("\nAccept-Encoding: identity\n"), std::string::npos) << log;
    }

    // A redirect: the target's bytes; Wine cannot name the final address, so the requested one is printed.
    const size_t middle = server_->Log().size();
    lines = RunTest(L"widgets fetch " + server_->Url(L"/moved"), 0);
    const std::wstring final = server_->Url(PlvApp::RunsUnderWine() ? L"/moved" : L"/target");
    EXPECT_TRUE(HasLine(lines, "error=0 status=200 bytes=18 final=" + Narrow(final))) << Joined(lines);
    // The search starts at `middle`, so only a request made by this redirected fetch can satisfy
    // it.
    EXPECT_NE(server_->Log().find("GET /target HTTP/1.1\n", middle), std::string::npos);
}

TEST_F(WebCommands, FetchFailuresExitWithOne)
{
    const size_t before = server_->Log().size();
    std::vector<std::string> lines = RunTest(L"widgets fetch ftp://127.0.0.1:" + std::to_wstring(server_->Port()) + L"/x", 1);
    EXPECT_TRUE(HasLine(lines, "error=12006 status=0 bytes=0 final=")) << Joined(lines);
    EXPECT_EQ(server_->Log().size(), before) << "nothing may be sent for another scheme";

    const int closed = ClosedPort();
    ASSERT_NE(closed, 0);
    lines = RunTest(L"widgets fetch http://127.0.0.1:" + std::to_wstring(closed) + L"/", 1);
    // Exactly one line must come, and the assertion also guards the access to lines[0] below. What
    // follows "final=" is left open here.
    ASSERT_EQ(lines.size(), 1u) << Joined(lines);
    EXPECT_EQ(lines[0].rfind("error=12029 status=0 bytes=0 final=", 0), 0u) << Joined(lines);

    // Exit code 2 marks wrong usage, apart from 1 for a fetch that failed: the command takes
    // exactly one address.
    RunTest(L"widgets fetch", 2);
    RunTest(L"widgets fetch a b", 2);
}

TEST(WebFeedCommand, PrintsTheFeedAndAtMostTenItems)
{
    struct Case {
        const char* file;
        DWORD exit;
        std::vector<std::string> lines; // the whole output
    } cases[] = {
        {"atom.xml", 0,
         {"ok=1 title=Example Feed items=1 error=",
          "item title=Atom-Powered Robots Run Amok link=http://example.org/2003/12/13/atom03"}},
        {"rss2.xml", 0,
         {"ok=1 title=Harbour & Town News items=2 error=",
          "item title=Ferry timetable changes link=http://news.example.com/ferry",
          "item title=Market opens on Sunday link=http://news.example.com/market"}},
        {"rss1.xml", 0,
         {"ok=1 title=XML.com items=2 error=",
          "item title=Processing Inclusions with XSLT link=http://xml.com/pub/2000/08/09/xslt/xslt.html",
          "item title=Putting RDF to Work link=http://xml.com/pub/2000/08/09/rdfdb/index.html"}},
        {"doctype.xml", 1, {"ok=0 title= items=0 error=the document has a DOCTYPE, which is not accepted"}},
    };
    // Whole outputs are compared, so a surplus or reordered line fails as well. The refused
    // document must print its single ok=0 line and no items.
    for (const Case& c : cases) {
        const std::wstring path = SourcePath((std::string("tests/webdata/feeds/") + c.file).c_str());
        EXPECT_EQ(RunTest(L"widgets feed " + Quoted(path), c.exit), c.lines) << c.file;
    }

    const std::vector<std::string> twelve =
        RunTest(L"widgets feed " + Quoted(SourcePath("tests/webdata/feeds/twelve.xml")), 0);
    // The count in the first line is the feed's own, 12, while only ten item lines follow: 1 + 10
    // = 11 lines, with the tenth story at index 10.
    ASSERT_EQ(twelve.size(), 11u) << Joined(twelve);
    EXPECT_EQ(twelve[0], "ok=1 title=Twelve items=12 error=");
    EXPECT_EQ(twelve[10], "item title=Story 10 link=http://example.net/10");
}

TEST(WebFeedCommand, AFileThatCannotBeReadOrIsEmpty)
{
    TempFolder folder;
    // "read=0" stands for a file that could not be read. An empty file is read and then refused
    // with ok=0; both exit with 1.
    EXPECT_EQ(RunTest(L"widgets feed " + Quoted(folder.Path() + L"\\missing.xml"), 1), std::vector<std::string>{"read=0"});
    const std::wstring empty = folder.Path() + L"\\empty.xml";
    HANDLE file = CreateFileW(empty.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The file was opened without sharing, so the handle must be closed before the program can
    // open the file.
    CloseHandle(file);
    EXPECT_EQ(RunTest(L"widgets feed " + Quoted(empty), 1),
              std::vector<std::string>{"ok=0 title= items=0 error=the document is empty"});
    RunTest(L"widgets feed", 2);
}

} // namespace
