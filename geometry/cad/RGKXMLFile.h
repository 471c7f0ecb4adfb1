// The kernel storage file as a sub-assembly: reads the stored bodies into solid, surface, line and
// point elements placed through a node, and writes its elements back to a storage file with their
// colour ("Sys.Color") and solid density ("Sys.Density") as body attributes.
#pragma once

#include <istream>
#include <memory>
#include <string>

#include "base/MassInertia.h"
#include "base/Vector3.h"
#include "geometry/cad/CADFixable.h"
#include "model/core/assembly.h"
#include "model/loading/StructureFileRoot.h"
#include "platform/geomkernel/Topols.h"

class dmsNameTable;

class dmsRGK_XML_File : public assembly, public StructureFileRoot, public CAD_Common::IFixableImpl<dmsRGK_XML_File> {
public:
    // Parameters: 0 the file name, 1 the placement node, 2 the visibility flag.
    dmsRGK_XML_File();
    ~dmsRGK_XML_File() override;

    // Takes the node's frame as the placement; reads the file when its name changed or the last read
    // did not open it; otherwise re-verifies the elements when the placement moved.
    bool Verify() override;
    // The check, then a fresh structure drawing.
    bool Rebuild();
    // The file has no colour of its own: every element takes the colour.
    void SetColor(std::uint32_t color);
    bool Update() override { return Rebuild(); }
    IFixable* GetFixable() override { return this; }
    IFixable* GetResolvedFixable() override { return this; }

    // Reads the file that parameter 0 names into new elements (the old ones already gone). A read that
    // fails once the file was opened deletes what it made and clears the read mark, so that Save
    // refuses rather than overwrite the file with part of its contents.
    bool ReadFile();
    // Writes every solid, surface, line and point child to the file: the bodies go to a temporary file
    // in the same folder that replaces the target only once completely written.
    bool Save(const std::string& fileName) override;

    bool MakePointFromBody(const RGK::Topols::Body& body, dmsPassport** made, bool readAttributes);
    bool MakeLineFromBody(const RGK::Topols::Body& body, dmsPassport** made, bool readAttributes);
    bool MakeSurfaceFromBody(const RGK::Topols::Body& body, dmsPassport** made, bool readAttributes);
    bool MakeSolidFromBody(const RGK::Topols::Body& body, dmsPassport** made, bool readAttributes);
    // The first free "<type keyword><n>" of the file's name table, entered with RegisterObjectName.
    bool NameChild(dmsPassport* element, int typeCode);
    // The reference objects of a project opened from the file: PI, the node "projectXYZ" with its axis
    // vectors, an unnamed length and the three hidden coordinate planes; false when the node or a
    // vector cannot be built.
    bool CreateGlobalSystemObjects();
    // The mass properties of every solid child expressed in the frame.
    MassInertia SumSolidMassInertia(const CoordinateFrame& frame);

    const std::string& FileName() const { return m_file_name; }
    bool IsRead() const { return m_is_read; }

    std::string m_file_name;
    bool m_is_read = false;

private:
    // Deletes the elements and the name table of the last read.
    void ClearRead();
    // Takes a made element: a child, named, rebuilt and listed; on failure deleted with (40,10).
    bool AdoptElement(dmsPassport* element, dmsPassport** made);
    bool WriteBody(const RGK::Common::Context& context, dmsPassport* child, RGK::Topols::Body& out);
};

// Makes the wanted name valid (letters, Cyrillic letters and digits; other runs become one "_"; a
// leading digit gets "_" before it) and free in the table (a taken name gets "_$" and the first free
// number), then enters the object under it. An empty wanted name takes the type's next free name.
bool RegisterObjectName(dmsNameTable* table, dmsPassport* object, const std::string& wanted);

// Opens the file a structure object names: the project's own file (the object is the root model) at
// the path the project was opened with, any other name against the files of the enclosing models.
void OpenStructureFile(const dmsPassport* object, const std::string& name, std::unique_ptr<std::istream>& stream);

// Registers the makers of the structure file objects: (structure, RGK_XML) and the MCT file (structure, define).
void RegisterRGKXMLFileClass();
