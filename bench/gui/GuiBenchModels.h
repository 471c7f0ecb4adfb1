// What the window benchmarks share: the model texts they draw, a store with an empty root model, reading a text
// into the root model, and the frame-time summary they print.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class assembly2;
class dmsObjectStore;

namespace mekvora::guibench {

// Points the program's user settings at a fresh folder of its own, so that a benchmark that opens and closes the
// frame leaves the user's own settings (the frame's size and place among them) as they were. Called first in main.
inline void UseScratchSettings(const char* bench)
{
    const auto folder =
        std::filesystem::temp_directory_path() / (std::string(bench) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("APPDATA", folder.c_str(), 1);
}

// A chain of `bodies` links 0.1 m long along x, each a 1 kg body with a box, joined by rotational joints about y;
// the first link is the ground, gravity along -z.
void WriteBoxChain(const std::filesystem::path& file, int bodies);

// `bodies` bodies b0, b1, ... and `points` points p0, p1, ... (point i at x = i m).
std::string BodiesAndPointsText(int bodies, int points);

// A new object store, made current, whose root model is an empty assembly with its name table, also the first
// object of its list; `root` is set to it.
std::unique_ptr<dmsObjectStore> NewRootStore(assembly2*& root);

// Reads the text into the root model; 0 when it read the whole text, 1 when the reader refused it.
int ReadIntoRoot(assembly2* root, const std::string& text);

// Times fifty calls of frame(i) and prints their median and worst in milliseconds.
void PrintFrameTimes(const char* what, const std::function<void(int)>& frame);

}  // namespace mekvora::guibench
