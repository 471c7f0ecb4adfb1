// Text sources of the model text reader: a file read whole into memory, or a string. Characters are
// delivered as bytes 0..255; -1 marks the end, which is known by position only (the byte 0xFF is a
// letter of the 8-bit code page).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class saFile {
public:
    virtual ~saFile() = default;
    virtual void Reset() {}
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool AtEnd() const = 0;
    virtual int GetChar() = 0;
    // The number of characters consumed so far (the index of the next character).
    virtual std::int64_t Tell() const = 0;
    virtual int PutChar(int /*c*/) { return 0; }
    // origin 0: from the start, 1: from the current position, 2: from the end. 0 on success.
    virtual int Seek(std::int64_t offset, int origin) = 0;
    virtual void SetPosition(std::int64_t position) = 0;
    virtual void Rewind() = 0;
    // The name shown in messages: the file name, or for a string the text itself.
    virtual const std::string& Name() const = 0;
    bool IsSame(const saFile* other) const { return this == other; }
    virtual int LineCount() const { return 1; }
    // The whole text as read (after line-end folding for files).
    virtual std::string_view Text() const = 0;
};

// A string source. The text doubles as its name.
class saSFile : public saFile {
public:
    explicit saSFile(std::string text) : text_(std::move(text)) {}
    bool Open() override
    {
        position_ = 0;
        return true;
    }
    bool Close() override { return false; }
    bool AtEnd() const override { return position_ > static_cast<std::int64_t>(text_.size()); }
    int GetChar() override;
    std::int64_t Tell() const override { return position_; }
    int PutChar(int c) override;
    int Seek(std::int64_t offset, int origin) override;
    void SetPosition(std::int64_t position) override { position_ = position; }
    void Rewind() override { position_ = 0; }
    const std::string& Name() const override { return text_; }
    std::string_view Text() const override { return text_; }

private:
    std::string text_;
    std::int64_t position_ = 0;
};

// A file source: read whole, in binary, with CR LF folded to LF. While the text cache is on, every
// file read is kept and later opens of the same name take the kept text.
class saMapFile : public saFile {
public:
    explicit saMapFile(std::string fileName) : name_(std::move(fileName)) {}
    bool Open() override;
    bool Close() override;
    bool AtEnd() const override { return position_ > static_cast<std::int64_t>(content_.size()); }
    int GetChar() override;
    std::int64_t Tell() const override { return position_; }
    int Seek(std::int64_t offset, int origin) override;
    void SetPosition(std::int64_t position) override { position_ = position; }
    void Rewind() override { position_ = 0; }
    const std::string& Name() const override { return name_; }
    int LineCount() const override { return lineCount_; }
    std::string_view Text() const override { return content_; }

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
    std::string name_;
    std::string content_;
    std::int64_t position_ = 0;
    int lineCount_ = 0;
    int tag_ = 0;
};

// Folds CR LF pairs to LF (a lone CR stays).
std::string FoldLineEnds(std::string_view bytes);
