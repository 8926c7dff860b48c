// Whether a text is XML a strict POS server takes: well-formed as XML 1.0 has it, where pugixml, with which the peers
// read XML, lets much pass (a second XML declaration, two document elements, text around the document element, an
// attribute given twice, an unknown entity or a bare "&", a "<" in an attribute value). Requests carry no document
// type declaration, so one is refused too.
#pragma once

#include <string>
#include <string_view>

namespace poswire {

// True when `text` is one well-formed XML document; otherwise false with what is wrong and where in `problem`.
bool CheckXml(std::string_view text, std::string& problem);

}  // namespace poswire
