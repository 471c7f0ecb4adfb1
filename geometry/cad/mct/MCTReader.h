// Reading an MCT structure file into an MCTDocument. Every problem throws std::runtime_error whose text
// begins "Unable to load the MCT file! " and names the attribute, its text and the place in the file.
#pragma once

#include <istream>

#include "geometry/cad/mct/MCTDocument.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

// Fills an empty document from the stream. After a failure the document holds what was read before it.
void ReadMCTDocument(std::istream& in, MCTDocument& document);

// Fills the document from an XML tree already parsed (declaration node kept); throws on the first error.
void ReadMCTContent(const pugi::xml_document& xml, MCTDocument& document);

// The place of an element in messages: "/MCT/structure:"Frame"/solid:"Body"/".
std::string MCTNodePath(const pugi::xml_node& element);
