// A small XML reader: Expat parses the document, the reader builds a tree of
// counted elements with their attributes, text and source positions.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tlib0/cpp/iobject.h"

namespace tovak {
namespace io {
class IStream;
}

namespace xml {

struct Element : public SimpleIObject {
    Element();

    // The element and its descendants as XML text. Attribute values are
    // escaped; the elements' own text is not written.
    std::string toString() const;

    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<ref<Element>> children;
    Element* parent;  // not counted: the parent owns its children
    std::string text;
    std::string sourceName;
    int32_t startLine;
    int32_t startColumn;
    int32_t endLine;
    int32_t endColumn;
};

// Reads the stream to its end in pieces of 65536 bytes and parses it. A
// document that is not well-formed throws ParseException
// "error parsing XML: %s" with the parser's text; exceptions of the stream
// pass unchanged.
ref<Element> parse(const ref<io::IStream>& input, const std::string& sourceName);
// Parses a document held in memory, with the same failures.
ref<Element> parse(const std::string& text, const std::string& sourceName);

// The text with "&", "<", ">", '"' and "'" written as entity references.
std::string escape(const std::string& text);

}  // namespace xml
}  // namespace tovak
