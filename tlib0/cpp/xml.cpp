// The XML reader on Expat.
#include "tlib0/cpp/xml.h"

#include <expat.h>

#include <exception>

#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/io/streams.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::xml {

Element::Element()
    : parent(nullptr), startLine(0), startColumn(0), endLine(0), endColumn(0) {}

// Writes each attribute as key='value' with the value escaped, then the children in order. An
// element without children closes itself as <name .../>, and text is not written.
std::string Element::toString() const {
    std::string out = "<" + name;
    for (const auto& [key, value] : attributes) {
        out += " " + key + "='" + escape(value) + "'";
    }
    if (children.empty()) {
        out += "/>";
        return out;
    }
    out += ">";
    for (const auto& child : children) {
        out += child->toString();
    }
    out += "</" + name + ">";
    return out;
}

// Replaces the five XML special characters with entities, e.g. a<'b becomes a&lt;&apos;b. The
// reserve is only a lower bound.
std::string escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

namespace {

// One parse: the Expat parser, the open elements and the root. Lives on the
// caller's stack; the parser is freed with it.
class ParseState {
public:
    // A null encoding leaves the encoding to the document. The handlers find this object through
    // the user data, so it must not move or be copied.
    explicit ParseState(const std::string& sourceName)
        : mParser(XML_ParserCreate(nullptr)), mSourceName(sourceName) {
        if (!mParser) {
            throw InitializationException("cannot create XML parser");
        }
        XML_SetUserData(mParser, this);
        XML_SetElementHandler(mParser, &ParseState::onStart, &ParseState::onEnd);
        XML_SetCharacterDataHandler(mParser, &ParseState::onText);
    }
    ~ParseState() { XML_ParserFree(mParser); }
    ParseState(const ParseState&) = delete;
    ParseState& operator=(const ParseState&) = delete;

    void feed(const char* data, int length, bool final) {
        // After a handler failure, Expat's error is only the stop it caused, so the handler's
        // exception is thrown instead of a ParseException.
        if (XML_Parse(mParser, data, length, final ? 1 : 0) == XML_STATUS_ERROR) {
            // A failure inside a handler stopped the parser; it goes on as it was.
            if (mHandlerFailure) {
                std::rethrow_exception(mHandlerFailure);
            }
            throw ParseException(formatString("error parsing XML: %s",
                                              XML_ErrorString(XML_GetErrorCode(mParser))));
        }
    }

    ref<Element> root() const { return mRoot; }

private:
    // Expat is C: nothing may unwind through it. A handler that fails stops
    // the parser and the failure is thrown again once XML_Parse has returned.
    template <class F>
    void guarded(F&& body) {
        try {
            body();
        } catch (...) {
            mHandlerFailure = std::current_exception();
            // XML_FALSE makes the stop final rather than a suspension, so the running XML_Parse
            // returns XML_STATUS_ERROR.
            XML_StopParser(mParser, XML_FALSE);
        }
    }

    static void XMLCALL onStart(void* userData, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<ParseState*>(userData);
        self->guarded([&] {
            ref<Element> element(new Element());
            element->sourceName = self->mSourceName;
            element->startLine = int32_t(XML_GetCurrentLineNumber(self->mParser));
            element->startColumn = int32_t(XML_GetCurrentColumnNumber(self->mParser));
            element->name = name;
            // Expat passes attributes as name, value pairs ending at a null name.
            for (const XML_Char** a = attributes; a[0]; a += 2) {
                element->attributes[a[0]] = a[1];
            }
            // The parent owns the child by ref and the child keeps a raw back pointer. The first
            // element, opened with nothing open, becomes the root.
            if (!self->mOpen.empty()) {
                Element* enclosing = self->mOpen.back().get();
                element->parent = enclosing;
                enclosing->children.push_back(element);
            } else {
                self->mRoot = element;
            }
            self->mOpen.push_back(element);
        });
    }

    static void XMLCALL onEnd(void* userData, const XML_Char*) {
        auto* self = static_cast<ParseState*>(userData);
        self->guarded([&] {
            if (self->mOpen.empty()) {
                return;
            }
            Element* closing = self->mOpen.back().get();
            if (XML_GetCurrentByteCount(self->mParser) == 0) {
                // An empty-element tag such as <b/>: it ends where it starts.
                closing->endLine = closing->startLine;
                closing->endColumn = closing->startColumn;
            } else {
                closing->endLine = int32_t(XML_GetCurrentLineNumber(self->mParser));
                closing->endColumn = int32_t(XML_GetCurrentColumnNumber(self->mParser));
            }
            self->mOpen.pop_back();
        });
    }

    static void XMLCALL onText(void* userData, const XML_Char* data, int length) {
        auto* self = static_cast<ParseState*>(userData);
        self->guarded([&] {
            // Expat may split one run of text over several calls, hence append. Text after a child
            // closes joins the enclosing element's text; text with no element open is dropped.
            if (!self->mOpen.empty()) {
                self->mOpen.back()->text.append(data, size_t(length));
            }
        });
    }

    XML_Parser mParser;
    std::string mSourceName;
    std::vector<ref<Element>> mOpen;
    ref<Element> mRoot;
    std::exception_ptr mHandlerFailure;
};

constexpr int STREAM_PIECE = 65536;

}  // namespace

ref<Element> parse(const std::string& text, const std::string& sourceName) {
    ParseState state(sourceName);
    // XML_Parse takes an int length, so longer text cannot go in one call.
    if (text.size() > size_t(INT32_MAX)) {
        throw InvalidArgumentException("XML text too long");
    }
    state.feed(text.data(), int(text.size()), true);
    return state.root();
}

ref<Element> parse(const ref<io::IStream>& input, const std::string& sourceName) {
    if (!input) {
        throw NullPointerException("xml::parse: no input stream");
    }
    ParseState state(sourceName);
    std::vector<char> piece(STREAM_PIECE);
    for (;;) {
        int count = input->read(piece.data(), STREAM_PIECE);
        // A negative count ends the input; a count of 0 is fed and the loop reads again.
        if (count < 0) {
            break;
        }
        state.feed(piece.data(), count, false);
    }
    // The empty final call tells Expat the input is over, so an element left open fails here.
    state.feed(nullptr, 0, true);
    return state.root();
}

}  // namespace tovak::xml
