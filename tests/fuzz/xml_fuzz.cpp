// The XML reader: any bytes, parsed into a tree or refused with
// ParseException; the tree is walked and written out again.
#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/xml.h"

namespace {
size_t walk(const tovak::xml::Element& e) {
    size_t n = e.name.size() + e.text.size() + e.attributes.size();
    for (const auto& child : e.children) {
        n += walk(*child);
    }
    return n;
}
}  // namespace

VANTREL_FUZZ_TARGET(data, size) {
    try {
        tovak::ref<tovak::xml::Element> root = tovak::xml::parse(vantrel_fuzz::streamOf(data, size), "fuzz");
        walk(*root);
        (void)root->toString();
    } catch (const tovak::ParseException&) {
    }
}

VANTREL_FUZZ_SEEDS(seeds) {
    seeds.add("elements.xml",
              "<?xml version=\"1.0\"?>\n<root a='1' b=\"two\">\n  <child x='&lt;&amp;&gt;'>text &#65; more</child>\n"
              "  <empty/>\n  <![CDATA[raw <data>]]>\n  <!-- comment -->\n</root>\n");
    seeds.add("entities.xml",
              "<!DOCTYPE r [<!ENTITY e \"expanded\">]>\n<r>&e;&e;<s attr='&e;'/></r>\n");
    seeds.add("encoding.xml", "<?xml version='1.0' encoding='ISO-8859-1'?><t n='\xe9'>\xfc</t>");
}
