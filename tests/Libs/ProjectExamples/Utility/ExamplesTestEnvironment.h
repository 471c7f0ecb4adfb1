// A QApplication for the window tests whose one argument names a complete example written into the
// test's private home folder, as the examples program is started.
#pragma once

#include <filesystem>
#include <string>

namespace examples_test {

// The folder of the example that the application's argument names.
std::filesystem::path exampleFolder();
// The metadata file the application's argument names.
std::filesystem::path exampleMetadata();

// Writes a complete example into folder: metadata file "example.json", preview "preview.png" (w x h),
// "annotation.txt", "Manual.txt" and the project folder "Pendulum" with a model file, a hidden file and an
// empty sub-folder.
void writeExample(const std::filesystem::path& folder, int width = 64, int height = 48);

// Whole file or tree helpers.
void write(const std::filesystem::path& file, const std::string& bytes);
std::string read(const std::filesystem::path& file);

}  // namespace examples_test
