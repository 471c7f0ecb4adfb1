// Text sources of the model text reader: a file read whole into memory, or a string. Characters are
// delivered as bytes 0..255; -1 marks the end, which is known by position only (the byte 0xFF is a
// letter of the 8-bit code page). Both sources hold their bytes and the reading position in this base,
// so that the lexer takes a character, steps back and asks the position without a virtual call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class saFile {
public:
    virtual ~saFile() = default;
    virtual void Reset() {}
    // The next byte (0..255), or -1 at the end (the position then stands one past the end).
    int GetChar()
    {
        const auto size = static_cast<std::int64_t>(bytes_.size());
        if (position_ >= size) {
            position_ = size + 1;
            return -1;
        }
        return static_cast<unsigned char>(bytes_[static_cast<std::size_t>(position_++)]);
    }
    // Steps back over the byte before the position and answers it; at the end (or before the start of an
    // empty text) the position stands at the end and -1 is answered. The same as Seek(-1, 1), GetChar(),
    // Seek(-1, 1) on either source.
    int StepBack()
    {
        const auto size = static_cast<std::int64_t>(bytes_.size());
        const std::int64_t before = position_ > 0 ? position_ - 1 : 0;
        if (before >= size) {
            position_ = size;
            return -1;
        }
        position_ = before;
        return static_cast<unsigned char>(bytes_[static_cast<std::size_t>(before)]);
    }
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    bool AtEnd() const { return position_ > static_cast<std::int64_t>(bytes_.size()); }
    // The number of characters consumed so far (the index of the next character).
    std::int64_t Tell() const { return position_; }
    virtual int PutChar(int /*c*/) { return 0; }
    // origin 0: from the start, 1: from the current position, 2: from the end. 0 on success.
    virtual int Seek(std::int64_t offset, int origin) = 0;
    void SetPosition(std::int64_t position) { position_ = position; }
    virtual void Rewind() = 0;
    // The name shown in messages: the file name, or for a string the text itself.
    virtual const std::string& Name() const = 0;
    bool IsSame(const saFile* other) const { return this == other; }
    virtual int LineCount() const { return 1; }
    // The whole text as read (after line-end folding for files).
    std::string_view Text() const { return bytes_; }

protected:
    std::string bytes_;
    std::int64_t position_ = 0;
};

// A string source. The text doubles as its name.
class saSFile : public saFile {
public:
    explicit saSFile(std::string text) { bytes_ = std::move(text); }
    bool Open() override
    {
        position_ = 0;
        return true;
    }
    bool Close() override { return false; }
    int PutChar(int c) override;
    int Seek(std::int64_t offset, int origin) override;
    void Rewind() override { position_ = 0; }
    const std::string& Name() const override { return bytes_; }
};

// A file source: read whole, in binary, with CR LF folded to LF. While the text cache is on, every
// file read is kept and later opens of the same name take the kept text. The source that read a file
// lends its text to the cache while it is open and hands it over when it closes, so that one copy of a
// large model text is held while it is read.
class saMapFile : public saFile {
public:
    explicit saMapFile(std::string fileName) : name_(std::move(fileName)) {}
    saMapFile(const saMapFile&) = delete;
    saMapFile& operator=(const saMapFile&) = delete;
    ~saMapFile() override;
    bool Open() override;
    bool Close() override;
    int Seek(std::int64_t offset, int origin) override;
    void Rewind() override { position_ = 0; }
    const std::string& Name() const override { return name_; }
    int LineCount() const override { return lineCount_; }

    // The tag of the in-memory text the source took (0 for a file).
    int Tag() const { return tag_; }

    // Texts kept in memory under a name: a source of that name takes the text (and its tag) in place of
    // a file. A text set again under the same name replaces the earlier one.
    static void SetMemoryText(const std::string& name, std::string text, int tag = 0);
    static void ForgetMemoryText(const std::string& name);
    static bool HasMemoryText(const std::string& name);

    static void SetCacheEnabled(bool on);
    static bool CacheEnabled();
    static void ForgetCachedText(const std::string& name);
    static void ClearCache();
    // How many times a file was read from disk (the cache answers the other opens).
    static int DiskReadCount();

private:
    // Gives the text to the cache entry that waits for it, if any.
    void HandOverText();

    std::string name_;
    int lineCount_ = 0;
    int tag_ = 0;
};

// Folds CR LF pairs to LF (a lone CR stays).
std::string FoldLineEnds(std::string_view bytes);

// The bytes of a model file as the reader takes them, in code page 1251: a text that opens with the UTF-8
// byte-order mark, or that is well-formed UTF-8 with letters beyond ASCII, is converted from UTF-8 (lost
// tells whether it had characters that code page 1251 lacks); any other text is code page 1251 already.
std::string ModelFileText(std::string bytes, bool* lost = nullptr);
