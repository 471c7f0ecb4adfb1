// Bringing a project's model into a store: the root model from a project file by its kind, and the
// projects held in a packed project file.
#pragma once

#include <string>

class dmsObjectStore;
class ProjectDirectory;
class ProjectFolder;

// Installs the model-file reader and the model text parser into the object core (at start-up, before
// the first model is read).
void InstallModelReader();

// Builds the root of the store from the project file and reads it. The directory is the project
// manager's, used for packed projects (may be null when none is to be opened).
bool LoadRootModel(dmsObjectStore& store, const std::string& path, int loadMode, ProjectDirectory* directory);

// The geometry may build kernel bodies beside the reading of a model text: open before, close after (true when
// a body was refused; the model is then read again with the pool shut, as a serial reading reports it).
struct ReadingBodyPoolHooks {
    void (*open)() = nullptr;
    bool (*close)() = nullptr;
};
void SetReadingBodyPoolHooks(ReadingBodyPoolHooks hooks);

class assembly;
class dmsPassport;

// Inserts a model file as a sub-model of the open project: a file-name string and the sub-model are
// made, listed, named in the root and read. Null (and nothing left behind) when the file can not be
// read.
assembly* NewSubAssembly(dmsObjectStore& store, const std::string& fileName, int methodCode, dmsPassport* mountNode,
                         int typeCode);

// Opens a packed project file and indexes the projects it holds.
bool OpenPackedProject(ProjectDirectory& directory, const std::string& path, int mode);
// The project of that name in an open packed project, or null.
ProjectFolder* FindPackedProject(ProjectDirectory& directory, const std::string& name);

// Creates one object of the type interactively and places it among the root's children: null when
// the type can not be made here, the file dialog was cancelled or the edit dialog was.
dmsPassport* NewObject(dmsObjectStore& store, int typeCode, int methodCode);
// Puts a new object among the root's children: just before the insertion anchor (the desktop's last
// object while the desktop is open) when that is a child of the root, else at the end.
void PlaceInRootChildren(dmsObjectStore& store, dmsPassport* object);
class dmsStringDef;
// A file-name string (methods 9 and 10) with the file the user chooses; null when cancelled.
dmsStringDef* MakeFileNameString(int methodCode);
