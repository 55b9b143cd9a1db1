/*
 * Turns the bytes of an RSS or Atom document into a feed of titled, linked and dated items. Parse
 * takes off leading white space and hands the rest to ReadDocument, which removes a DOCTYPE, pads
 * the bytes and lets BuildTree copy XmlLite's stream of nodes into a tree. The document element
 * then selects ReadRss or ReadAtom, which pick out titles, links and dates with the text, link and
 * date helpers. Errors travel upwards as constant strings, with nullptr for success, until Parse
 * hands them to the caller. The XML reader's factory function and the sorted character names are
 * set up once and shared between calls.
 */
#include "webdata/Feeds.h"

#include "base/Handles.h"
#include "base/Text.h"

#include <windows.h>
#include <shlwapi.h>

// mingw-w64 has no import library for XmlLite: the IIDs are defined here and the factory is looked up.
#include <initguid.h>
#include <xmllite.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <new>

namespace PlvFeeds {

namespace {

// Elements are recognised by comparing these exact strings; nothing is loaded from them.
const wchar_t AtomNs[] = L"http://www.w3.org/2005/Atom";
const wchar_t Rss10Ns[] = L"http://purl.org/rss/1.0/";
const wchar_t Rss090Ns[] = L"http://my.netscape.com/rdf/simple/0.9/";
// RSS 2.0 as some writers put it in a namespace of its own.
const wchar_t Rss2UserlandNs[] = L"http://backend.userland.com/rss2";
const wchar_t RdfNs[] = L"http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const wchar_t DcNs[] = L"http://purl.org/dc/elements/1.1/";
// ReadAttribute gives this namespace to the prefix xml, so that ResolveBase finds xml:base.
const wchar_t XmlNs[] = L"http://www.w3.org/XML/1998/namespace";

// Elements inside a title are not counted, as BuildTree flattens them before it gets to the count.
constexpr size_t MaxElements = 400000;
constexpr size_t MaxStack = 64; // open elements besides the sentinel root
// Namespace declarations do not use up this number, as ReadAttribute drops them.
constexpr size_t MaxAttributes = 12;
constexpr size_t MaxAttributeValue = 2048;
// A node's text stops growing once it has reached this size, and one piece adds at most as much,
// so a node holds at most 8191 + 8192 = 16383 units.
constexpr size_t TextChunk = 8192;
// Above MaxStack, so BuildTree's own check comes first for ordinary elements. Inside a title,
// where nothing is pushed on the stack, this is the limit that counts.
constexpr UINT ReaderDepth = 72;

struct Attribute {
    std::wstring ns;
    std::wstring name;
    std::wstring value;
};

// One element of the tree. text joins the character data directly inside it, wherever it stood
// between the children; in a title it also takes in the text of nested markup. Children keep the
// document's order, which the lookups for the first match rely on.
struct Node {
    std::wstring ns;
    std::wstring name;
    std::wstring text;
    std::vector<Attribute> attributes;
    std::vector<Node> children;
};

// Rss keeps its items inside the channel; Rdf keeps them beside it, under the document element.
enum class Form { Rss, Rdf };

using CreateReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// Loaded once per process from System32 and kept for its life.
CreateReaderFunction ReaderFactory()
{
    // The static is initialised once even with several threads. A failure is kept too: a null
    // factory makes each later ReadDocument report that the reader is not available.
    static const CreateReaderFunction factory = [] {
        HMODULE module = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module ? reinterpret_cast<CreateReaderFunction>(GetProcAddress(module, "CreateXmlReader")) : nullptr;
    }();
    return factory;
}

// Counts the control characters, NUL included, as white space, along with the no-break space and
// the Unicode line and paragraph separators.
bool IsSpace(wchar_t c)
{
    return c <= 32 || c == 0x00A0 || c == 0x2028 || c == 0x2029;
}

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// An element without a namespace counts as RSS, as do the three RSS namespaces. Other namespaces
// do not, so a title that belongs to some extension is not taken for the item's own.
bool IsRssNs(const std::wstring& ns)
{
    return ns.empty() || ns == Rss10Ns || ns == Rss090Ns || ns == Rss2UserlandNs;
}

bool IsHttp(std::wstring_view text)
{
    return PlvText::StartsWithNoCase(text, L"http://") || PlvText::StartsWithNoCase(text, L"https://");
}

// The first direct child with this exact name and namespace, or nullptr. The pointer goes into the
// tree, so it lives no longer than root in ReadDocument.
const Node* Child(const Node& node, const wchar_t* name, const wchar_t* ns)
{
    for (const Node& child : node.children)
        if (child.name == name && child.ns == ns)
            return &child;
    return nullptr;
}

const Node* RssChild(const Node& node, const wchar_t* name)
{
    for (const Node& child : node.children)
        if (child.name == name && IsRssNs(child.ns))
            return &child;
    return nullptr;
}

// ns is empty for an ordinary attribute without a prefix. An attribute that is present but empty
// gives a pointer to an empty string, not nullptr, and callers tell the two apart.
const std::wstring* AttributeOf(const Node& node, const wchar_t* name, const wchar_t* ns)
{
    for (const Attribute& attribute : node.attributes)
        if (attribute.name == name && attribute.ns == ns)
            return &attribute.value;
    return nullptr;
}

// Copies, because the reader's own buffers do not outlast its next move.
std::wstring Value(const wchar_t* text, UINT length)
{
    return text ? std::wstring(text, length) : std::wstring();
}

void ReadAttribute(IXmlReader* reader, Node& node)
{
    const wchar_t* prefix = nullptr;
    const wchar_t* name = nullptr;
    const wchar_t* ns = nullptr;
    const wchar_t* value = nullptr;
    UINT prefixLength = 0, nameLength = 0, nsLength = 0, valueLength = 0;
    // Without a prefix or name the attribute is dropped; a value that cannot be read just stays
    // empty.
    if (FAILED(reader->GetPrefix(&prefix, &prefixLength)) || FAILED(reader->GetLocalName(&name, &nameLength)))
        return;
    const std::wstring prefixText = Value(prefix, prefixLength);
    const std::wstring nameText = Value(name, nameLength);
    // Namespace declarations are the reader's business, not data.
    if (prefixText == L"xmlns" || (prefixText.empty() && nameText == L"xmlns"))
        return;
    Attribute attribute;
    if (prefixText == L"xml")
        attribute.ns = XmlNs;
    else if (SUCCEEDED(reader->GetNamespaceUri(&ns, &nsLength)))
        attribute.ns = Value(ns, nsLength);
    attribute.name = nameText;
    // Longer values are cut to 2048 units, not refused.
    if (SUCCEEDED(reader->GetValue(&value, &valueLength)))
        attribute.value = Value(value, valueLength < MaxAttributeValue ? valueLength : MaxAttributeValue);
    node.attributes.push_back(std::move(attribute));
}

// Copies the reader's nodes into the tree under root; returns nullptr, or the error text. The
// stack holds the open elements with root at the bottom, so its size is one more than the depth.
const wchar_t* BuildTree(IXmlReader* reader, size_t inputBytes, Node& root)
{
    std::vector<Node*> stack{&root};
    size_t elements = 0;
    // 0 outside a title, 1 directly inside one, and one more for each element open within it. A
    // title with the text a, then a b element around c, goes through 1, 2, 1 and 0, and its text
    // becomes "ac".
    int titleDepth = 0;
    XmlNodeType type = XmlNodeType_None;
    // Every node the reader gives takes at least one byte of input, apart from the end elements it may
    // make up for elements left open. Wine 8's reader, given a document that stops inside open elements,
    // repeats its last node (an empty white-space node, an element) for ever instead of failing.
    const size_t maxReads = inputBytes + 2 * ReaderDepth + 16;
    for (size_t reads = 0;; reads++) {
        // A document of 1000 bytes is given up after 1000 + 2 * 72 + 16 = 1160 reads.
        if (reads > maxReads)
            return L"the document is not well-formed XML";
        const HRESULT hr = reader->Read(&type);
        // S_FALSE is the reader's normal end of input, not an error.
        if (hr == S_FALSE)
            return nullptr;
        // Told apart from other failures, so that a DOCTYPE which SkipDocumentType left in place
        // gets a message of its own.
        if (hr == (HRESULT)WC_E_DTDPROHIBITED)
            return L"the document has a DOCTYPE, which is not accepted";
        if (hr != S_OK)
            return L"the document is not well-formed XML";
        switch (type) {
        case XmlNodeType_Element: {
            // Asked before the reader moves on to the attributes, while it still stands on the
            // element.
            const bool empty = reader->IsEmptyElement() != FALSE;
            if (titleDepth > 0) {
                // Markup inside a title is flattened into its text.
                if (!empty)
                    titleDepth++;
                break;
            }
            if (++elements > MaxElements)
                return L"the document is too large";
            // The size includes root: at 65 there are 64 elements open, and this one would be the
            // 65th.
            if (stack.size() > MaxStack)
                return L"the document is nested too deeply";
            Node node;
            const wchar_t* text = nullptr;
            UINT length = 0;
            if (SUCCEEDED(reader->GetLocalName(&text, &length)))
                node.name = Value(text, length);
            if (SUCCEEDED(reader->GetNamespaceUri(&text, &length)))
                node.ns = Value(text, length);
            for (HRESULT more = reader->MoveToFirstAttribute(); more == S_OK && node.attributes.size() < MaxAttributes;
                 more = reader->MoveToNextAttribute())
                ReadAttribute(reader, node);
            reader->MoveToElement();
            // Growing this vector may move its nodes, but the stack holds no pointer into it: an
            // earlier sibling was popped before its parent became the top again. Pushing to the
            // children of an element further down the stack would break that.
            std::vector<Node>& siblings = stack.back()->children;
            siblings.push_back(std::move(node));
            if (!empty) {
                stack.push_back(&siblings.back());
                // An empty <title/> has no end element: counting it as open would flatten every later
                // sibling into the parent's text.
                if (siblings.back().name == L"title")
                    titleDepth = 1;
            }
            break;
        }
        case XmlNodeType_Text:
        case XmlNodeType_CDATA:
        case XmlNodeType_Whitespace: {
            // White space between elements is mere layout, except in a title, where it can
            // separate the words of nested markup.
            if (type == XmlNodeType_Whitespace && titleDepth == 0)
                break;
            // With just root on the stack there is no element the text could belong to.
            if (stack.size() < 2)
                break;
            std::wstring& target = stack.back()->text;
            const wchar_t* value = nullptr;
            UINT length = 0;
            if (target.size() >= TextChunk || FAILED(reader->GetValue(&value, &length)) || !value)
                break;
            target.append(value, length < TextChunk ? length : TextChunk);
            break;
        }
        case XmlNodeType_EndElement:
            // The end of an element nested in a title only lowers the depth. The title's own end
            // brings it to 0 and goes on to the pop.
            if (titleDepth > 0 && --titleDepth > 0)
                break;
            // root is never popped, so stack.back() stays valid.
            if (stack.size() > 1)
                stack.pop_back();
            break;
        default:
            break;
        }
    }
}

// A relative xml:base is resolved against the one in force around it, so bases add up from the
// document inwards. Without the attribute the parent's base goes on.
std::wstring ResolveBase(const Node& node, const std::wstring& parentBase)
{
    const std::wstring* base = AttributeOf(node, L"base", XmlNs);
    return base && !base->empty() ? ResolveLink(parentBase, *base) : parentBase;
}

// A missing node gives an empty text. Type html holds escaped markup that has to be stripped; for
// other types the text is used as it is, since BuildTree has already flattened nested elements.
std::wstring TextConstruct(const Node* node)
{
    if (!node)
        return {};
    const std::wstring* type = AttributeOf(*node, L"type", L"");
    if (type && PlvText::EqualsNoCase(*type, L"html"))
        return HtmlToText(node->text);
    return CollapseSpaces(node->text);
}

// Keeps the rule that an item in a feed has a title: the link stands in for a missing one, and an
// item with neither is dropped.
void AddItem(std::vector<Item>& items, Item&& item)
{
    if (item.title.empty())
        item.title = item.link;
    if (!item.title.empty())
        items.push_back(std::move(item));
}

void ReadRss(const Node& document, const Node& channel, Form form, const std::wstring& outerBase, Feed& feed)
{
    const std::wstring documentBase = ResolveBase(document, outerBase);
    const std::wstring channelBase = ResolveBase(channel, documentBase);
    if (const Node* title = RssChild(channel, L"title"))
        feed.title = HtmlToText(title->text);
    const Node& holder = form == Form::Rss ? channel : document;
    for (const Node& node : holder.children) {
        // Tests what was stored, so dropped items do not count towards the limit.
        if (feed.items.size() >= MaxItems)
            break;
        if (node.name != L"item" || !IsRssNs(node.ns))
            continue;
        // In the RDF form an item is not inside the channel, so the channel's xml:base does not
        // reach it.
        const std::wstring base = ResolveBase(node, form == Form::Rss ? channelBase : documentBase);
        Item item;
        if (const Node* title = RssChild(node, L"title"))
            item.title = HtmlToText(title->text);
        if (const Node* link = RssChild(node, L"link"))
            item.link = ResolveLink(base, link->text);
        // A guid stands in for a missing link unless its isPermaLink is false; without that
        // attribute it counts as a link.
        if (item.link.empty()) {
            if (const Node* guid = RssChild(node, L"guid")) {
                const std::wstring* permalink = AttributeOf(*guid, L"isPermaLink", L"");
                if (!permalink || !PlvText::EqualsNoCase(*permalink, L"false")) {
                    item.link = ResolveLink(base, guid->text);
                    // What did not become a web address is a mere identifier and cannot be opened.
                    if (!IsHttp(item.link))
                        item.link.clear();
                }
            }
        }
        // The last resort of the RDF form: the address by which the item names itself.
        if (item.link.empty() && form == Form::Rdf) {
            if (const std::wstring* about = AttributeOf(node, L"about", RdfNs))
                item.link = ResolveLink(base, *about);
        }
        if (const Node* date = RssChild(node, L"pubDate"))
            item.published = ParseDate(date->text);
        // 0 means that pubDate was missing or unreadable, so the Dublin Core date is tried.
        if (item.published == 0)
            if (const Node* date = Child(node, L"date", DcNs))
                item.published = ParseDate(date->text);
        AddItem(feed.items, std::move(item));
    }
}

// Atom treats a link without rel as an alternate one, which is the page the entry is about.
bool IsAlternate(const Node& link)
{
    const std::wstring* rel = AttributeOf(link, L"rel", L"");
    return !rel || rel->empty() || PlvText::EqualsNoCase(*rel, L"alternate");
}

void ReadAtom(const Node& element, const std::wstring& outerBase, Feed& feed)
{
    const std::wstring feedBase = ResolveBase(element, outerBase);
    feed.title = TextConstruct(Child(element, L"title", AtomNs));
    for (const Node& entry : element.children) {
        if (feed.items.size() >= MaxItems)
            break;
        if (entry.name != L"entry" || entry.ns != AtomNs)
            continue;
        const std::wstring base = ResolveBase(entry, feedBase);
        Item item;
        item.title = TextConstruct(Child(entry, L"title", AtomNs));
        // The first alternate link wins and ends the search. Until one turns up, the first link
        // with an href is remembered as a substitute.
        const Node* chosen = nullptr;
        for (const Node& link : entry.children) {
            if (link.name != L"link" || link.ns != AtomNs)
                continue;
            const std::wstring* href = AttributeOf(link, L"href", L"");
            if (!href || href->empty())
                continue;
            if (IsAlternate(link)) {
                chosen = &link;
                break;
            }
            if (!chosen)
                chosen = &link;
        }
        // The link element may carry an xml:base of its own. The href can be dereferenced, since
        // links without one were skipped above.
        if (chosen)
            item.link = ResolveLink(ResolveBase(*chosen, base), *AttributeOf(*chosen, L"href", L""));
        if (const Node* date = Child(entry, L"published", AtomNs))
            item.published = ParseDate(date->text);
        // The time of the last update stands in when published is missing or cannot be read.
        if (item.published == 0)
            if (const Node* date = Child(entry, L"updated", AtomNs))
                item.published = ParseDate(date->text);
        AddItem(feed.items, std::move(item));
    }
}

// The names of HTML 4 (its Latin-1, symbol and special sets), and XML's "apos", by code point.
struct NamedCharacter {
    const wchar_t* name;
    long code;
};

// HTML 4's Latin-1 set names U+00A0 to U+00FF in order.
const wchar_t* const Latin1Names[96] = {
    L"nbsp",   L"iexcl",  L"cent",   L"pound",  L"curren", L"yen",    L"brvbar", L"sect",
    L"uml",    L"copy",   L"ordf",   L"laquo",  L"not",    L"shy",    L"reg",    L"macr",
    L"deg",    L"plusmn", L"sup2",   L"sup3",   L"acute",  L"micro",  L"para",   L"middot",
    L"cedil",  L"sup1",   L"ordm",   L"raquo",  L"frac14", L"frac12", L"frac34", L"iquest",
    L"Agrave", L"Aacute", L"Acirc",  L"Atilde", L"Auml",   L"Aring",  L"AElig",  L"Ccedil",
    L"Egrave", L"Eacute", L"Ecirc",  L"Euml",   L"Igrave", L"Iacute", L"Icirc",  L"Iuml",
    L"ETH",    L"Ntilde", L"Ograve", L"Oacute", L"Ocirc",  L"Otilde", L"Ouml",   L"times",
    L"Oslash", L"Ugrave", L"Uacute", L"Ucirc",  L"Uuml",   L"Yacute", L"THORN",  L"szlig",
    L"agrave", L"aacute", L"acirc",  L"atilde", L"auml",   L"aring",  L"aelig",  L"ccedil",
    L"egrave", L"eacute", L"ecirc",  L"euml",   L"igrave", L"iacute", L"icirc",  L"iuml",
    L"eth",    L"ntilde", L"ograve", L"oacute", L"ocirc",  L"otilde", L"ouml",   L"divide",
    L"oslash", L"ugrave", L"uacute", L"ucirc",  L"uuml",   L"yacute", L"thorn",  L"yuml",
};

// The order here is free, since NamedReference sorts the names. Case matters: Prime and prime are
// different characters. A name of more than 11 characters would not be found in text, as
// ReadEntity gives up beyond that length.
const NamedCharacter OtherNames[] = {
    // special
    {L"quot", 34}, {L"amp", 38}, {L"apos", 39}, {L"lt", 60}, {L"gt", 62},
    {L"OElig", 338}, {L"oelig", 339}, {L"Scaron", 352}, {L"scaron", 353}, {L"Yuml", 376},
    {L"circ", 710}, {L"tilde", 732},
    {L"ensp", 8194}, {L"emsp", 8195}, {L"thinsp", 8201}, {L"zwnj", 8204}, {L"zwj", 8205},
    {L"lrm", 8206}, {L"rlm", 8207}, {L"ndash", 8211}, {L"mdash", 8212}, {L"lsquo", 8216},
    {L"rsquo", 8217}, {L"sbquo", 8218}, {L"ldquo", 8220}, {L"rdquo", 8221}, {L"bdquo", 8222},
    {L"dagger", 8224}, {L"Dagger", 8225}, {L"permil", 8240}, {L"lsaquo", 8249}, {L"rsaquo", 8250},
    {L"euro", 8364},
    // symbols: Latin, Greek
    {L"fnof", 402},
    {L"Alpha", 913}, {L"Beta", 914}, {L"Gamma", 915}, {L"Delta", 916}, {L"Epsilon", 917},
    {L"Zeta", 918}, {L"Eta", 919}, {L"Theta", 920}, {L"Iota", 921}, {L"Kappa", 922},
    {L"Lambda", 923}, {L"Mu", 924}, {L"Nu", 925}, {L"Xi", 926}, {L"Omicron", 927},
    {L"Pi", 928}, {L"Rho", 929}, {L"Sigma", 931}, {L"Tau", 932}, {L"Upsilon", 933},
    {L"Phi", 934}, {L"Chi", 935}, {L"Psi", 936}, {L"Omega", 937},
    {L"alpha", 945}, {L"beta", 946}, {L"gamma", 947}, {L"delta", 948}, {L"epsilon", 949},
    {L"zeta", 950}, {L"eta", 951}, {L"theta", 952}, {L"iota", 953}, {L"kappa", 954},
    {L"lambda", 955}, {L"mu", 956}, {L"nu", 957}, {L"xi", 958}, {L"omicron", 959},
    {L"pi", 960}, {L"rho", 961}, {L"sigmaf", 962}, {L"sigma", 963}, {L"tau", 964},
    {L"upsilon", 965}, {L"phi", 966}, {L"chi", 967}, {L"psi", 968}, {L"omega", 969},
    {L"thetasym", 977}, {L"upsih", 978}, {L"piv", 982},
    // symbols: punctuation, letter-like, arrows
    {L"bull", 8226}, {L"hellip", 8230}, {L"prime", 8242}, {L"Prime", 8243}, {L"oline", 8254},
    {L"frasl", 8260}, {L"weierp", 8472}, {L"image", 8465}, {L"real", 8476}, {L"trade", 8482},
    {L"alefsym", 8501},
    {L"larr", 8592}, {L"uarr", 8593}, {L"rarr", 8594}, {L"darr", 8595}, {L"harr", 8596},
    {L"crarr", 8629}, {L"lArr", 8656}, {L"uArr", 8657}, {L"rArr", 8658}, {L"dArr", 8659},
    {L"hArr", 8660},
    // symbols: mathematical, technical, shapes
    {L"forall", 8704}, {L"part", 8706}, {L"exist", 8707}, {L"empty", 8709}, {L"nabla", 8711},
    {L"isin", 8712}, {L"notin", 8713}, {L"ni", 8715}, {L"prod", 8719}, {L"sum", 8721},
    {L"minus", 8722}, {L"lowast", 8727}, {L"radic", 8730}, {L"prop", 8733}, {L"infin", 8734},
    {L"ang", 8736}, {L"and", 8743}, {L"or", 8744}, {L"cap", 8745}, {L"cup", 8746},
    {L"int", 8747}, {L"there4", 8756}, {L"sim", 8764}, {L"cong", 8773}, {L"asymp", 8776},
    {L"ne", 8800}, {L"equiv", 8801}, {L"le", 8804}, {L"ge", 8805}, {L"sub", 8834},
    {L"sup", 8835}, {L"nsub", 8836}, {L"sube", 8838}, {L"supe", 8839}, {L"oplus", 8853},
    {L"otimes", 8855}, {L"perp", 8869}, {L"sdot", 8901},
    {L"lceil", 8968}, {L"rceil", 8969}, {L"lfloor", 8970}, {L"rfloor", 8971}, {L"lang", 9001},
    {L"rang", 9002}, {L"loz", 9674}, {L"spades", 9824}, {L"clubs", 9827}, {L"hearts", 9829},
    {L"diams", 9830},
};

// The code point of a character's name (exact case), or -1.
long NamedReference(std::wstring_view name)
{
    // Never destroyed: a feed's fetch is never waited for, and may still read while the process ends.
    static const std::vector<NamedCharacter>& sorted = *new std::vector<NamedCharacter>([] {
        std::vector<NamedCharacter> all(std::begin(OtherNames), std::end(OtherNames));
        // The index gives the code point: nbsp at 0 is 0xA0, eacute at 73 is 0xE9.
        for (size_t i = 0; i < std::size(Latin1Names); i++)
            all.push_back({Latin1Names[i], static_cast<long>(0xA0 + i)});
        std::sort(all.begin(), all.end(), [](const NamedCharacter& a, const NamedCharacter& b) {
            return std::wcscmp(a.name, b.name) < 0;
        });
        return all;
    }());
    // The search must use the order of the sort. Both compare by character code, so capitals come
    // before small letters.
    const auto found = std::lower_bound(sorted.begin(), sorted.end(), name, [](const NamedCharacter& entry,
                                                                               std::wstring_view key) {
        return std::wstring_view(entry.name) < key;
    });
    return found != sorted.end() && found->name == name ? found->code : -1;
}

// The code units of a document as it came: bytes, or UTF-16 in either order (with or without its byte
// order mark); the reader takes the encoding from the same signs.
struct Units {
    // Points into the caller's bytes, which must outlive this object.
    const char* bytes = nullptr;
    size_t size = 0;
    size_t width = 1;
    bool bigEndian = false;

    Units(const char* b, size_t n) : bytes(b), size(n)
    {
        // Fewer than two bytes cannot show an encoding; the value 1 matches none of the signs
        // below, so the width stays 1.
        const unsigned char b0 = n >= 2 ? static_cast<unsigned char>(b[0]) : 1;
        const unsigned char b1 = n >= 2 ? static_cast<unsigned char>(b[1]) : 1;
        // XML starts with an ASCII character, so without a byte order mark the zero byte tells the
        // order: 00 3C is a "<" in big-endian UTF-16, 3C 00 one in little-endian.
        bigEndian = (b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 != 0);
        width = bigEndian || (b0 == 0xFF && b1 == 0xFE) || (b1 == 0 && b0 != 0) ? 2 : 1;
    }
    // Rounds down, so half a unit at the end is not counted.
    size_t Count() const { return size / width; }
    unsigned At(size_t i) const
    {
        if (width == 1)
            return static_cast<unsigned char>(bytes[i]);
        const unsigned char a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    }
    bool StartsAt(size_t i, std::string_view ascii) const
    {
        // Also covers an i already past the end, which SkipDocumentType can produce.
        if (i + ascii.size() > Count())
            return false;
        for (size_t k = 0; k < ascii.size(); k++)
            if (At(i + k) != static_cast<unsigned char>(ascii[k]))
                return false;
        return true;
    }
    // The index of the next ascii at or after i, or Count().
    size_t Find(size_t i, std::string_view ascii) const
    {
        for (; i < Count(); i++)
            if (StartsAt(i, ascii))
                return i;
        return Count();
    }
    // Writes a unit in the byte order At reads, so copied text stays the same byte for byte.
    void Append(std::string& out, unsigned unit) const
    {
        if (width == 1) {
            out += static_cast<char>(unit);
        } else if (bigEndian) {
            out += static_cast<char>(unit >> 8);
            out += static_cast<char>(unit & 0xFF);
        } else {
            out += static_cast<char>(unit & 0xFF);
            out += static_cast<char>(unit >> 8);
        }
    }
};

bool IsXmlSpace(unsigned unit)
{
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
}

} // namespace

// A feed written against a DTD (RSS 0.91 names Netscape's) is read without it: the declaration goes, and with
// it nothing is fetched or expanded.
bool SkipDocumentType(std::string_view document, std::string& out)
{
    // False, with out left alone, means that no DOCTYPE was removed; ReadDocument then goes on
    // with the document as it came.
    const char* const bytes = document.data();
    const size_t size = document.size();
    const Units units(bytes, size);
    const size_t count = units.Count();
    size_t i = 0;
    // The byte order mark is one unit in UTF-16 but three in UTF-8.
    if (units.width == 2 ? (units.At(0) == 0xFEFF) : units.StartsAt(0, "\xEF\xBB\xBF"))
        i = units.width == 2 ? 1 : 3;
    // Passes over what may stand before a DOCTYPE: white space, the XML declaration, other
    // processing instructions and comments.
    for (;;) {
        while (i < count && IsXmlSpace(units.At(i)))
            i++;
        // If the closing sign is missing, Find gives Count() and i lands past the end. The tests
        // after that then find nothing, and the function returns false.
        if (units.StartsAt(i, "<?"))
            i = units.Find(i + 2, "?>") + 2;
        else if (units.StartsAt(i, "<!--"))
            i = units.Find(i + 4, "-->") + 3;
        else
            break;
    }
    if (!units.StartsAt(i, "<!DOCTYPE"))
        return false;
    size_t end = i + 9;
    // quote remembers which sign opened a quoted identifier, so that a ">" inside it does not end
    // the declaration.
    for (unsigned quote = 0; end < count; end++) {
        const unsigned unit = units.At(end);
        if (quote) {
            if (unit == quote)
                quote = 0;
        } else if (unit == '"' || unit == '\'') {
            quote = unit;
        } else if (unit == '[') {
            // An internal subset can define entities of its own, so such a document is left whole
            // and the reader refuses it for its DOCTYPE.
            return false;
        } else if (unit == '>') {
            break;
        }
    }
    if (end >= count)
        return false;

    // Copies what stood before the DOCTYPE; i counts units, while assign wants bytes.
    out.assign(bytes, i * units.width);
    out.reserve(size);
    for (size_t at = end + 1; at < count;) {
        // Character data of comments, CDATA sections and processing instructions is not markup.
        size_t skip = at;
        for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"<!--", "-->"},
                                          {"<![CDATA[", "]]>"}, {"<?", "?>"}}) {
            if (units.StartsAt(at, open)) {
                // Limited to count because an unclosed section makes Find return count, and the
                // length of the closing sign would go past it.
                skip = std::min(units.Find(at + open.size(), close) + close.size(), count);
                break;
            }
        }
        if (skip > at) {
            for (; at < skip; at++)
                units.Append(out, units.At(at));
            continue;
        }
        const unsigned unit = units.At(at);
        units.Append(out, unit);
        at++;
        if (unit != '&')
            continue;
        std::wstring name;
        size_t stop = at;
        // In "&#160;" the "#" stops this at once and leaves the name empty, so numeric references
        // pass through unchanged.
        while (stop < count && name.size() < 12 && units.At(stop) < 128 && std::iswalnum(units.At(stop)))
            name += static_cast<wchar_t>(units.At(stop++));
        // Without its DTD a document may still use names such as nbsp, which the XML reader does
        // not know. The five names excluded here are part of XML itself and can stay.
        const long code = stop < count && units.At(stop) == ';' && name != L"amp" && name != L"lt" &&
                                  name != L"gt" && name != L"quot" && name != L"apos"
                              ? NamedReference(name)
                              : -1;
        if (code < 0)
            continue;
        // The "&" is already written, and the ";" is copied by the next turn of the loop: "&nbsp;"
        // becomes "&#160;".
        for (char c : "#" + std::to_string(code))
            units.Append(out, static_cast<unsigned char>(c));
        at = stop;
    }
    // The rest of a unit cut in half stays as it was, for the reader to judge.
    out.append(bytes + count * units.width, size - count * units.width);
    return true;
}

namespace {

// The bytes with a line end after them, in the document's own code units; empty for a document of
// one-byte units that holds a NUL. White space after the
// document element changes nothing in XML, but Wine 8's reader aborts the whole process (a failed
// assertion) on some documents that end right after the byte order mark, inside "<?xml" or right
// after the XML declaration; a line end at the end keeps it from that.
std::string Padded(const char* bytes, size_t size)
{
    std::string padded(bytes, size);
    const Units units(bytes, size);
    // A NUL is no XML character, and Wine 8's reader aborts the process on one inside "<?xml".
    if (units.width == 1 && padded.find('\0') != std::string::npos)
        return {};
    // Written through Units, so a UTF-16 document gets a line end of two bytes in its own order.
    units.Append(padded, '\n');
    return padded;
}

const wchar_t* ReadDocument(const char* bytes, size_t size, const std::wstring& outerBase, Feed& feed)
{
    std::string withoutDoctype;
    if (SkipDocumentType(std::string_view(bytes, size), withoutDoctype)) {
        // A number can be longer than the name it replaces ("&ni;" becomes "&#8715;"), so the size
        // is tested again after the rewriting.
        if (withoutDoctype.size() > 0x7FFFFFFF)
            return L"the document is too large";
        // withoutDoctype is declared outside this block, so bytes stays valid until Padded has
        // copied it.
        bytes = withoutDoctype.data();
        size = withoutDoctype.size();
    }
    const std::string padded = Padded(bytes, size);
    // Padded adds a line end to whatever it accepts, so an empty result means it refused the
    // document.
    if (padded.empty())
        return L"the document is not well-formed XML";
    PlvApp::ComPtr<IStream> stream;
    stream.p = SHCreateMemStream(reinterpret_cast<const BYTE*>(padded.data()), (UINT)padded.size());
    if (!stream)
        return L"out of memory";
    const CreateReaderFunction create = ReaderFactory();
    PlvApp::ComPtr<IXmlReader> reader;
    if (!create || FAILED(create(IID_IXmlReader, reinterpret_cast<void**>(&reader.p), nullptr)) || !reader)
        return L"the XML reader is not available";
    // Makes the reader fail on a DOCTYPE that is still there, with the code BuildTree tests for.
    reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    reader->SetProperty(XmlReaderProperty_MaxElementDepth, ReaderDepth);
    if (FAILED(reader->SetInput(stream.p)))
        return L"the document cannot be read";
    Node root;
    if (const wchar_t* error = BuildTree(reader.p, padded.size(), root))
        return error;
    if (root.children.empty())
        return L"the document is empty";
    // XML allows a single document element, so the first child is the feed itself.
    const Node& document = root.children.front();
    // rss is matched by name alone, whatever its namespace; RDF and feed must also be in theirs.
    if (document.name == L"rss") {
        const Node* channel = RssChild(document, L"channel");
        if (!channel)
            return L"the RSS document has no channel";
        ReadRss(document, *channel, Form::Rss, outerBase, feed);
    } else if (document.name == L"RDF" && document.ns == RdfNs) {
        const Node* channel = RssChild(document, L"channel");
        if (!channel)
            return L"the RSS 1.0 document has no channel";
        ReadRss(document, *channel, Form::Rdf, outerBase, feed);
    } else if (document.name == L"feed" && document.ns == AtomNs) {
        ReadAtom(document, outerBase, feed);
    } else {
        return L"the document is not an RSS or Atom feed";
    }
    return nullptr;
}

// Reads "&name;" at text[at]; the code point, or -1 when it is not a reference this reader knows.
long ReadEntity(const std::wstring& text, size_t at, size_t& end)
{
    const size_t semicolon = text.find(L';', at + 1);
    if (semicolon == std::wstring::npos)
        return -1;
    const size_t length = semicolon - at - 1;
    // Longer names are not looked up. This also makes an "&" plain text when the next ";" comes
    // much later in a sentence.
    if (length < 1 || length > 11)
        return -1;
    const std::wstring_view name(text.data() + at + 1, length);
    // Set even if the number below turns out to be invalid; DecodeEntities uses it only with a
    // code of 0 or more.
    end = semicolon + 1;
    if (name[0] != L'#')
        return NamedReference(name);
    // In "#x41" the digits start at 2 and give 65; in "#65" they start at 1 and give the same.
    const bool hex = name.size() > 1 && (name[1] == L'x' || name[1] == L'X');
    const size_t first = hex ? 2 : 1;
    if (name.size() <= first)
        return -1;
    long value = 0;
    for (size_t i = first; i < name.size(); i++) {
        const wchar_t c = name[i];
        int digit;
        if (IsDigit(c))
            digit = c - L'0';
        else if (hex && c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else if (hex && c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return -1;
        value = value * (hex ? 16 : 10) + digit;
        // Tested after each digit, so value is at most 0x10FFFF before the next multiplication and
        // cannot overflow.
        if (value > 0x10FFFF)
            return -1;
    }
    return value;
}

// Splits the text at each character of the set; empty words are dropped.
std::vector<std::wstring_view> Words(std::wstring_view text, std::wstring_view separators)
{
    // The words are views into text, which must outlive them.
    std::vector<std::wstring_view> words;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); i++) {
        // The extra turn at text.size() closes a word that runs to the end.
        if (i == text.size() || separators.find(text[i]) != std::wstring_view::npos) {
            if (i > start)
                words.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return words;
}

// Doubles as the bounds check before Number and before indexing: a range that leaves the text
// gives false.
bool AllDigits(std::wstring_view text, size_t from, size_t count)
{
    if (from + count > text.size())
        return false;
    for (size_t i = from; i < from + count; i++)
        if (!IsDigit(text[i]))
            return false;
    return true;
}

// Expects a range that AllDigits has accepted. The callers pass at most four digits, so the value
// cannot overflow.
int Number(std::wstring_view text, size_t from, size_t count)
{
    int value = 0;
    for (size_t i = from; i < from + count; i++)
        value = value * 10 + (text[i] - L'0');
    return value;
}

// "+HH", "+HHMM", "+HH:MM", "+HH:M" and the like, the sign at text[at]; the whole rest must be the zone.
bool ReadOffset(std::wstring_view text, size_t at, int& offset)
{
    // The callers have already made sure that text[at] is a plus or a minus sign.
    const int sign = text[at] == L'-' ? -1 : 1;
    size_t i = at + 1;
    if (!AllDigits(text, i, 2))
        return false;
    const int hours = Number(text, i, 2);
    i += 2;
    if (i < text.size() && text[i] == L':')
        i++;
    int minutes = 0;
    if (i < text.size()) {
        size_t digits = 0;
        while (i + digits < text.size() && IsDigit(text[i + digits]))
            digits++;
        // Refuses anything after the minutes as well, since the digits must reach the end of the
        // text.
        if (digits < 1 || digits > 2 || i + digits != text.size())
            return false;
        minutes = Number(text, i, digits);
    }
    // "+05:30" gives 330 and "-0530" gives -330.
    offset = sign * (hours * 60 + minutes);
    return true;
}

// Both date formats end here: the parts are checked, then local time and offset become 100-ns
// units since 1601 in UTC.
bool MakeTime(int year, int month, int day, int hour, int minute, int second, int offsetMinutes, uint64_t& time)
{
    // A FILETIME starts in 1601. Second 60 is a leap second, let through here and stored below as
    // 59, because a SYSTEMTIME has no 60.
    if (year < 1601 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return false;
    SYSTEMTIME wall = {};
    wall.wYear = (WORD)year;
    wall.wMonth = (WORD)month;
    wall.wDay = (WORD)day;
    wall.wHour = (WORD)hour;
    wall.wMinute = (WORD)minute;
    wall.wSecond = (WORD)(second == 60 ? 59 : second);
    FILETIME file;
    // Fails for a day the month does not have, such as 30 February.
    if (!SystemTimeToFileTime(&wall, &file))
        return false;
    const uint64_t local = ((uint64_t)file.dwHighDateTime << 32) | file.dwLowDateTime;
    // One minute is 600000000 units, so an offset of 330 minutes shifts by 198000000000.
    const int64_t shift = (int64_t)offsetMinutes * 600000000LL;
    // Early in 1601 a positive offset could reach back before the first FILETIME, and the
    // subtraction would wrap around.
    if (shift > 0 && (uint64_t)shift > local)
        return false;
    // A positive offset means local time is ahead of UTC, so it is subtracted. A negative shift
    // wraps as an unsigned number, and subtracting it adds its size.
    time = local - (uint64_t)shift;
    return true;
}

// Reads dates like "Tue, 10 Jun 2003 04:00:00 GMT". Once split at white space and commas, the
// words must be day, month, year and time in this order, then a zone if there is one; words after
// the zone are ignored.
bool ParseRfc822Date(std::wstring_view text, uint64_t& time)
{
    static const wchar_t Separators[] = {L'\t', L'\n', L'\r', L' ', L',', 0x00A0};
    std::vector<std::wstring_view> words = Words(text, std::wstring_view(Separators, 6));
    size_t at = 0;
    // The weekday may be missing, and its name is not checked.
    if (!words.empty() && IsAsciiLetter(words[0][0]))
        at = 1;
    if (words.size() < at + 4)
        return false;
    const std::wstring_view dayWord = words[at], monthWord = words[at + 1], yearWord = words[at + 2],
                             timeWord = words[at + 3];
    if (dayWord.size() > 2 || !AllDigits(dayWord, 0, dayWord.size()))
        return false;
    static const wchar_t* const Months[] = {L"jan", L"feb", L"mar", L"apr", L"may", L"jun",
                                            L"jul", L"aug", L"sep", L"oct", L"nov", L"dec"};
    int month = 0;
    // The first three letters are enough, so "Jun" and "June" both give 6.
    if (monthWord.size() > 2)
        for (int m = 0; m < 12 && month == 0; m++)
            if (PlvText::StartsWithNoCase(monthWord, Months[m]))
                month = m + 1;
    if (month == 0)
        return false;
    if (yearWord.size() < 2 || yearWord.size() > 4 || !AllDigits(yearWord, 0, yearWord.size()))
        return false;
    int year = Number(yearWord, 0, yearWord.size());
    // "03" becomes 2003, "75" becomes 1975, and the three digits "103" become 2003.
    if (yearWord.size() == 2)
        year += year < 50 ? 2000 : 1900;
    else if (yearWord.size() == 3)
        year += 1900;
    // The length is tested first, so the characters indexed here exist: "04:00" has 5 of them,
    // "04:00:00" has 8.
    if (!(timeWord.size() == 5 || timeWord.size() == 8) || !AllDigits(timeWord, 0, 2) || timeWord[2] != L':' ||
        !AllDigits(timeWord, 3, 2))
        return false;
    int second = 0;
    if (timeWord.size() == 8) {
        if (timeWord[5] != L':' || !AllDigits(timeWord, 6, 2))
            return false;
        second = Number(timeWord, 6, 2);
    }
    // Stays 0, which is UTC, for GMT, for a missing zone and for a name that is not in the table.
    int offset = 0;
    if (words.size() > at + 4) {
        const std::wstring_view zone = words[at + 4];
        if (zone[0] == L'+' || zone[0] == L'-') {
            if (!ReadOffset(zone, 0, offset))
                return false;
        } else {
            static const struct {
                const wchar_t* name;
                int hours;
            } Zones[] = {{L"EST", -5}, {L"EDT", -4}, {L"CST", -6}, {L"CDT", -5},
                         {L"MST", -7}, {L"MDT", -6}, {L"PST", -8}, {L"PDT", -7}};
            // "EST" gives -300 minutes, so 04:00 EST becomes 09:00 UTC.
            for (const auto& z : Zones)
                if (PlvText::EqualsNoCase(zone, z.name))
                    offset = z.hours * 60;
        }
    }
    return MakeTime(year, month, Number(dayWord, 0, dayWord.size()), Number(timeWord, 0, 2),
                    Number(timeWord, 3, 2), second, offset, time);
}

// Reads a date alone, or a date and time with an optional zone: "2003-12-13T18:30:02.25+01:00"
// gives 17:30:02 UTC. A time without a zone counts as UTC.
bool ParseIsoDate(std::wstring_view text, uint64_t& time)
{
    // The tests stop at the first failure, so the length is known before text[4] and text[7] are
    // read.
    if (!AllDigits(text, 0, 4) || text.size() < 10 || text[4] != L'-' || !AllDigits(text, 5, 2) || text[7] != L'-' ||
        !AllDigits(text, 8, 2))
        return false;
    const int year = Number(text, 0, 4), month = Number(text, 5, 2), day = Number(text, 8, 2);
    if (text.size() == 10)
        return MakeTime(year, month, day, 0, 0, 0, 0, time);
    if (!(text[10] == L'T' || text[10] == L't' || text[10] == L' ') || !AllDigits(text, 11, 2) ||
        text.size() < 16 || text[13] != L':' || !AllDigits(text, 14, 2))
        return false;
    const int hour = Number(text, 11, 2), minute = Number(text, 14, 2);
    int second = 0;
    // The first index after the minutes; seconds, fraction and zone are optional from here on.
    size_t i = 16;
    if (i < text.size() && text[i] == L':') {
        if (!AllDigits(text, i + 1, 2))
            return false;
        second = Number(text, i + 1, 2);
        i += 3;
        if (i < text.size() && (text[i] == L'.' || text[i] == L',')) {
            i++;
            // Fractions of a second are read past and dropped.
            while (i < text.size() && IsDigit(text[i]))
                i++;
        }
    }
    while (i < text.size() && text[i] == L' ')
        i++;
    int offset = 0;
    if (i < text.size()) {
        if (text[i] == L'Z' || text[i] == L'z') {
            if (i + 1 != text.size())
                return false;
        } else if (text[i] == L'+' || text[i] == L'-') {
            if (!ReadOffset(text, i, offset))
                return false;
        } else {
            return false;
        }
    }
    return MakeTime(year, month, day, hour, minute, second, offset, time);
}

} // namespace

bool Parse(const std::string& bytes, Feed& feed, std::wstring* error, const std::wstring& outerBase)
{
    // Emptied here and again by refuse, so a false result leaves no half-read feed behind.
    feed = Feed();
    if (error)
        error->clear();
    auto refuse = [&](const wchar_t* text) {
        feed = Feed();
        if (error)
            *error = text;
        return false;
    };
    size_t start = 0;
    // An XML declaration has to be the very first thing in a document, so white space before it
    // would make the reader fail.
    while (start < bytes.size() &&
           (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\r' || bytes[start] == '\n'))
        start++;
    if (start == bytes.size())
        return refuse(L"the document is empty");
    if (bytes.size() - start > 0x7FFFFFFF)
        return refuse(L"the document is too large");
    // The containers of the tree throw when memory runs out; that becomes an ordinary error text
    // here.
    try {
        if (const wchar_t* text = ReadDocument(bytes.data() + start, bytes.size() - start, outerBase, feed))
            return refuse(text);
    } catch (...) {
        return refuse(L"out of memory while reading the document");
    }
    return true;
}

// Tags go first and character references second, so an escaped "&lt;b&gt;" ends up as visible text
// and is not stripped like a tag.
std::wstring HtmlToText(std::wstring_view html)
{
    std::wstring text;
    text.reserve(html.size());
    for (size_t i = 0; i < html.size(); i++) {
        const wchar_t c = html[i];
        if (c == L'<' && i + 1 < html.size()) {
            const wchar_t next = html[i + 1];
            // A "<" before anything else, as in "1 < 2", is text, and so is one with no ">" after
            // it.
            if (IsAsciiLetter(next) || next == L'/' || next == L'!' || next == L'?') {
                const size_t close = html.find(L'>', i + 1);
                if (close != std::wstring_view::npos) {
                    // A block tag becomes a space, so the words on both sides stay apart. Other
                    // tags vanish without one, because they may stand inside a word.
                    if (IsBlockTag(html.substr(i + 1, close - i - 1)))
                        text += L' ';
                    i = close;
                    continue;
                }
            }
        }
        text += c;
    }
    return CollapseSpaces(DecodeEntities(text));
}

// text is what stands between "<" and ">". A leading slash is skipped and the name ends at the
// first character that is no letter or digit, so "/p", "br/" and "P class=x" all count as block
// tags.
bool IsBlockTag(std::wstring_view text)
{
    static const wchar_t* const Blocks[] = {L"br", L"p",  L"div", L"li", L"ul", L"ol",    L"tr",         L"td", L"th",
                                            L"h1", L"h2", L"h3",  L"h4", L"h5", L"h6", L"table", L"blockquote", L"hr"};
    size_t i = 0;
    if (i < text.size() && text[i] == L'/')
        i++;
    std::wstring name;
    // The longest name in the list, blockquote, has 10 letters, so the cap of 12 loses no match.
    while (i < text.size() && name.size() < 12 && (IsAsciiLetter(text[i]) || IsDigit(text[i])))
        name += (wchar_t)towlower(text[i++]);
    for (const wchar_t* block : Blocks)
        if (name == block)
            return true;
    return false;
}

std::wstring DecodeEntities(const std::wstring& text)
{
    if (text.find(L'&') == std::wstring::npos)
        return text;
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        size_t end = 0;
        // Goes over the text once, so "&amp;lt;" becomes "&lt;" and is not decoded a second time.
        const long code = text[i] == L'&' ? ReadEntity(text, i, end) : -1;
        // An "&" that starts no known reference stays as it was written.
        if (code < 0) {
            out += text[i];
            continue;
        }
        // NUL and single surrogates are no characters of their own, so a space takes their place.
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) {
            out += L' ';
        } else if (code >= 0x10000) {
            // Splits a code point above 0xFFFF into a UTF-16 pair: for 0x1F600 the rest is 0xF600,
            // whose upper bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
            out += (wchar_t)(0xD800 + ((code - 0x10000) >> 10));
            out += (wchar_t)(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += (wchar_t)code;
        }
        // The loop adds one, which puts i just after the ";".
        i = end - 1;
    }
    return out;
}

std::wstring CollapseSpaces(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    bool pending = false;
    for (wchar_t c : text) {
        if (IsSpace(c)) {
            // A space is only noted once something has been written, and is added just before the
            // next visible character, so none ends up at either end of the text.
            pending = !out.empty();
            continue;
        }
        if (pending)
            out += L' ';
        pending = false;
        out += c;
    }
    return out;
}

std::wstring Trim(std::wstring_view text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsSpace(text[first]))
        first++;
    while (last > first && IsSpace(text[last - 1]))
        last--;
    return std::wstring(text.substr(first, last - first));
}

// Gives an absolute web address, or the trimmed reference itself when it cannot be combined with a
// base. The result is empty for an empty reference and for a scheme other than http and https,
// such as mailto.
std::wstring ResolveLink(const std::wstring& base, const std::wstring& reference)
{
    const std::wstring link = Trim(reference);
    if (link.empty())
        return {};
    size_t scheme = 0;
    if (IsAsciiLetter(link[0])) {
        scheme = 1;
        while (scheme < link.size() && (IsAsciiLetter(link[scheme]) || IsDigit(link[scheme]) || link[scheme] == L'+' ||
                                        link[scheme] == L'-' || link[scheme] == L'.'))
            scheme++;
    }
    // At least two scheme characters: "C:\..." is a path, not an address.
    if (scheme >= 2 && scheme < link.size() && link[scheme] == L':')
        return IsHttp(link) ? link : std::wstring();
    // Without a web address as base there is nothing to resolve against, so a relative link is
    // kept as it stands.
    if (!IsHttp(base))
        return link;
    // With a base that ends in "/a/b.xml", the reference "c.html" becomes "/a/c.html" on the same
    // host. A result too long for the buffer makes the call fail, and the link is returned
    // unresolved.
    wchar_t combined[2084];
    DWORD size = 2084;
    if (SUCCEEDED(UrlCombineW(base.c_str(), link.c_str(), combined, &size, 0)))
        return combined;
    return link;
}

// Returns 100-ns units since 1601 in UTC, or 0 for a date that neither format reads; ReadRss and
// ReadAtom take 0 as the sign to try their second date element.
uint64_t ParseDate(std::wstring_view text)
{
    const std::wstring trimmed = Trim(text);
    if (trimmed.empty())
        return 0;
    uint64_t time = 0;
    // The first reader cannot take an ISO date by mistake, as the first word of one is longer than
    // the two digits it allows for a day.
    if (ParseRfc822Date(trimmed, time) || ParseIsoDate(trimmed, time))
        return time;
    return 0;
}

} // namespace PlvFeeds
