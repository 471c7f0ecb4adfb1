// The value syntax of MCT files: small grammars that read frames, colours, points, mass properties,
// vertex and face lists, integers and Booleans from attribute and element texts, and the written forms
// of the same values. Parse failures throw std::runtime_error with the attribute's name and text and,
// where a required token was missing, a report that shows the line and the place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/cad/mct/MCTDocument.h"

namespace MCT {

// Attribute values; `name` is the attribute's name, used in the message of a failure.
void ParseMCTCS(std::string_view name, const std::string& text, CS& out);
void ParseMCTRGB(std::string_view name, const std::string& text, RGB& out);
void ParseMCTCoord3D(std::string_view name, const std::string& text, Coord3D& out);
void ParseMCTMIP(std::string_view name, const std::string& text, MIP& out);
void ParseMCTInteger(std::string_view name, const std::string& text, std::int32_t& out);
void ParseMCTBoolean(std::string_view name, const std::string& text, bool& out);

// A face as the file gives it: three signed 32-bit vertex indices, 1-based.
struct RawFace {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};

// Element texts. The list ends where no vertex or face starts; the rest of the text is not looked at.
// False when a vertex or face was begun and not completed; `report` then says where and what was expected.
bool ParseMCTVertexList(const std::string& text, std::vector<Coord3D>& out, std::string& report);
bool ParseMCTFaceList(const std::string& text, std::vector<RawFace>& out, std::string& report);

// Written forms. Numbers are written in the shortest form that reads back to the same double.
std::string FormatMCTNumber(double value);
std::string FormatMCTCS(const CS& cs);
std::string FormatMCTMIP(const MIP& mip);
std::string FormatMCTRGB(const RGB& rgb);
std::string FormatMCTCoord3D(const Coord3D& point);
std::string FormatMCTVertices(const std::vector<Coord3D>& vertices);
std::string FormatMCTFaces(const std::vector<Face>& faces);

}  // namespace MCT
