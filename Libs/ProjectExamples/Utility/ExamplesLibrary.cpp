// The example library of the examples program and the examples built into the main program.
#include "Libs/ProjectExamples/Utility/ExamplesLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

namespace GeneratedExamples {

ExamplesLibrary::~ExamplesLibrary()
{
    records_.clear();
    rootNodes_.clear();
}

std::span<const ExampleNode> ExamplesLibrary::rootNodes() { return rootNodes(QCoreApplication::arguments()); }

std::span<const ExampleNode> ExamplesLibrary::rootNodes(const QStringList& arguments)
{
    if (loaded_)
        return rootNodes_;
    loaded_ = true;
    if (arguments.size() != 2) {
        problems_.append(arguments.size() < 2
                             ? QStringLiteral("Пример не указан: программе нужен путь к файлу описания примера.")
                             : QStringLiteral("Указано несколько файлов (%1): программа показывает один пример, "
                                              "названный единственным аргументом.")
                                   .arg(arguments.size() - 1));
        return {};
    }
    try {
        // The argument's own bytes: paths are byte strings here, and the loader reads them as UTF-8.
        const QByteArray bytes = QFile::encodeName(arguments.at(1));
        std::filesystem::path path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        auto record = std::make_unique<ExampleMetadata>();
        std::string problem;
        loadExampleMetadata(path, "ru", *record, &problem);
        if (!problem.empty())
            problems_.append(QString::fromUtf8(problem.data(), static_cast<qsizetype>(problem.size())));
        records_.reserve(records_.size() + 1);
        rootNodes_.reserve(rootNodes_.size() + 1);
        ExampleNode node;
        node.metadata = record.get();
        records_.push_back(std::move(record));
        rootNodes_.push_back(node);
    } catch (const std::bad_alloc&) {
        return {};
    }
    return rootNodes_;
}

ExamplesLibrary& examplesLibrary()
{
    static ExamplesLibrary library;
    return library;
}

namespace {

const ExampleMetadata engine = {
    "Поршневой двигатель",
    "/vdDataBase/examples/Engine/Engine.png",
    "/vdDataBase/examples/Engine/annotation.txt",
    "/vdDataBase/examples/Engine/Engine/Mekvora_Suite_пример_двигатель.pdf",
    "/vdDataBase/examples/Engine/Engine",
    "/vdDataBase/examples/Engine/Engine/Engine.mlr",
    "«Валдрин»",
    "MekvoraSuite 1.01.02",
    {},
    "63[s]",
    {},
    {},
};

// The examples installed beside the program (vdDataBase/examples in its folder).
const ExampleMetadata pendulum = {
    "Математический маятник",
    "/vdDataBase/examples/Pendulum/Pendulum.png",
    "/vdDataBase/examples/Pendulum/annotation.txt",
    "/vdDataBase/examples/Pendulum/Pendulum/Pendulum.html",
    "/vdDataBase/examples/Pendulum/Pendulum",
    "/vdDataBase/examples/Pendulum/Pendulum/Pendulum.mlr",
    {},
    "MekvoraSuite 1.01.02",
    "Основной",
    "2[s]",
    "12.03.2025",
    "02.06.2025",
};

const ExampleMetadata crankSlider = {
    "Кривошипно-ползунный механизм",
    "/vdDataBase/examples/CrankSlider/CrankSlider.png",
    "/vdDataBase/examples/CrankSlider/annotation.txt",
    "/vdDataBase/examples/CrankSlider/CrankSlider/CrankSlider.html",
    "/vdDataBase/examples/CrankSlider/CrankSlider",
    "/vdDataBase/examples/CrankSlider/CrankSlider/CrankSlider.mlr",
    "Примеры MekvoraSuite",
    "MekvoraSuite 1.01.02",
    "Основной",
    "5[s]",
    "20.04.2025",
    "20.04.2025",
};

const ExampleNode builtIn[] = {
    {"Поршневой двигатель", false, &engine, {}},
    {"Математический маятник", false, &pendulum, {}},
    {"Кривошипно-ползунный механизм", false, &crankSlider, {}},
};

}  // namespace

std::span<const ExampleNode> builtInExamples() { return builtIn; }

}  // namespace GeneratedExamples
