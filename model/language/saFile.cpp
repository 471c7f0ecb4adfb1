#include "model/language/saFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <memory>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/sources/ModelSource.h"
#include "project/PathText.h"

int saSFile::PutChar(int c)
{
    const auto size = static_cast<std::int64_t>(bytes_.size());
    if (position_ >= size)
        bytes_.push_back(static_cast<char>(c));
    else
        bytes_[static_cast<std::size_t>(position_)] = static_cast<char>(c);
    ++position_;
    return c;
}

int saSFile::Seek(std::int64_t offset, int origin)
{
    const auto size = static_cast<std::int64_t>(bytes_.size());
    if (origin == 0 || origin == 1) {
        const std::int64_t target = origin == 0 ? offset : position_ + offset;
        if (target < 0 || target > size)
            return -2;
        position_ = target;
        return 0;
    }
    if (origin == 2) {
        if (offset != 0)
            return -2;
        position_ = size;
        return 0;
    }
    return 1;
}

namespace {

struct CachedText {
    std::string name;
    std::string content;
    int lineCount = 0;
    // The open source that read the text and holds it; content is empty until it hands the text over.
    const saFile* holder = nullptr;
};

struct TextCache {
    bool enabled = false;
    std::list<CachedText> entries;
    int diskReads = 0;
};

TextCache& Cache()
{
    static TextCache cache;
    return cache;
}

struct MemoryText {
    std::string content;
    int tag = 0;
};

std::map<std::string, MemoryText>& MemoryTexts()
{
    static std::map<std::string, MemoryText> texts;
    return texts;
}

}  // namespace

namespace {

// CR LF becomes LF in place: the text is not copied again.
void FoldLineEndsInPlace(std::string& bytes)
{
    const std::size_t first = bytes.find("\r\n");
    if (first == std::string::npos)
        return;
    std::size_t out = first;
    for (std::size_t i = first; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        bytes[out++] = bytes[i];
    }
    bytes.resize(out);
}

// The whole stream from where it stands; false when it cannot be read. A file is read at its size in one
// go, a stream of unknown length in blocks.
bool ReadWhole(std::istream& in, std::string& bytes)
{
    bytes.clear();
    const std::istream::pos_type start = in.tellg();
    if (start != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = in.tellg();
        in.seekg(start);
        if (end != std::istream::pos_type(-1) && end >= start && in) {
            bytes.resize(static_cast<std::size_t>(end - start));
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            bytes.resize(static_cast<std::size_t>(in.gcount()));
            // Anything written behind the size seen is read as well.
            if (in.eof() || in.peek() == std::char_traits<char>::eof())
                return !in.bad();
        }
    }
    in.clear(in.rdstate() & std::ios::badbit);
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

}  // namespace

std::string ModelFileText(std::string bytes, bool* lost)
{
    // A file saved in UTF-8 is converted; the reader takes code page 1251.
    const bool marked = std::string_view(bytes).starts_with(kUtf8ByteOrderMark);
    if (lost)
        *lost = false;
    if (!isUtf8FileText(bytes))
        return bytes;
    const std::string_view utf8 = std::string_view(bytes).substr(marked ? kUtf8ByteOrderMark.size() : 0);
    std::string converted = fromUtf8(utf8);
    if (lost)
        *lost = toUtf8(converted) != utf8;
    return converted;
}

std::string FoldLineEnds(std::string_view bytes)
{
    std::string out(bytes);
    FoldLineEndsInPlace(out);
    return out;
}

bool saMapFile::Open()
{
    position_ = 0;
    if (name_.empty())
        return false;
    if (const auto memory = MemoryTexts().find(name_); memory != MemoryTexts().end()) {
        bytes_ = FoldLineEnds(memory->second.content);
        tag_ = memory->second.tag;
        lineCount_ = static_cast<int>(std::count(bytes_.begin(), bytes_.end(), '\n')) + 1;
        return true;
    }
    if (!bytes_.empty())
        return true;
    TextCache& cache = Cache();
    for (const auto& entry : cache.entries) {
        if (entry.name == name_) {
            bytes_ = entry.holder ? std::string(entry.holder->Text()) : entry.content;
            lineCount_ = entry.lineCount;
            return true;
        }
    }
    std::string bytes;
    if (name_.front() == ':') {
        // Library and archive names are no paths: the model sources know where their texts live.
        std::unique_ptr<std::istream> library;
        OpenModelSource(false, library, name_, std::ios::in | std::ios::binary);
        if (!library || !*library)
            return false;
        if (!ReadWhole(*library, bytes))
            return false;
    } else {
        // The name is core text (code page 1251); the file system takes UTF-8.
        const std::filesystem::path path = projectstorage::AnsiToPath(name_);
        // A folder opens as a stream whose end lies at no real size: it is no text to read.
        std::error_code notFound;
        if (std::filesystem::is_directory(path, notFound))
            return false;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        if (!ReadWhole(in, bytes))
            return false;
    }
    ++cache.diskReads;
    bool lost = false;
    bytes = ModelFileText(std::move(bytes), &lost);
    if (lost) {
        // What code page 1251 cannot hold is left out of the text: the user must know that a saved model
        // will not have it.
        logUtf8Message("W: В файле @1 есть символы, которых нет в кодировке Windows-1251: при чтении они "
                       "пропущены");
        addMessageArg(name_);
        flushMessages();
    }
    FoldLineEndsInPlace(bytes);
    bytes_ = std::move(bytes);
    lineCount_ = static_cast<int>(std::count(bytes_.begin(), bytes_.end(), '\n')) + 1;
    if (cache.enabled)
        cache.entries.push_back({name_, std::string(), lineCount_, this});
    return true;
}

saMapFile::~saMapFile() { HandOverText(); }

void saMapFile::HandOverText()
{
    for (auto& entry : Cache().entries) {
        if (entry.holder == this) {
            entry.content = std::move(bytes_);
            entry.holder = nullptr;
            bytes_.clear();
            return;
        }
    }
}

void saMapFile::SetMemoryText(const std::string& name, std::string text, int tag)
{
    MemoryTexts()[name] = MemoryText{std::move(text), tag};
}

void saMapFile::ForgetMemoryText(const std::string& name) { MemoryTexts().erase(name); }

bool saMapFile::HasMemoryText(const std::string& name) { return MemoryTexts().count(name) != 0; }

bool saMapFile::Close()
{
    HandOverText();
    bytes_.clear();
    position_ = 0;
    return true;
}

int saMapFile::Seek(std::int64_t offset, int origin)
{
    const auto size = static_cast<std::int64_t>(bytes_.size());
    std::int64_t target = position_;
    if (origin == 0)
        target = offset;
    else if (origin == 1)
        target = position_ + offset;
    else if (origin == 2)
        target = size;
    position_ = std::clamp<std::int64_t>(target, 0, size);
    return 0;
}

void saMapFile::SetCacheEnabled(bool on) { Cache().enabled = on; }
bool saMapFile::CacheEnabled() { return Cache().enabled; }
int saMapFile::DiskReadCount() { return Cache().diskReads; }
void saMapFile::ClearCache() { Cache().entries.clear(); }

void saMapFile::ForgetCachedText(const std::string& name)
{
    auto& entries = Cache().entries;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const CachedText& e) { return e.name == name; });
    if (it != entries.end())
        entries.erase(it);
}
