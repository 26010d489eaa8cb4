/*
 * Tests xml::parse from a string and from a stream. The tests check the element tree it builds
 * (names, attributes, text, parents, source names and line and column positions), its error
 * messages, and the output of toString and escape. PieceStream hands the stream parser the text in
 * pieces of a fixed size, so a large document needs several reads, and the test checks that this
 * gives the same tree as parsing the whole string. FailingStream checks that an exception thrown
 * by read reaches the caller unchanged. parseError turns either kind of input into the text of its
 * ParseException.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/streams.h"
#include "tlib0/cpp/xml.h"

using namespace tovak;

namespace {

// Hands out a text in pieces of at most `piece` bytes.
class PieceStream : public io::IStream, public SimpleIObject {
public:
    // mPiece caps every read, whatever length the parser asks for.
    PieceStream(std::string text, size_t piece) : mText(std::move(text)), mPiece(piece) {}
    int32_t read(void* buffer, int length) override {
        // Returning -1 once the text is used up marks the end of the stream.
        if (mPos >= mText.size()) {
            return -1;
        }
        // For example, a 10-byte text with piece 4 and requested length 65536 gives reads of 4, 4
        // and 2 bytes, then -1.
        size_t n = std::min({size_t(length), mPiece, mText.size() - mPos});
        mText.copy(static_cast<char*>(buffer), n, mPos);
        mPos += n;
        // Counts only the reads that returned bytes, not the final -1.
        ++reads;
        return int32_t(n);
    }
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return false; }
    int reads = 0;

private:
    std::string mText;
    size_t mPiece;
    size_t mPos = 0;
};

class FailingStream : public io::IStream, public SimpleIObject {
public:
    int32_t read(void*, int) override { throw io::IOException("disk gone"); }
    bool isReadable() override { return true; }
    bool isWritable() override { return false; }
    bool isSeekable() override { return false; }
};

std::string parseError(const std::string& text, bool fromStream) {
    try {
        if (fromStream) {
            // With pieces of 65536 bytes, each short error text arrives in one read.
            xml::parse(ref<io::IStream>(new PieceStream(text, 65536)), "<input>");
        } else {
            xml::parse(text, "<input>");
        }
    } catch (const ParseException& e) {
        // Only ParseException is caught; any other exception leaves the helper and fails the test.
        return e.getMessage();
    }
    return "no exception";
}

}  // namespace

TEST(Xml, ElementsTextAndAttributes) {
    ref<xml::Element> root = xml::parse(std::string("<a x='1' y=\"&lt;&amp;&#65;\">hello<b/>world</a>"), "doc");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "a");
    EXPECT_EQ(root->attributes.at("x"), "1");
    EXPECT_EQ(root->attributes.at("y"), "<&A");
    // The text gathers the character data on both sides of child b into one string.
    EXPECT_EQ(root->text, "helloworld");
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->sourceName, "doc");
    ASSERT_EQ(root->children.size(), 1u);
    const ref<xml::Element>& b = root->children[0];
    EXPECT_EQ(b->name, "b");
    // parent is the plain pointer to the owning element; the root's parent is null.
    EXPECT_EQ(b->parent, root.get());
    EXPECT_EQ(b->text, "");
    EXPECT_EQ(b->sourceName, "doc");
}

TEST(Xml, LinesAndColumns) {
    ref<xml::Element> root = xml::parse(std::string("<a>\n  <b/>\n</a>"), "<input>");
    // Whitespace between tags is kept as text.
    EXPECT_EQ(root->text, "\n  \n");
    EXPECT_EQ(root->startLine, 1);
    // Lines count from 1 and columns from 0.
    EXPECT_EQ(root->startColumn, 0);
    EXPECT_EQ(root->endLine, 3);
    EXPECT_EQ(root->endColumn, 0);
    const ref<xml::Element>& b = root->children.at(0);
    EXPECT_EQ(b->startLine, 2);
    EXPECT_EQ(b->startColumn, 2);
    EXPECT_EQ(b->endLine, 2);
    // For the empty-element tag <b/>, the end position equals the start position.
    EXPECT_EQ(b->endColumn, 2);
}

TEST(Xml, ParseErrorsFromStringAndStream) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"<a><b></a>", "error parsing XML: mismatched tag"},
        {"", "error parsing XML: no element found"},
        {"<a>", "error parsing XML: no element found"},
        {"<a x='1' x='2'/>", "error parsing XML: duplicate attribute"},
        {"<a/><b/>", "error parsing XML: junk after document element"},
    };
    // Each text is parsed both ways, so both paths must give the same message.
    for (const Case& c : cases) {
        for (bool fromStream : {false, true}) {
            EXPECT_EQ(parseError(c.text, fromStream), c.message) << c.text << " stream=" << fromStream;
        }
    }
}

TEST(Xml, StreamFailurePassesUnchanged) {
    try {
        xml::parse(ref<io::IStream>(new FailingStream()), "<input>");
        FAIL() << "no exception";
    } catch (const io::IOException& e) {
        // The stream's own exception type survives; parse does not wrap it in a ParseException.
        EXPECT_STREQ(e.getTypeName(), "tovak::io::IOException");
        EXPECT_EQ(e.getMessage(), "disk gone");
    }
}

TEST(Xml, StreamInSeveralPiecesGivesTheSameTree) {
    std::string doc = "<?xml version='1.0' encoding='UTF-8'?>\n<records>\n";
    for (int i = 0; i < 4000; ++i) {
        doc += "  <r n='" + std::to_string(i) + "' name='entry &amp; more'>text " + std::to_string(i) + "</r>\n";
    }
    doc += "</records>\n";
    // More than three 65536-byte pieces, so the parser needs at least four reads that return
    // bytes.
    ASSERT_GT(doc.size(), 3u * 65536u);

    ref<PieceStream> stream(new PieceStream(doc, 65536));
    ref<xml::Element> fromStream = xml::parse(ref<io::IStream>(stream), "<input>");
    ref<xml::Element> fromString = xml::parse(doc, "<input>");
    EXPECT_GE(stream->reads, 4);
    // toString leaves out text, so the text fields and positions are also compared one by one
    // below.
    EXPECT_EQ(fromStream->toString(), fromString->toString());
    EXPECT_EQ(fromStream->text, fromString->text);
    ASSERT_EQ(fromStream->children.size(), 4000u);
    for (size_t i : {size_t(0), size_t(1999), size_t(3999)}) {
        const xml::Element& a = *fromStream->children[i];
        const xml::Element& b = *fromString->children[i];
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.startLine, b.startLine);
        EXPECT_EQ(a.startColumn, b.startColumn);
        EXPECT_EQ(a.endLine, b.endLine);
        EXPECT_EQ(a.endColumn, b.endColumn);
    }
    EXPECT_EQ(fromStream->children[3999]->startLine, 4002);
    EXPECT_EQ(fromStream->children[3999]->attributes.at("name"), "entry & more");
}

TEST(Xml, ToStringWritesNamesAttributesAndChildren) {
    // Text is dropped and child elements are kept.
    EXPECT_EQ(xml::parse(std::string("<a x='1'>hello<b/>world</a>"), "")->toString(), "<a x='1'><b/></a>");
    // Attributes are written in name order, not in source order.
    EXPECT_EQ(xml::parse(std::string("<e y='2' x='1'/>"), "")->toString(), "<e x='1' y='2'/>");

    ref<xml::Element> e(new xml::Element());
    EXPECT_EQ(e->parent, nullptr);
    EXPECT_EQ(e->startLine, 0);
    EXPECT_EQ(e->endColumn, 0);
    e->name = "q";
    e->attributes["v"] = "a&b<c>d\"e'f";
    std::string text = e->toString();
    // Values are written in single quotes, with all five markup characters written as entities.
    EXPECT_EQ(text, "<q v='a&amp;b&lt;c&gt;d&quot;e&apos;f'/>");
    // What is written reads back as the same value.
    EXPECT_EQ(xml::parse(text, "")->attributes.at("v"), "a&b<c>d\"e'f");
}

TEST(Xml, EscapeWritesEveryMarkupCharacter) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a&b<c", "a&amp;b&lt;c"},
        {"x>y", "x&gt;y"},
        {"\"q\" 'a'", "&quot;q&quot; &apos;a&apos;"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xml::escape(c.in), c.out) << c.in;
    }
}
