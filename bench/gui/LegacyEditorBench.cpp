// The model-text editors with a model of 100,000 lines (one inline statement in fifty): loading the
// text into the editor with its inline statements marked as links, and one typed character in the middle
// (the key handling of the field included). The control is a QPlainTextEdit: a QTextEdit of this size
// takes about 30 ms for a keystroke by itself. Offscreen:
//   QT_QPA_PLATFORM=offscreen build/bin/mekvora_legacy_editor_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QPlainTextEdit>

#include "shell/editors/CodeEditor.h"
#include "shell/editors/LegacyEditor.h"
#include "shell/editors/MainWindow.h"

namespace {

QString bigModel()
{
    QString text;
    text.reserve(3'500'000);
    for (int i = 0; i < 100'000; ++i) {
        if (i % 50 == 0)
            text += QStringLiteral("inline file \"part%1.mlr\";\n").arg(i);
        else if (i % 7 == 0)
            text += QStringLiteral("/* block %1 */ scalar s%1 \"длина\" = %1.5 [m];\n").arg(i);
        else
            text += QStringLiteral("scalar s%1 = sqrt(s%2 * 2) + 1 [m]; // note\n").arg(i).arg(i > 0 ? i - 1 : 0);
    }
    return text;
}

const QString kInline = QStringLiteral("inline");

void LoadWithLinks(benchmark::State& state)
{
    const QString text = bigModel();
    legacy::LegacyEditorWindow window(nullptr, false);
    for (auto _ : state) {
        window.edit()->setPlainText(text);
        legacy::MarkInlineLinks(window.edit(), kInline);
        window.edit()->document()->clearUndoRedoStacks();
        QApplication::processEvents();
    }
    state.counters["lines"] = window.edit()->document()->blockCount();
}
BENCHMARK(LoadWithLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void sendKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void Keystroke(benchmark::State& state)
{
    legacy::LegacyEditorWindow window(nullptr, false);
    window.resize(1200, 800);
    window.show();
    window.edit()->setPlainText(bigModel());
    legacy::MarkInlineLinks(window.edit(), kInline);
    QTextCursor cursor(window.edit()->document()->findBlockByNumber(50'000));
    cursor.movePosition(QTextCursor::EndOfBlock);
    window.edit()->setTextCursor(cursor);
    window.edit()->ensureCursorVisible();
    QApplication::processEvents();
    for (auto _ : state) {
        sendKey(window.edit(), Qt::Key_X, QStringLiteral("x"));
        QApplication::processEvents();
    }
}
BENCHMARK(Keystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

// The Qt editor of model text with the same model: the text set and coloured (the highlighter's whole
// pass, its 2 s timer's work included), then one typed character in the middle.
void ScriptEditorLoad(benchmark::State& state)
{
    const QString text = bigModel();
    MainWindow window;
    for (auto _ : state) {
        window.editor->setPlainText(text);
        QApplication::processEvents();
    }
}
BENCHMARK(ScriptEditorLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void ScriptEditorKeystroke(benchmark::State& state)
{
    MainWindow window;
    window.resize(1200, 800);
    window.show();
    window.editor->setPlainText(bigModel());
    QTextCursor cursor(window.editor->document()->findBlockByNumber(50'000));
    cursor.movePosition(QTextCursor::EndOfBlock);
    window.editor->setTextCursor(cursor);
    QApplication::processEvents();
    for (auto _ : state) {
        sendKey(window.editor, Qt::Key_X, QStringLiteral("x"));
        QApplication::processEvents();
    }
}
BENCHMARK(ScriptEditorKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
