/*
 * Before the first test runs, a global environment writes a complete example to disk and starts a
 * QApplication whose one argument is that example's metadata path. The path functions build on a
 * single home lookup, so tests and the application argument name the same files. The example
 * writer is also called by tests for folders of their own.
 */
#include "tests/Libs/ProjectExamples/Utility/ExamplesTestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace examples_test {

namespace {

std::filesystem::path home()
{
    const char* value = std::getenv("HOME");
    return value ? std::filesystem::path(value) : std::filesystem::temp_directory_path();
}

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        writeExample(exampleFolder());
        program_ = "ExamplesBrowserTest";
        argument_ = exampleMetadata().string();
        // QApplication keeps using argc and argv for its whole life, so they are members, and the
        // strings must not change while it exists.
        argv_[0] = program_.data();
        argv_[1] = argument_.data();
        argv_[2] = nullptr;
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    std::string program_;
    std::string argument_;
    int argc_ = 2;
    char* argv_[3] = {};
    std::unique_ptr<QApplication> application_;
};

// GoogleTest owns and deletes the environment; the initializer registers it before main runs.
[[maybe_unused]] testing::Environment* const environment = testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

std::filesystem::path exampleFolder() { return home() / "examples" / "Pendulum"; }

std::filesystem::path exampleMetadata() { return exampleFolder() / "example.json"; }

void write(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string read(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeExample(const std::filesystem::path& folder, int width, int height)
{
    // QImage::save creates no folders, so this must come first.
    std::filesystem::create_directories(folder / "Pendulum" / "results");
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(230, 240, 250));
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::darkBlue, 2));
    // At 64 x 48 the rod runs from (32, 2) to (21, 38), where the bob is centred.
    painter.drawLine(width / 2, 2, width / 3, height - 10);
    painter.setBrush(Qt::red);
    painter.drawEllipse(QPoint(width / 3, height - 10), 5, 5);
    painter.end();
    picture.save(QString::fromStdString((folder / "preview.png").string()), "PNG");
    write(folder / "annotation.txt", "Маятник на шарнире: свободные колебания.\n");
    write(folder / "Manual.txt", "manual\n");
    write(folder / "Pendulum" / "Pendulum.mlr", "// pendulum\n");
    write(folder / "Pendulum" / ".hidden", "not copied\n");
    // Paths are relative, so this text suits any folder.
    write(folder / "example.json", R"([
  // the English version first, the Russian one is chosen
  {"language": "en", "name": "Pendulum"},
  {
    "language": "ru",
    "name": "Маятник",
    "autor": "",
    "version": "MekvoraSuite 1.01.02",
    "modules": "Основной",
    "time": "2[s]",
    "creation date": "01.02.2025",
    "modification date": "03.04.2025",
    "annotation": "annotation.txt",
    "preview_image": "preview.png",
    "documentation": "Manual.txt",
    "project": "Pendulum",
    "main": "Pendulum/Pendulum.mlr"
  }
])");
}

}  // namespace examples_test
