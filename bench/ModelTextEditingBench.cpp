// Model text in the editor: a full read and colouring of a 100,000-line model, and one typed character in
// its middle (re-reading from the edited statement plus the colours of the touched block).
#include "project/syntax/ModelSyntaxTree.h"
#include "project/syntax/SyntaxColouring.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::u16string largeModel()
{
    std::u16string text;
    const char16_t* lines[] = {u"scalar a%d = 5[m]; // length\n", u"point p%d = point(1[m], 2[m], absolute:);\n",
                               u"function f%d(x[m]) = x*2 + sqrt(4);\n", u"body b%d < (j1, j2.k);\n",
                               u"/* a note */ set length = mm;\n"};
    for (int i = 0; i < 100000; ++i) {
        std::u16string line = lines[i % 5];
        const std::size_t at = line.find(u"%d");
        if (at != std::u16string::npos) {
            const std::string number = std::to_string(i);
            line.replace(at, 2, std::u16string(number.begin(), number.end()));
        }
        text += line;
    }
    return text;
}

// Block starts of a text, as the document's blocks.
std::vector<std::int64_t> lineStarts(const std::u16string& text)
{
    std::vector<std::int64_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n')
            starts.push_back(static_cast<std::int64_t>(i + 1));
    return starts;
}

void BM_ModelTextFullReadAndColour(benchmark::State& state)
{
    const std::u16string text = largeModel();
    const std::vector<std::int64_t> starts = lineStarts(text);
    for (auto _ : state) {
        const ModelSyntaxTree tree = ModelSyntaxTree::ParseUtf16(text);
        const auto functions = FunctionNames(tree.root(), text);
        std::size_t spans = 0;
        for (std::size_t b = 0; b + 1 < starts.size(); ++b)
            spans += ColourBlock(tree, text, functions, starts[b], starts[b + 1]).size();
        benchmark::DoNotOptimize(spans);
    }
}
BENCHMARK(BM_ModelTextFullReadAndColour)->Unit(benchmark::kMillisecond)->Iterations(3);

// One character typed into `text` and taken out again, in turns, at the middle of the text: the tree read
// again from the edited statement and the touched block coloured.
void typeInTheMiddle(benchmark::State& state, std::u16string text)
{
    ModelSyntaxTree tree = ModelSyntaxTree::ParseUtf16(text);
    const auto functions = FunctionNames(tree.root(), text);
    std::size_t at = text.find(u"scalar a50000") + 8;
    bool insert = true;
    for (auto _ : state) {
        ModelSyntaxTree::TextEdit edit{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(at),
                                       static_cast<std::uint32_t>(at + 1)};
        if (insert) {
            text.insert(at, 1, u'x');
        } else {
            text.erase(at, 1);
            edit.oldEnd = static_cast<std::uint32_t>(at + 1);
            edit.newEnd = static_cast<std::uint32_t>(at);
        }
        insert = !insert;
        tree = ModelSyntaxTree::Reparse(std::move(tree), text, edit);
        const std::int64_t blockStart = static_cast<std::int64_t>(text.rfind(u'\n', at) + 1);
        const std::int64_t blockEnd = static_cast<std::int64_t>(text.find(u'\n', at) + 1);
        benchmark::DoNotOptimize(ColourBlock(tree, text, functions, blockStart, blockEnd).size());
    }
}

void BM_ModelTextKeystroke(benchmark::State& state) { typeInTheMiddle(state, largeModel()); }
BENCHMARK(BM_ModelTextKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

// The same keystroke with an unreadable statement near the top of the text: a misspelt type word (argument
// 0), whose statement ends at its ";", or a bracket left open (1), whose reach can hang on what is typed, so
// that the text is read again from it.
void BM_ModelTextKeystrokeBehindAnError(benchmark::State& state)
{
    std::u16string text = largeModel();
    text.insert(text.find(u"scalar a10 "), state.range(0) == 0 ? u"scalr broken = 1;\n" : u"scalar broken = f(1;\n");
    typeInTheMiddle(state, std::move(text));
}
BENCHMARK(BM_ModelTextKeystrokeBehindAnError)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
